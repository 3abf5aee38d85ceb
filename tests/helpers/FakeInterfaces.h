#pragma once

#include "HelperMethods/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <netinet/in.h>

// An interface as the system would list it: a name and one IPv4 or IPv6 address (or none).
inline NetworkInterfaceEntry fakeInterface(const char *name, const char *address = nullptr)
{
    NetworkInterfaceEntry e;
    e.name = name;
    if (!address)
        return e;
    e.hasAddress = true;
    if (QByteArray(address).contains(':')) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&e.address);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, address, &a->sin6_addr);
        e.addressLength = sizeof(sockaddr_in6);
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&e.address);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, address, &a->sin_addr);
        e.addressLength = sizeof(sockaddr_in);
    }
    return e;
}
