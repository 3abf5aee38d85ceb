#include "components/httpserver/StreamLink.h"

#include "components/net/LocalURL.h"

#include <QUrl>

StreamLink StreamLink::in(const QByteArray &content)
{
    StreamLink link;
    const QByteArray text = content.trimmed();
    if (text.isEmpty() || text.size() > 8 * 1024)
        return link;
    bool ascii = true;
    for (char c : text) {
        // One URL: no spaces, line ends or other controls inside (nothing that could end a field).
        if (uchar(c) <= 0x20 || uchar(c) == 0x7f)
            return link;
        ascii = ascii && uchar(c) < 0x80;
    }
    const QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return link;
    const QString scheme = url.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) {
        link.kind = Kind::web;
        // As written when it is plain ASCII; otherwise in its encoded form, which a field can carry.
        link.text = ascii ? QString::fromLatin1(text) : QString::fromLatin1(url.toEncoded());
    } else if (scheme == QLatin1String("file") && isAllowedLocalURL(url.toString(QUrl::FullyEncoded))) {
        link.kind = Kind::localFile;
        link.text = url.toString(QUrl::FullyEncoded);
    }
    return link;
}
