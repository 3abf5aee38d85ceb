// Casting to a real DLNA renderer (gmediarender) in a private pair of network namespaces, as
// scripts/casting-tv-test sets them up: this side is 10.231.0.1 on mirvo0, the renderer 10.231.0.2.
// Outside such a pair every case skips, and discovery stays off the machine's network.
#include "AppTestCase.h"
#include "fixtures/PngBytes.h"

#include "components/casting/CastNetwork.h"
#include "components/casting/DLNADevice.h"
#include "components/casting/DLNADiscovery.h"
#include "components/castui/DiscoveryManager.h"

#include "platform/foundation/Console.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QImage>
#include <QNetworkInterface>

namespace {
const QString kTV = QStringLiteral("Mirvo Test TV");
const QString kHere = QStringLiteral("10.231.0.1");

bool insideThePair()
{
    const auto iface = QNetworkInterface::interfaceFromName(QStringLiteral("mirvo0"));
    for (const auto &entry : iface.addressEntries())
        if (entry.ip() == QHostAddress(kHere))
            return true;
    return false;
}

struct Events : CastConnectableDeviceDelegate {
    QStringList seen;
    void connectableDeviceReady(CastConnectableDevice &) override { seen << "ready"; }
    void connectableDeviceConnectionSuccess(CastConnectableDevice &, const QString &) override { seen << "connected"; }
    void connectableDeviceDisconnected(CastConnectableDevice &, const std::optional<NSError> &) override { seen << "disconnected"; }
    void connectableDeviceConnectionFailed(CastConnectableDevice &, const QString &, const std::optional<NSError> &e) override
    {
        seen << "failed: " + (e ? e->localizedDescription() : QString());
    }
};

// The media server on this side of the pair: it records each path the renderer asks for.
class MediaServer {
public:
    MediaServer()
    {
        QFile film(QStringLiteral(":/sample/files/media/film.mp4"));
        if (film.open(QIODevice::ReadOnly))
            film_ = film.readAll();
        server_.route("/splash.jpg", [this](const QHttpServerRequest &) {
            requested << "/splash.jpg";
            return QHttpServerResponse("image/jpeg", jpeg_);
        });
        server_.route("/film.mp4", [this](const QHttpServerRequest &) {
            requested << "/film.mp4";
            return QHttpServerResponse("video/mp4", film_);
        });
        port_ = server_.listen(QHostAddress(kHere), 0);
    }
    QString url(const QString &path) const { return QStringLiteral("http://%1:%2%3").arg(kHere).arg(port_).arg(path); }
    bool listening() const { return port_ != 0; }
    QStringList requested;

private:
    QHttpServer server_;
    const QByteArray jpeg_ = imageBytesOf(Qt::darkCyan, 64, 36, "JPEG");
    QByteArray film_;
    quint16 port_ = 0;
};

class RendererTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        if (!insideThePair())
            GTEST_SKIP() << "not inside the private network pair (run through scripts/casting-tv-test)";
        Casting::setNetworkDiscoveryEnabled(true);
    }

    std::shared_ptr<DLNADevice> discover(DiscoveryManager &manager)
    {
        std::shared_ptr<DLNADevice> found;
        waitFor([&] {
            for (auto &d : manager.dlna().devices())
                if (d->friendlyName() == kTV)
                    found = d;
            return bool(found);
        }, 30);
        return found;
    }

    // Asks the renderer for its state again as soon as each answer comes back, until it is the one
    // wanted (the renderer's player changes state on its own time).
    QString stateUntil(DLNADevice &device, const QString &wanted)
    {
        struct Poll {
            QString state;
            bool asking = false;
        };
        auto poll = std::make_shared<Poll>();
        waitFor([&] {
            if (poll->state == wanted)
                return true;
            if (!poll->asking) {
                poll->asking = true;
                device.transportState([poll](const QString &s, const std::optional<NSError> &) {
                    poll->state = s;
                    poll->asking = false;
                });
            }
            return false;
        }, 20);
        return poll->state;
    }
};

CastMediaInfo media(const QString &url, const QString &mime, const QString &title)
{
    CastMediaInfo m(NSURL::URLWithString(url), mime);
    m.title = title;
    m.description = QString::fromUtf8("تطبيق Mirvo");
    m.addImage(CastImageInfo(NSURL::URLWithString(url), 1));
    return m;
}
} // namespace

TEST_F(RendererTest, FindsTheRendererConnectsShowsTheSplashAndPlaysAVideo)
{
    MediaServer server;
    ASSERT_TRUE(server.listening());
    auto manager = std::make_shared<DiscoveryManager>();
    manager->startDiscovery();
    auto device = discover(*manager);
    ASSERT_TRUE(device) << "the renderer did not appear by its friendly name";
    // No Wi-Fi interface on this side: a live channel is still cast with the address the TV can reach.
    ASSERT_TRUE(device->networkAddress());
    EXPECT_EQ(Casting::urlHostReaching(*device->networkAddress()), kHere);

    auto events = std::make_shared<Events>();
    device->setDelegate(events);
    device->connect();
    ASSERT_TRUE(waitFor([&] { return events->seen.size() >= 2 || events->seen.value(0).startsWith("failed"); }, 15));
    EXPECT_EQ(events->seen, (QStringList{"connected", "ready"}));
    ASSERT_TRUE(device->isConnected());

    QStringList outcome;
    auto player = device->mediaPlayer();
    player->displayImage(media(server.url("/splash.jpg"), "image/jpeg", "Mirvo"),
                         [&](const CastLaunchObject &) { outcome << "image shown"; },
                         [&](const std::optional<NSError> &e) { outcome << "image failed " + (e ? e->description() : ""); });
    ASSERT_TRUE(waitFor([&] { return !outcome.isEmpty(); }, 15));
    EXPECT_EQ(outcome.value(0), "image shown");
    EXPECT_TRUE(waitFor([&] { return server.requested.contains("/splash.jpg"); }, 15)) << "the TV never fetched the image";

    player->playMedia(media(server.url("/film.mp4"), "video/mp4", "Film & <Friends>"), false,
                      [&](const CastLaunchObject &) { outcome << "playing"; },
                      [&](const std::optional<NSError> &e) { outcome << "play failed " + (e ? e->description() : ""); });
    ASSERT_TRUE(waitFor([&] { return outcome.size() >= 2; }, 15));
    EXPECT_EQ(outcome.value(1), "playing");
    EXPECT_TRUE(waitFor([&] { return server.requested.contains("/film.mp4"); }, 15)) << "the TV never fetched the video";
    EXPECT_EQ(stateUntil(*device, "PLAYING"), "PLAYING");
}
