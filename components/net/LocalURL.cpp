/*
 * Decides whether a URL may be opened: any valid non-local URL passes, and of the local forms only
 * a file URL whose resolved path lies inside the sample folder.
 */
#include "components/net/LocalURL.h"

#include "platform/foundation/AppHome.h"

#include <QFileInfo>
#include <QUrl>

QString sampleFolder()
{
    return AppHome::path() + QStringLiteral("/Sample");
}

bool isAllowedLocalURL(const QString &text)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    const bool local = scheme.isEmpty() || scheme == QLatin1String("file")
        || scheme == QLatin1String("qrc") || scheme.size() == 1; // "c:" is a drive
    if (!local)
        return url.isValid();
    if (scheme != QLatin1String("file") || !url.isLocalFile())
        return false;
    // Resolve "..", symbolic links and the like before comparing folders.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    const QString folder = QFileInfo(sampleFolder()).canonicalFilePath();
    // A path that cannot be resolved is empty and refused; the added slash keeps a sibling such as
    // Sample2 from passing as inside Sample.
    return !file.isEmpty() && !folder.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}
