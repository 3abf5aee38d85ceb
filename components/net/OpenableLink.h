#pragma once

#include <QString>

// The links the app opens on its own (page links, playlist channels): http and https anywhere;
// file links only inside the sample folder (isAllowedLocalURL); any other scheme (udp, rtp, ftp,
// data...) never, so no outside list can make the player listen on a port or read another file.
bool isOpenableLink(const QString &link);
