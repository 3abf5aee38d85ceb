// Casting to a real DLNA renderer (gmediarender) in a private pair of network namespaces, as
// scripts/casting-tv-test sets them up: this side is 10.231.0.1 on mirvo0, the renderer 10.231.0.2.
// Outside such a pair every case skips, and discovery stays off the machine's network.
#include "KeyWindowTestCase.h"
#include "fixtures/PngBytes.h"

#include "HelperMethods/AppGlobals.h"
#include "app/AppDelegate.h"
#include "browse/HomeViewController.h"
#include "components/httpserver/HttpEngine.h"
#include "components/spinner/SpinnerButton.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/media/AVPlayer.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "watch/HomeDetailViewController.h"
#include "watch/MyTvViewController.h"

#include "components/casting/CastNetwork.h"
#include "components/casting/DLNADevice.h"
#include "components/casting/DLNADiscovery.h"
#include "components/castui/DiscoveryManager.h"

#include "platform/foundation/Console.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QImage>
#include <QNetworkInterface>
#include <QTcpServer>

#include <mutex>

namespace {
const QString kTV = QStringLiteral("Mirvo Test TV");
const QString kHere = QStringLiteral("10.231.0.1");
const QHostAddress kTVAddress(QStringLiteral("10.231.0.2"));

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
        server_.route("/film.mp4", [this](const QHttpServerRequest &request) {
            requested << "/film.mp4";
            if (request.remoteAddress().isEqual(kTVAddress, QHostAddress::ConvertV4MappedToIPv4))
                fromTV << "/film.mp4";
            return QHttpServerResponse("video/mp4", film_);
        });
        server_.route("/list.m3u", [this](const QHttpServerRequest &) {
            return QHttpServerResponse("audio/x-mpegurl", list);
        });
        port_ = server_.listen(QHostAddress(kHere), 0);
    }
    QString url(const QString &path) const { return QStringLiteral("http://%1:%2%3").arg(kHere).arg(port_).arg(path); }
    bool listening() const { return port_ != 0; }
    QStringList requested;
    QStringList fromTV; // what the renderer itself asked for
    QByteArray list;    // the live-TV playlist

private:
    QHttpServer server_;
    const QByteArray jpeg_ = imageBytesOf(Qt::darkCyan, 64, 36, "JPEG");
    QByteArray film_;
    quint16 port_ = 0;
};

class RendererTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        if (!insideThePair())
            GTEST_SKIP() << "not inside the private network pair (run through scripts/casting-tv-test)";
        Casting::setNetworkDiscoveryEnabled(true);
    }
    void TearDown() override
    {
        manager.reset();
        resetAppGlobalsForTesting();
        KeyWindowTestCase::TearDown();
    }

    // Starts discovery and waits for the test renderer, by its friendly name.
    std::shared_ptr<DLNADevice> discoverTV()
    {
        manager = std::make_shared<DiscoveryManager>();
        manager->startDiscovery();
        std::shared_ptr<DLNADevice> found;
        waitFor([&] {
            for (auto &d : manager->dlna().devices())
                if (d->friendlyName() == kTV)
                    found = d;
            return bool(found);
        }, 30);
        return found;
    }

    std::shared_ptr<DiscoveryManager> manager;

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
    auto device = discoverTV();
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

namespace {
// The requests the TV makes to the app's own servers (the stream server, the cast file server).
class TVRequests {
public:
    TVRequests()
    {
        HttpEngine::setRequestObserverForTesting([this](const QByteArray &path, const QHostAddress &peer) {
            if (!peer.isEqual(kTVAddress, QHostAddress::ConvertV4MappedToIPv4))
                return;
            std::lock_guard lock(mutex_);
            paths_ << QString::fromUtf8(path);
        });
    }
    ~TVRequests() { HttpEngine::setRequestObserverForTesting({}); }
    bool contains(const QString &path)
    {
        std::lock_guard lock(mutex_);
        return paths_.contains(path);
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        paths_.clear();
    }

private:
    std::mutex mutex_;
    QStringList paths_;
};

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}
} // namespace

