// The cast button, the device picker's pick, the picked device's callbacks and the splash image.
#include "HomeFeedFixture.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/HelperMethods.h"
#include "browse/HomeViewController.h"
#include "components/backend/BackendConfiguration.h"
#include "components/castui/DiscoveryManager.h"
#include "components/httpserver/CastFileServer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Console.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controllers/UIBarButtonItem.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/core/UIWindow.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
// Records every image and video handed to it and answers inside the call. So whatever the code
// under test prints from its callbacks is already in the console when the delegate call that
// caused the cast returns, and the tests check it straight after that call.
struct RecordingPlayer : CastMediaPlayer {
    std::vector<CastMediaInfo> images, videos;
    // Unset, displayImage reports success with an empty value; set, every later displayImage
    // reports this error instead, until it is cleared.
    std::optional<NSError> failWith;
    void displayImage(const CastMediaInfo &media, CastSuccessBlock success, CastFailureBlock failure) override
    {
        images.push_back(media);
        failWith ? failure(failWith) : success({});
    }
    // The bool and the failure block are ignored, so a video always succeeds.
    void playMedia(const CastMediaInfo &media, bool, CastSuccessBlock success, CastFailureBlock) override
    {
        videos.push_back(media);
        success({});
    }
};

// A TV that connects when told and reports as the test says.
struct FakeTV : CastConnectableDevice {
    explicit FakeTV(QString n) : name(std::move(n)) {}
    QString name;
    // isConnected is derived from these counts: the TV is connected while connect() has been
    // called more often than disconnect(), so one connect and no disconnect reads as connected.
    // Nothing here calls the delegate; the tests call it themselves to play the device's part.
    int connects = 0, disconnects = 0;
    // Each TV has its own player, which is how a test tells which TV a cast reached.
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    QString friendlyName() const override { return name; }
    void connect() override { ++connects; }
    void disconnect() override { ++disconnects; }
    bool isConnected() const override { return connects > disconnects; }
    std::shared_ptr<CastMediaPlayer> mediaPlayer() override { return player; }
};
} // namespace

