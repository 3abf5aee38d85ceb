#pragma once

class QNetworkAccessManager;

namespace Casting {
// The main thread's HTTP client for descriptions (made on first use, kept for the run).
QNetworkAccessManager &network();

// Whether discovery may really send and listen on the network. On in the app; the test support
// turns it off so that ordinary tests never multicast on the machine's own network.
void setNetworkDiscoveryEnabled(bool enabled);
bool networkDiscoveryEnabled();
} // namespace Casting
