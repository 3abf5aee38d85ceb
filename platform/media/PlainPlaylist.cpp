/*
 * Reads a reply that may be a plain URL list and gives its first entry, provided that entry is an
 * http or https URL. HLS playlists, detected by their header, give an empty URL.
 */
#include "platform/media/PlainPlaylist.h"

#include <QList>

QUrl firstEntryOfPlainPlaylist(const QByteArray &bytes, const QUrl &base)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // Turning carriage returns into newlines splits CRLF and CR-only files into lines; the blank
    // lines this adds are skipped below.
    text.replace('\r', '\n');
    if (text.trimmed().startsWith("#EXTM3U"))
        return {};
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl entry = base.resolved(QUrl::fromEncoded(line));
        // Only the first entry is examined: if it is not an http(s) URL, the result is empty and
        // later lines are not tried.
        return entry.isValid() && isNetworkStream(entry) ? entry : QUrl();
    }
    return {};
}

bool isNetworkStream(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool mayBePlainPlaylist(const QUrl &url)
{
    if (!isNetworkStream(url))
        return false;
    const QString path = url.path().toLower();
    return path.endsWith(QLatin1String(".m3u8")) || path.endsWith(QLatin1String(".m3u"));
}