// Every test starts on an opened home feed over four home records and a banner holding only "apk":
// true.
class CastTest : public HomeFeedTest {
protected:
    void SetUp() override
    {
        HomeFeedTest::SetUp();
        seed(homeRecords(4), QJsonObject{{"apk", true}});
        open();
    }
    // What a client gets for an http URL.
    QByteArray fetched(const QString &url)
    {
        // The reply is declared after the manager so that it is destroyed first. If the wait times
        // out, only an expectation fails and whatever had arrived is returned.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
        return reply->readAll();
    }
    // Taps the cast button and then the picker's row with that name.
    void pick(const QString &name)
    {
        auto button = homeScreen->castButton.lock()->view();
        window->tapView(button);
        // Lets the sheet be presented before the top view controller is read.
        advance(0.5);
        auto sheet = std::dynamic_pointer_cast<UIAlertController>(UIApplication::sharedApplication().topViewController());
        // An ASSERT here only leaves pick; the calling test goes on.
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->popoverPresentationController().sourceView.lock(), button) << "anchored at the cast button";
        // Rows are matched by their button title and the first match is tapped. With no match, a
        // non-fatal failure is added and nothing is picked.
        for (size_t i = 0; i < sheet->actions().size(); ++i)
            if (sheet->buttonForActionAtIndex(i)->currentTitle() == name) {
                window->tapView(sheet->buttonForActionAtIndex(i));
                advance(0.5);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
};

TEST_F(CastTest, APickedTVConnectsAndShowsTheSplashOnceReady)
{
    // The fixture's global must already hold the shared manager, so discovery was started when the
    // feed loaded.
    ASSERT_EQ(discoveryManager, DiscoveryManager::sharedManager()) << "discovery started at load";
    auto tv = std::make_shared<FakeTV>("Living Room TV");
    DiscoveryManager::sharedManager()->addReceiver(tv);
    // Cleared so that the empty-console check below sees only what picking printed.
    Console::clear();
    pick("Living Room TV");
    // Picking stores the TV in the global selectedDevice and connects it once, printing nothing.
    EXPECT_EQ(selectedDevice, tv);
    EXPECT_EQ(tv->connects, 1);
    EXPECT_TRUE(Console::lines().isEmpty());

    // The test answers for the TV through the delegate that picking installed: first connected,
    // then ready.
    tv->delegate()->connectableDeviceConnectionSuccess(*tv, "DLNA");
    tv->delegate()->connectableDeviceReady(*tv);
    // Being ready triggers the splash, and the recording player succeeds inside the call, so its
    // success line is already the third.
    EXPECT_EQ(Console::lines(), (QStringList{"Device is connected successfully", "Device is Ready", "Display Photo Success"}));
    ASSERT_EQ(tv->player->images.size(), 1u);
    const CastMediaInfo &splash = tv->player->images[0];
    // No address configured: the bundled artwork, served from this machine (the TV has no
    // network address here, and the machine no Wi-Fi one: 127.0.0.1).
    const QString served = QString("http://127.0.0.1:%1/bundle/cast/").arg(CastFileServer::shared().port());
    EXPECT_EQ(splash.url->absoluteString(), served + "splash.jpg");
    EXPECT_EQ(splash.mimeType, "image/jpeg");
    EXPECT_EQ(splash.title, "Mirvo");
    EXPECT_EQ(splash.description, QString::fromUtf8("تطبيق Mirvo"));
    ASSERT_EQ(splash.images.size(), 1u);
    EXPECT_EQ(splash.images[0].type, 1);
    EXPECT_EQ(splash.images[0].url->absoluteString(), served + "icon.png");
    // Each served file must equal, byte for byte, the Qt resource of the same name under :/cast/,
    // fetched over real HTTP from the file server.
    for (const char *name : {"splash.jpg", "icon.png"}) {
        QFile bundled(QString(":/cast/") + name);
        ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
        EXPECT_EQ(fetched(served + name), bundled.readAll()) << name;
    }

    // A failed splash and the quiet events print only the failure.
    Console::clear();
    tv->player->failWith = NSError("Cast", 716, "Resource not found");
    // Ready again, now with the failing player: the ready line is printed, then the error in the
    // Optional(...) form the expectation spells out.
    tv->delegate()->connectableDeviceReady(*tv);
    // Neither a disconnect nor a failed connection prints anything, as the two-line expectation
    // below shows.
    tv->delegate()->connectableDeviceDisconnected(*tv, NSError("Cast", 2, "gone"));
    tv->delegate()->connectableDeviceConnectionFailed(*tv, "DLNA", std::nullopt);
    EXPECT_EQ(Console::lines(), (QStringList{"Device is Ready", "Optional(Error Domain=Cast Code=716 \"Resource not found\")"}));
    EXPECT_EQ(selectedDevice, tv) << "a lost device stays picked";
}

// An address configured for the splash and its icon still wins over the bundled artwork.
TEST_F(CastTest, AConfiguredSplashAddressWins)
{
    auto &defaults = NSUserDefaults::standardUserDefaults();
    // Both addresses are stored under the override prefix before the pick, so they are in place
    // when the splash is built.
    defaults.setObject(QString("https://img.example/s.jpg"), BackendConfiguration::overridePrefix + "splashImageURL");
    defaults.setObject(QString("https://img.example/i.png"), BackendConfiguration::overridePrefix + "splashIconURL");
    auto tv = std::make_shared<FakeTV>("Living Room TV");
    DiscoveryManager::sharedManager()->addReceiver(tv);
    pick("Living Room TV");
    // Only ready is sent, with no connection success before it, so the splash does not wait for
    // that event.
    tv->delegate()->connectableDeviceReady(*tv);
    ASSERT_EQ(tv->player->images.size(), 1u);
    // The configured addresses are passed on unchanged, in place of the file server's.
    EXPECT_EQ(tv->player->images[0].url->absoluteString(), "https://img.example/s.jpg");
    ASSERT_EQ(tv->player->images[0].images.size(), 1u);
    EXPECT_EQ(tv->player->images[0].images[0].url->absoluteString(), "https://img.example/i.png");
}

TEST_F(CastTest, ASecondPickReplacesTheFirstWithoutDisconnectingIt)
{
    auto first = std::make_shared<FakeTV>("Bedroom TV");
    auto second = std::make_shared<FakeTV>("Kitchen TV");
    DiscoveryManager::sharedManager()->addReceiver(first);
    DiscoveryManager::sharedManager()->addReceiver(second);
    pick("Bedroom TV");
    // The second pick replaces the first in selectedDevice. The first TV is neither disconnected
    // nor left without a delegate, and both TVs share one delegate object.
    pick("Kitchen TV");
    EXPECT_EQ(selectedDevice, second);
    EXPECT_EQ(first->disconnects, 0);
    EXPECT_EQ(first->delegate(), second->delegate());
    EXPECT_TRUE(first->delegate());

    // The video goes only to the TV picked last, as seen through each TV's own recording player.
    castVideo("http://10.0.0.1/film.mp4", "Film");
    EXPECT_TRUE(first->player->videos.empty());
    ASSERT_EQ(second->player->videos.size(), 1u);
    EXPECT_EQ(second->player->videos[0].title, "Film");
}

TEST_F(CastTest, PickingMirroringWithoutAScreenShowsTheAlertAndNoSplash)
{
    // No TV is registered; the row picked is one the sheet holds under its own title.
    pick(QString::fromUtf8("النسخ المطابق للشاشة"));
    advance(0.5);
    // A further alert, titled "!", is on top after the pick, and tapping its first button
    // dismisses it.
    auto alert = std::dynamic_pointer_cast<UIAlertController>(UIApplication::sharedApplication().topViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title().value_or(""), "!");
    window->tapView(alert->buttonForActionAtIndex(0));
    advance(0.5);
    EXPECT_FALSE(std::dynamic_pointer_cast<UIAlertController>(UIApplication::sharedApplication().topViewController()));
    // There is no "Device is Ready" line at all, so no splash was attempted.
    EXPECT_FALSE(Console::lines().contains("Device is Ready"));
}
