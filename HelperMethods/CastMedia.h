#pragma once

#include <QHostAddress>
#include <QString>

// What the app gives a TV. A TV cannot open this machine's files nor a loopback address: local
// media goes out as http URLs of the cast file server (components/httpserver/CastFileServer),
// with the address this machine reaches the picked TV from.

// That address: the source address of the route to `selectedDevice`; without a picked device, a
// network address or a route, the Wi-Fi address, else 127.0.0.1.
QHostAddress castSourceAddress();

// A media URL as the TV must be given it: a file the app may play (the sample folder's) becomes
// the cast file server's URL for it; any other URL is given as it is.
QString castableURL(const QString &url);

// The splash image and its icon: the address configured in config/backend.json
// ("splashImageURL", "splashIconURL") when there is one, else the bundled artwork
// (":/cast/splash.jpg", ":/cast/icon.png") served by the cast file server.
QString splashImageURL();
QString splashIconURL();
