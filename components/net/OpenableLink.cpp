/*
 * Allows http and https links outright, and file links only when isAllowedLocalURL passes; every
 * other scheme is refused.
 */
#include "components/net/OpenableLink.h"

#include "components/net/LocalURL.h"

#include <QUrl>

bool isOpenableLink(const QString &link)
{
    const QString scheme = QUrl(link).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("file") && isAllowedLocalURL(link);
}