// What the app itself casts reaches the TV as URLs the TV can open, with this machine's address
// on the TV's network: the bundled splash once the TV is picked, a live channel (an http stream,
// then a sample file) through the stream server's redirect, and a sample film from its detail
// screen. Each is asked for by the renderer itself, as the server it reached saw, and plays.
TEST_F(RendererTest, TheAppsOwnCastsReachAndPlayOnTheTV)
{
    registerAppClasses();
    AVPlayer::prepareMediaBackend();
    apkEnabled = true;
    const QString sample = home() + "/Sample";
    ASSERT_TRUE(QDir().mkpath(sample + "/media") && QDir().mkpath(sample + "/pages"));
    ASSERT_TRUE(QFile::copy(":/sample/files/media/film.mp4", sample + "/media/film.mp4"));
    const QString sampleFilm = QUrl::fromLocalFile(sample + "/media/film.mp4").toString();
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(
        "<html><body><a href=\"" + sampleFilm.toUtf8() + "\">watch</a></body></html>", sample + "/pages/film.html"));

    TVRequests tv;
    MediaServer server;
    ASSERT_TRUE(server.listening());
    auto device = discoverTV();
    ASSERT_TRUE(device) << "the renderer did not appear by its friendly name";
    const auto casts = [] { return Console::lines().filter("Casting video successfully").size(); };
    const auto castAndPlay = [&](const std::function<void()> &cast, const QString &fetched, const char *what) {
        SCOPED_TRACE(what);
        tv.clear();
        server.fromTV.clear();
        const auto before = casts();
        cast();
        ASSERT_TRUE(waitFor([&] { return casts() > before || Console::lines().join("\n").contains("Optional("); }, 20))
            << Console::lines().join("\n").toStdString();
        ASSERT_GT(casts(), before) << Console::lines().join("\n").toStdString();
        EXPECT_TRUE(waitFor([&] { return tv.contains(fetched) || server.fromTV.contains(fetched); }, 15))
            << "the TV never asked for " << fetched.toStdString();
        EXPECT_EQ(stateUntil(*device, "PLAYING"), "PLAYING");
    };

    // (d) The pick: the TV connects and, once ready, shows the bundled splash.
    auto homeScreen = std::make_shared<HomeViewController>();
    Console::clear();
    homeScreen->devicePickerDidSelectDevice(*manager->devicePicker(), device);
    ASSERT_TRUE(waitFor([] { return Console::lines().contains("Display Photo Success")
                                    || Console::lines().join("\n").contains("Optional("); }, 20));
    EXPECT_EQ(Console::lines().mid(0, 3),
              QStringList({"Device is connected successfully", "Device is Ready", "Display Photo Success"}));
    EXPECT_TRUE(waitFor([&] { return tv.contains("/bundle/cast/splash.jpg"); }, 15)) << "the TV never fetched the splash";

    // (a) and (b) Live channels: the TV is given the stream server's URL, which redirects it to the
    // channel itself or to the cast file server for a sample file.
    server.list = "#EXTM3U\n#EXTINF:-1,Web\n" + server.url("/film.mp4").toUtf8() + "\n#EXTINF:-1,Sample\n"
        + sampleFilm.toUtf8() + "\n";
    mkcValue = server.url("/list.m3u");
    MyTvViewController::setServerEndpointForTesting(QHostAddress::Any, freePort());
    auto live = std::dynamic_pointer_cast<MyTvViewController>(UIStoryboard::storyboardWithName("Main")->instantiateScene("live"));
    ASSERT_TRUE(live);
    showRoot(live);
    advance(0.5);
    ASSERT_TRUE(waitFor([&] { return live->channels.size() == 2; }));
    for (long row : {0L, 1L}) {
        castAndPlay([&] { live->didSelectRowAtIndexPath(*live->myTableView.lock(), NSIndexPath{0, row}); },
                    row == 0 ? "/film.mp4" : "/sample/media/film.mp4", row == 0 ? "(a) a web channel" : "(b) a sample-file channel");
        EXPECT_TRUE(tv.contains("/mirvo.m3u8"));
        live->dismissViewControllerAnimated(false);
        advance(0.5);
    }

    // (c) A film of the sample catalogue, from its detail screen's watch button.
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(
        UIStoryboard::storyboardWithName("Main")->instantiateViewControllerWithIdentifier("detail"));
    ASSERT_TRUE(detail);
    detail->currentMovie = std::make_shared<MovieModel>(
        "Film", "not a url", "A story.", "7.5", "", QStringList{QUrl::fromLocalFile(sample + "/pages/film.html").toString()},
        QString::fromUtf8("اكشن"), "2021", "ar", "HD", "-Nk1", "movie", QList<QStringList>{});
    auto nav = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
    showRoot(nav);
    nav->pushViewController(detail, false);
    advance(0);
    castAndPlay([&] {
        detail->transBt.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        advance(HomeDetailViewController::kResolveDelay);
        ASSERT_TRUE(waitFor([&] { return !detail->isResolving(); }));
        advance(HomeDetailViewController::kRevertDelay + SpinnerButton::kGrowSeconds);
    }, "/sample/media/film.mp4", "(c) a sample film");
    if (detail->player)
        detail->player->pause();
    detail->dismissViewControllerAnimated(false);
    MyTvViewController::setServerEndpointForTesting(QHostAddress::Any, 9080);
}
