#pragma once

#include <QByteArray>
#include <QUrl>

// A plain M3U reply (a list of URLs without the "#EXTM3U" header of an HLS playlist): desktop
// players play its first entry. Gives that entry resolved against the reply's URL, or an empty URL
// when the bytes are an HLS playlist, empty, or hold no entry, or when the entry is no network
// stream (a list from the network never makes the player open a local file or listen on udp).
QUrl firstEntryOfPlainPlaylist(const QByteArray &bytes, const QUrl &base);

// http or https.
bool isNetworkStream(const QUrl &url);

// Whether a URL may name such a list and is worth reading first: http(s) ending in .m3u or .m3u8.
bool mayBePlainPlaylist(const QUrl &url);
