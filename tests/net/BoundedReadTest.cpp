// Downloads read into memory against hostile peers: a reply that never ends and comes as fast as
// loopback carries it is cut off near its cap, however busy the main thread is, and its
// connection is closed; a page or poster that never answers is given up at its deadline and its
// connection closed too.
#include "AppTestCase.h"
#include "fixtures/FloodServer.h"

#include "components/ads/AdCreativeLoader.h"
#include "components/ads/MobileAds.h"
#include "components/imageloader/ImageLoader.h"
#include "components/net/HostedReply.h"
#include "components/net/PageLoader.h"
#include "components/playlist/PlaylistLoader.h"
#include "components/update/UpdatePrompter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/media/AVPlayer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>

#include <functional>
#include <optional>

namespace {

constexpr qint64 MB = 1024 * 1024;
// What may be on the wire past the cap when the read stops: the kernel's socket buffers on both
// sides of loopback and Qt's bounded read buffer.
constexpr qint64 kWireSlack = 16 * MB;

// One download started against a URL; `done` turns true when its caller hears the outcome, and
// `failed` says whether it was a failure.
struct Download {
    bool done = false;
    bool failed = false;
    std::shared_ptr<void> keep; // what must stay alive while it runs
};
using Starter = std::function<void(const QString &url, Download &download)>;

class BoundedReadTest : public AppTestCase {
protected:
    void TearDown() override
    {
        AVPlayer::tearDownReleasedPlayers();
        PlaylistLoader::setLimitsForTesting({});
        MobileAds::resetForTesting();
        UpdatePrompter::resetForTesting();
        AppTestCase::TearDown();
    }

    static Starter poster()
    {
        return [](const QString &url, Download &d) {
            ImageLoader::shared().loadImage(QUrl(url), [&d](const QImage &image) {
                d.done = true;
                d.failed = image.isNull();
            });
        };
    }
    static Starter page(const PageLoader::Limits &limits = {})
    {
        return [limits](const QString &url, Download &d) {
            d.keep = PageLoader::load(QUrl(url), limits, [&d](const PageLoader::Result &result) {
                d.done = true;
                d.failed = !result.ok;
            });
        };
    }
    static Starter playlist(qint64 cap)
    {
        return [cap](const QString &url, Download &d) {
            PlaylistLoader::setLimitsForTesting({cap, 30000});
            PlaylistLoader::load(QUrl(url), nullptr, [&d](std::shared_ptr<M3UMediaPlaylist> list) {
                d.done = true;
                d.failed = list->segmentCount() == 0;
            });
        };
    }
    // A channel whose stream is a list: the player reads the list first. It fails quietly (the
    // URL is then played as it is named, over a connection of the player's own), so the close of
    // the read is what the test sees.
    static Starter channelList()
    {
        return [](const QString &url, Download &d) {
            auto player = AVPlayer::playerWithURL(QUrl(url + QStringLiteral(".m3u8")));
            d.keep = player;
            d.done = d.failed = true;
        };
    }
    Starter adCreative()
    {
        return [](const QString &url, Download &d) {
            MobileAds::sharedInstance().configureWithApplicationID("app-1");
            NSUserDefaults::standardUserDefaults().setObject(url, "Mirvo.adServerURL");
            loadAdCreative("unit-1", [&d](const auto &creative, const auto &) {
                d.done = true;
                d.failed = !creative;
            });
        };
    }
    // A failed check is silent: the close of its read is what the test sees.
    Starter updateCheck()
    {
        return [this](const QString &url, Download &d) {
            NSUserDefaults::standardUserDefaults().setObject(url, "Mirvo.latestVersionURL");
            UpdatePrompter::sharedInstance().checkVersion(UpdatePrompter::immediately);
            advance(0);
            d.done = d.failed = true;
        };
    }
    static Starter hosted(const HostedReplyLimits &limits)
    {
        return [limits](const QString &url, Download &d) {
            auto network = std::make_shared<QNetworkAccessManager>();
            QNetworkRequest request{QUrl(url)};
            HostedReply::prepare(request, limits);
            HostedReply::collect(network->get(request), limits, [&d](const HostedReplyResult &reply) {
                d.done = true;
                d.failed = !reply.failure.isEmpty();
            });
            d.keep = network;
        };
    }
};

} // namespace

TEST_F(BoundedReadTest, AFastEndlessReplyStopsNearItsCapAndItsConnectionCloses)
{
    struct Case {
        const char *name;
        Starter start;
        qint64 cap;
    } cases[] = {
        {"poster", poster(), 32 * MB},
        {"detail page", page(), PageLoader::Limits{}.maxBytes},
        {"playlist", playlist(16 * MB), 16 * MB},
        {"hosted reply", hosted({8 * MB, 30, 120}), 8 * MB},
        {"playlist inside a channel", channelList(), 64 * 1024},
        {"ad creative", adCreative(), 4 * MB},
        {"update check", updateCheck(), 64 * 1024},
    };
    for (const Case &c : cases) {
        FloodServer server(FloodServer::endless());
        Download download;
        c.start(server.url(), download);
        ASSERT_TRUE(waitFor([&] { return server.bytesSent() > 0; }, 30)) << c.name;
        // The main thread is busy (a launch draws its first screens meanwhile) until the sender is
        // held back by the client or has sent far more than the cap.
        QElapsedTimer busy;
        busy.start();
        while (server.bytesSent() < c.cap + 64 * MB && server.msSinceLastSend() < 200 && busy.elapsed() < 10000)
            QThread::msleep(5);
        // The app's read is the first connection (a player then opens the URL itself).
        EXPECT_TRUE(waitFor([&] { return download.done && server.closedOn(0); }, 30)) << c.name;
        EXPECT_TRUE(download.failed) << c.name;
        EXPECT_LE(server.bytesSentOn(0), c.cap + kWireSlack) << c.name << ": bytes on the wire";
        EXPECT_TRUE(server.closedOn(0)) << c.name << ": the server saw the close";
    }
}

TEST_F(BoundedReadTest, AReadThatNeverEndsIsGivenUpAndItsConnectionCloses)
{
    struct Case {
        const char *name;
        FloodServer::Script script;
        Starter start;
        double deadline; // virtual seconds; 0: cancelled instead
    } cases[] = {
        {"page that never answers", FloodServer::silent(), page(), PageLoader::Limits{}.timeoutSeconds},
        {"poster that never answers", FloodServer::silent(), poster(), 60},
        {"page cancelled", FloodServer::silent(), page(), 0},
    };
    for (const Case &c : cases) {
        FloodServer server(c.script);
        Download download;
        c.start(server.url(), download);
        // The request itself must be out: a connection given up before its request was written
        // stays idle in Qt's connection cache (for its keep-alive time), which a busy machine
        // showed once.
        ASSERT_TRUE(waitFor([&] { return server.requests() == 1; })) << c.name;
        if (c.deadline > 0) {
            advance(c.deadline - 0.5);
            EXPECT_FALSE(download.done) << c.name << ": still waiting just before the deadline";
            advance(0.5);
            EXPECT_TRUE(waitFor([&] { return download.done; })) << c.name;
            EXPECT_TRUE(download.failed) << c.name;
        } else {
            std::static_pointer_cast<PageLoader>(download.keep)->cancel();
        }
        EXPECT_TRUE(waitFor([&] { return server.open() == 0; }, 30)) << c.name << ": the server saw the close";
    }
}
