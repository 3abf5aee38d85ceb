// The address a TV is told to fetch from is the one this machine reaches that TV from.
#include "AppTestCase.h"

#include "components/casting/CastNetwork.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <iostream>

TEST(LocalAddressTest, ThePeerIsReachedFromTheAddressOnItsSide)
{
    struct Case {
        QString what, peer, expected;
    };
    std::vector<Case> cases{{"this machine's loopback", "127.0.0.1", "127.0.0.1"}};
    // For every other interface of this machine: its own address, and another host of its subnet
    // (a TV beside it), are both reached from that address. Connecting a datagram socket sends
    // nothing, so the made-up neighbour is never contacted.
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack) || !iface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() > 30)
                continue;
            const quint32 ip = entry.ip().toIPv4Address();
            const quint32 mask = ~0u << (32 - entry.prefixLength());
            quint32 neighbour = (ip & mask) | ((ip + 1) & ~mask);
            if ((neighbour & ~mask) == ~mask || (neighbour & ~mask) == 0) // broadcast or network
                neighbour = (ip & mask) | 1;
            const QString local = entry.ip().toString();
            cases.push_back({iface.name() + " itself", local, local});
            if (neighbour != ip)
                cases.push_back({iface.name() + " neighbour", QHostAddress(neighbour).toString(), local});
        }
    }
    if (cases.size() == 1)
        std::cout << "[   NOTE   ] only loopback here: the other-interface rows did not run\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what.toStdString() + " " + c.peer.toStdString());
        EXPECT_EQ(Casting::urlHostReaching(QHostAddress(c.peer)).value_or("none").toStdString(), c.expected.toStdString());
    }
    EXPECT_FALSE(Casting::urlHostReaching(QHostAddress()));
}
