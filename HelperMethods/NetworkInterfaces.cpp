/*
 * Reads the system's interface list with getifaddrs into entries the caller owns. Each address is
 * copied by its family's length, and wireless interfaces are marked from sysfs.
 * currentNetworkInterfaces answers from a test-set function when one is set, else from the system.
 */
#include "HelperMethods/NetworkInterfaces.h"

#include <QFileInfo>

#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace {
NetworkInterfaceSource &overrideSource()
{
    // A function-local static, so the override exists before its first use; an empty function
    // means none is set.
    static NetworkInterfaceSource source;
    return source;
}

socklen_t lengthOf(const sockaddr *address)
{
    switch (address->sa_family) {
    case AF_INET:
        return sizeof(sockaddr_in);
    case AF_INET6:
        return sizeof(sockaddr_in6);
    default:
        return 0;
    }
}
// The kernel lists a wireless device's radio beside its network interface.
bool isWireless(const QString &name)
{
    // A slash would make the path leave the interface's own folder, so such a name is never
    // counted as wireless.
    if (name.isEmpty() || name.contains('/'))
        return false;
    const QString device = "/sys/class/net/" + name;
    return QFileInfo::exists(device + "/wireless") || QFileInfo::exists(device + "/phy80211");
}
} // namespace

std::optional<std::vector<NetworkInterfaceEntry>> systemNetworkInterfaces()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<NetworkInterfaceEntry> entries;
    for (ifaddrs *it = list; it; it = it->ifa_next) {
        NetworkInterfaceEntry entry;
        entry.name = QString::fromLocal8Bit(it->ifa_name ? it->ifa_name : "");
        entry.wireless = isWireless(entry.name);
        if (it->ifa_addr) {
            const socklen_t length = lengthOf(it->ifa_addr);
            entry.address.ss_family = it->ifa_addr->sa_family;
            // Families other than IPv4 and IPv6 keep only their family field and a length of 0,
            // yet still count as having an address.
            if (length > 0) {
                std::memcpy(&entry.address, it->ifa_addr, length);
                entry.addressLength = length;
            }
            entry.hasAddress = true;
        }
        entries.push_back(entry);
    }
    // The entries hold copies, so the list can be freed before returning.
    freeifaddrs(list);
    return entries;
}

void setNetworkInterfaceSourceForTesting(NetworkInterfaceSource source)
{
    overrideSource() = std::move(source);
}

std::optional<std::vector<NetworkInterfaceEntry>> currentNetworkInterfaces()
{
    if (overrideSource())
        return overrideSource()();
    return systemNetworkInterfaces();
}
