#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <sys/socket.h>
#include <vector>

// One entry of the system's interface list: an interface name and, when it has one, an address
// (copied out of the list, with that address's own length).
struct NetworkInterfaceEntry {
    QString name;
    bool hasAddress = false;
    sockaddr_storage address{};
    socklen_t addressLength = 0;
    // A wireless (Wi-Fi) interface.
    bool wireless = false;
};

// The system's interface list in its own order (getifaddrs), or none when it cannot be had.
using NetworkInterfaceSource = std::function<std::optional<std::vector<NetworkInterfaceEntry>>()>;
std::optional<std::vector<NetworkInterfaceEntry>> systemNetworkInterfaces();

// Tests feed a made-up list; an empty function returns to the system's.
void setNetworkInterfaceSourceForTesting(NetworkInterfaceSource source);
std::optional<std::vector<NetworkInterfaceEntry>> currentNetworkInterfaces();
