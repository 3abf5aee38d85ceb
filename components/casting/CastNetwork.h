#pragma once

#include <QString>

#include <optional>

class QHostAddress;
class QNetworkAccessManager;

namespace Casting {
// The main thread's HTTP client for descriptions (made on first use, kept for the run).
QNetworkAccessManager &network();

// Whether discovery may really send and listen on the network. On in the app; the test support
// turns it off so that ordinary tests never multicast on the machine's own network.
void setNetworkDiscoveryEnabled(bool enabled);
bool networkDiscoveryEnabled();

// This machine's address as the host part of a URL that a device at peer can use: the source
// address the system routes to peer from (nothing is sent), "127.0.0.1" for a peer on this
// machine's loopback, an IPv6 address in brackets. None when there is no route, or only a
// link-local IPv6 address, which needs a zone that means nothing to the device.
std::optional<QString> urlHostReaching(const QHostAddress &peer);
// The same source address itself (loopback for a peer on this machine), or none.
std::optional<QHostAddress> addressReaching(const QHostAddress &peer);
} // namespace Casting
