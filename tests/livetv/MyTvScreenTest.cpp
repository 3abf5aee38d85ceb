/*
 * Tests the live-TV screen built from the app's "Main" storyboard against a playlist that an
 * embedded HTTP server serves from the test's home folder. SetUp clears the HUD and the network
 * interface source, points the screen's own server at a port found free, starts the playlist
 * server and writes kPlaylist. TearDown restores those defaults and the app globals. Most tests
 * set apkEnabled and mkcValue, open the screen, advance the clock and wait for the HUD to hide.
 * They then check the rows, the console lines, the file the screen's server serves, the presented
 * player and the media a fake cast device was given.
 */
#include "DrawnTree.h"
#include "KeyWindowTestCase.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/NetworkInterfaces.h"
#include "app/AppDelegate.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/FakeInterfaces.h"
#include "components/casting/CastingClient.h"
#include "components/casting/DLNADevice.h"
#include "components/httpserver/EmbeddedHttpServer.h"
#include "components/hud/HUD.h"
#include "components/playlist/PlaylistLoader.h"
#include "fixtures/SilentServer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerViewController.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UITextField.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "watch/MyTvViewController.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QDir>
#include <QRegularExpression>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>


#include <iostream>

namespace {
// Keeps every media info passed to playMedia and never calls the success or failure blocks;
// displayImage does nothing.
struct RecordingPlayer : CastMediaPlayer {
    std::vector<CastMediaInfo> played;
    void displayImage(const CastMediaInfo &, CastSuccessBlock, CastFailureBlock) override {}
    void playMedia(const CastMediaInfo &media, bool, CastSuccessBlock, CastFailureBlock) override
    {
        played.push_back(media);
    }
};
// A device that always reports itself connected; its network address is the optional field, which
// the tests leave unset for a receiver on this machine. The player is shared so the test can read
// what was cast to it.
struct RecordingDevice : CastConnectableDevice {
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>();
    std::optional<QHostAddress> address;
    std::optional<QHostAddress> networkAddress() const override { return address; }
    QString friendlyName() const override { return "TV"; }
    void connect() override {}
    void disconnect() override {}
    bool isConnected() const override { return true; }
    std::shared_ptr<CastMediaPlayer> mediaPlayer() override { return player; }
};

NetworkInterfaceEntry wifiAt(const char *ipv4) { return fakeInterface("en0", ipv4); }

// Port 0 lets the system choose a free port; the probe closes when it goes out of scope, so the
// screen's server can bind that port afterwards.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Streams on 127.0.0.1 port 1: nothing listens there, so the player fails at once.
const QByteArray kPlaylist =
    "#EXTM3U\n"
    "#EXTINF:-1 tvg-logo=\"http://127.0.0.1:1/one.png\" group-title=\"A, B\",One, the first\n"
    "http://127.0.0.1:1/one-with-a-much-longer-stream-address/index.m3u8?token=abcdef\n"
    "#EXTINF:-1,Twin\n"
    "http://127.0.0.1:1/two\n"
    "#EXTINF:-1 tvg-logo=\"not a url\",Twin\n"
    "http://127.0.0.1:1/three\n"
    "#EXTINF:-1,No stream\n"
    "#EXTINF:-1,Bad stream\n"
    "not a url\n"
    "http://127.0.0.1:1/no-title\n";
// The expected rows of kPlaylist. "No stream" is followed by another EXTINF, "Bad stream" by a
// line that is not a URL, and the last URL by no EXTINF, so none of them makes a row. The comma
// inside the quoted group-title does not end the title.
const QStringList kNames = {"One, the first", "Twin", "Twin"};
} // namespace

class MyTvScreenTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        registerAppClasses();
        // Clears HUD state left by an earlier test.
        ProgressHUD::resetForTesting();
        setNetworkInterfaceSourceForTesting([] { return std::vector<NetworkInterfaceEntry>{}; });
        port = freePort();
        // Set before any screen exists, so every screen made in the test runs its server on this
        // port; TearDown puts back Any and 9080.
        MyTvViewController::setServerEndpointForTesting(QHostAddress::LocalHost, port);
        // Port 0 lets the system pick; playlistURL reads the chosen port from playlists.port().
        playlists.startOn(QHostAddress::LocalHost, 0);
        ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(kPlaylist, home() + "/list.m3u"));
        // Tests that rewrite home()/list.m3u later change what this URL serves, because the share
        // names the file path.
        playlists.shareFile("/list.m3u", home() + "/list.m3u", "audio/x-mpegurl");
    }
    void TearDown() override
    {
        window.reset();
        screen.reset();
        MyTvViewController::setServerEndpointForTesting(QHostAddress::Any, 9080);
        // An empty Limits restores the loader's normal bounds after a test that shortened them.
        PlaylistLoader::setLimitsForTesting({});
        setNetworkInterfaceSourceForTesting({});
        // Clears apkEnabled, mkcValue and selectedDevice, which the tests set.
        resetAppGlobalsForTesting();
        KeyWindowTestCase::TearDown();
    }
    QString playlistURL() const { return QString("http://127.0.0.1:%1/list.m3u").arg(playlists.port()); }

    void open()
    {
        auto storyboard = UIStoryboard::storyboardWithName("Main");
        screen = std::dynamic_pointer_cast<MyTvViewController>(storyboard->instantiateScene("live"));
        ASSERT_TRUE(screen);
        showRoot(screen);
    }
    // The screen on the test's playlist, once its channels have loaded.
    void openOnPlaylist()
    {
        // With the switch on, the screen asks for no link and loads mkcValue instead.
        apkEnabled = true;
        mkcValue = playlistURL();
        ASSERT_NO_FATAL_FAILURE(open());
        // The playlist load starts half a second after the screen loads.
        advance(0.5);
        // The HUD stays up while the list is fetched, so its hiding marks the end of the load.
        ASSERT_TRUE(waitFor([&] { return !screen->hud().isVisible(); }));
        window->layoutTreeIfNeeded();
    }
    // The screen holds the table weakly, so this is null once the table is gone.
    std::shared_ptr<UITableView> table() const { return screen->myTableView.lock(); }
    // The names the rows on screen show, top to bottom.
    QStringList shownNames()
    {
        window->layoutTreeIfNeeded();
        QStringList names;
        const auto t = table();
        // Only rows on screen have cells, so rows without one are skipped; the three-row playlist
        // fits on screen whole.
        for (long row = 0; row < t->numberOfRowsInSection(0); ++row) {
            auto cell = std::dynamic_pointer_cast<channelCell>(t->cellForRowAtIndexPath({0, row}));
            if (cell)
                names << cell->channelLabel.lock()->text();
        }
        return names;
    }
    QByteArray served()
    {
        QNetworkAccessManager manager;
        // The file's text, as a client that does not follow the redirect to the channel reads it.
        QNetworkRequest request(QUrl(screen->localStreamURL()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The manager does not free the reply, so the unique_ptr owns it.
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        // EXPECT rather than ASSERT: on a timeout the test goes on and reads whatever has arrived.
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
        return reply->readAll();
    }

    quint16 port = 0;
    EmbeddedHttpServer playlists;
    std::shared_ptr<MyTvViewController> screen;
};

TEST_F(MyTvScreenTest, DefaultPlaylistLoadsHalfASecondAfterLoadingWithTheHUDUp)
{
    apkEnabled = true;
    open();
    // apkEnabled is set, so no link alert is presented.
    EXPECT_FALSE(screen->presentedViewController()) << "no alert with the switch on";
    EXPECT_TRUE(screen->hud().isVisible());
    mkcValue = playlistURL(); // read when the timer fires, not when the screen loads
    // At 0.4 s the load timer has not fired and no channel is listed; the next 0.1 s reaches the
    // half second.
    advance(0.4);
    EXPECT_TRUE(screen->channels.empty());
    advance(0.1);
    EXPECT_TRUE(screen->hud().isVisible()) << "up while the playlist is fetched";
    ASSERT_TRUE(waitFor([&] { return !screen->hud().isVisible(); }));

    EXPECT_EQ(shownNames(), kNames);
    ASSERT_EQ(screen->channels.size(), 3u);
    EXPECT_EQ(screen->channels[0].icon->absoluteString(), "http://127.0.0.1:1/one.png");
    EXPECT_FALSE(screen->channels[1].icon) << "no tvg-logo";
    EXPECT_FALSE(screen->channels[2].icon) << "a tvg-logo that is no URL";
    EXPECT_EQ(screen->channels[2].url.absoluteString(), "http://127.0.0.1:1/three");
    EXPECT_TRUE(Console::lines().contains("number called "));

    // Appearing again reloads nothing and duplicates nothing.
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    // One second is longer than the half-second delay, so a second load started by reappearing
    // would have finished by now.
    advance(1);
    EXPECT_EQ(shownNames(), kNames);
}

TEST_F(MyTvScreenTest, TheAlertLoadsATypedLinkAndAnEmptyOneLoadsNothing)
{
    // Runs twice on the same fixture and opens a fresh screen each time; clearing the console
    // keeps the first pass's lines out of the second pass's checks.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed link" : "empty field");
        Console::clear();
        open();
        // apkEnabled is left unset here, so the screen asks for the link in an alert.
        auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Enter Link");
        EXPECT_EQ(alert->message(), "Enter your link here");
        ASSERT_EQ(alert->textFields().size(), 1u);
        EXPECT_EQ(alert->textFields()[0]->placeholder(), "Link here");
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
        if (typed)
            alert->textFields()[0]->setText(playlistURL());
        // Lets the alert finish appearing before its button is tapped.
        advance(0.5);
        // Action 0 confirms; action 1 is Cancel.
        window->tapView(alert->buttonForActionAtIndex(0));
        advance(0.5);
        if (typed) {
            ASSERT_TRUE(waitFor([&] { return !screen->channels.empty(); }));
        }
        // An empty field loads nothing: no rows and no HUD.
        EXPECT_EQ(shownNames(), typed ? kNames : QStringList());
        EXPECT_FALSE(screen->hud().isVisible());
        EXPECT_TRUE(Console::lines().contains("number called "));
    }
}

// A playlist server that never answers: the spinner is drawn on the live-TV tab only, and when
// the loader gives up at its bound it makes way for a message there.
TEST_F(MyTvScreenTest, ASilentPlaylistServerKeepsTheSpinnerToItsTabUntilTheLoaderGivesUp)
{
    PlaylistLoader::Limits limits;
    limits.timeoutMilliseconds = 1500;
    // A 1.5 s bound keeps the wait short compared with the loader's normal limit.
    PlaylistLoader::setLimitsForTesting(limits);
    SilentServer silent;
    apkEnabled = true;
    mkcValue = silent.url() + "/list.m3u";
    // Tab 4 is the live-TV tab, as the later switch back to index 4 shows.
    auto tabs = showAppTabs(4);
    ASSERT_TRUE(tabs);
    screen = std::dynamic_pointer_cast<MyTvViewController>(tabs->selectedViewController());
    ASSERT_TRUE(screen);
    advance(0.5);
    // Waits until the request has reached the server before the spinner is judged.
    ASSERT_TRUE(waitFor([&] { return silent.received.contains("GET /list.m3u"); }));
    EXPECT_TRUE(isDrawn(*window, "hud")) << "the spinner on the live-TV tab";

    // On another tab the HUD is not drawn, though the screen still holds it visible.
    tabs->setSelectedIndex(5);
    settle();
    EXPECT_FALSE(isDrawn(*window, "hud")) << "another tab while the playlist loads";
    EXPECT_TRUE(screen->hud().isVisible() && screen->hud().text().isEmpty()) << "still waiting";
    // Text in the HUD means the loader reached its bound and gave up.
    ASSERT_TRUE(waitFor([&] { return !screen->hud().text().isEmpty(); }, 30)) << "the loader's bound ended it";
    settle();
    EXPECT_FALSE(isDrawn(*window, "hud")) << "nor the message";

    tabs->setSelectedIndex(4);
    settle();
    // The no-channels message is drawn once the live-TV tab is selected again.
    EXPECT_TRUE(drawnTexts(*window).contains(MyTvViewController::noChannelsText()));
    EXPECT_EQ(Console::lines().filter("Live TV: no channels were loaded from the playlist link").size(), 1);
    EXPECT_FALSE(Console::lines().join("\n").contains(silent.url())) << "the link may hold a password";
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
}

TEST_F(MyTvScreenTest, APickServesItsURLAloneThenPlaysAndCastsTheLocalURL)
{
    // The screen casts each pick to the globally selected device.
    auto tv = std::make_shared<RecordingDevice>();
    selectedDevice = tv;
    ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
    // Before any pick, the served file holds only the playlist header.
    EXPECT_EQ(served(), "#EXTM3U\n") << "the bundled content before the first pick";

    // A (the longest URL), then B: B's URL alone, no trace of A's.
    for (long row : {0L, 1L}) {
        Console::clear();
        window->layoutTreeIfNeeded();
        // Row 0 carries the longest URL and row 1 a shorter one. If the served file were written
        // without truncating it, the tail of the first URL would remain after the second.
        window->tapView(table()->cellForRowAtIndexPath({0, row}));
        EXPECT_EQ(Console::lines().mid(0, 3), QStringList({"printed zeen", "127.0.0.1", "Cast Video"}));
        advance(0.5);
        auto player = std::dynamic_pointer_cast<AVPlayerViewController>(screen->presentedViewController());
        ASSERT_TRUE(player);
        // The player gets the screen's own server URL on the configured port, not the channel's
        // address.
        EXPECT_EQ(player->player()->currentItem()->URL().toString(),
                  QString("http://127.0.0.1:%1/mirvo.m3u8").arg(port));
        EXPECT_TRUE(player->player()->allowsExternalPlayback());
        EXPECT_EQ(player->player()->rate(), 1.0f) << "plays once presented";
        // Dismissed so the next pick can present a new player.
        screen->dismissViewControllerAnimated(false);
        advance(0.5);
    }
    EXPECT_EQ(served(), "http://127.0.0.1:1/two");
    // The served text is kept in Documents/channel under home, and it must match byte for byte.
    QFile file(home() + "/Documents/channel");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "http://127.0.0.1:1/two");

    // Two picks give two casts; the last one carries row 1's name.
    ASSERT_EQ(tv->player->played.size(), 2u);
    const CastMediaInfo &cast = tv->player->played.back();
    EXPECT_EQ(cast.url->absoluteString(), QString("http://127.0.0.1:%1/mirvo.m3u8").arg(port));
    EXPECT_EQ(cast.title, "Twin");
}

// Closing the player while the picked channel's list is still loading drops the load at once: the
// connection closes, and an answer that still comes reaches no player (it once ran on the freed one).
TEST_F(MyTvScreenTest, ClosingThePlayerWhileTheChannelsListLoadsDropsTheLoad)
{
    QTcpServer slow; // takes the list's request and answers only when the test says so
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(slow.serverPort());
    // A one-channel list whose stream lives on the slow server, so the pick's request hangs there.
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(
        "#EXTM3U\n#EXTINF:-1,Slow\n" + base + "/slow.m3u8\n", home() + "/list.m3u"));
    ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
    window->tapView(table()->cellForRowAtIndexPath({0, 0}));
    QTcpSocket *held = nullptr;
    // The short-circuit keeps the first connection once taken, so a later call does not overwrite
    // held.
    ASSERT_TRUE(waitFor([&] { return held || (held = slow.nextPendingConnection()); }, 10));
    advance(0.5);
    auto presented = std::dynamic_pointer_cast<AVPlayerViewController>(screen->presentedViewController());
    ASSERT_TRUE(presented);
    std::weak_ptr<AVPlayer> player = presented->player();
    window->tapView(presented->closeButton());
    // Drops the test's own strong reference, so the expiry check sees only what the screen keeps.
    presented.reset();
    advance(0.5);
    ASSERT_FALSE(screen->presentedViewController());
    ASSERT_TRUE(player.expired()) << "the closed player is kept";

    const QByteArray entry = base + "/next.mp4";
    // A complete answer with an exact Content-Length whose body is one entry on the same slow
    // server.
    held->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(entry.size()) + "\r\n\r\n" + entry);
    // The socket closes from the screen's side even though the answer was complete.
    EXPECT_TRUE(waitFor([&] { return held->state() == QAbstractSocket::UnconnectedState; }, 10))
        << "the list's load is still open";
    advance(1);
    // Playing next.mp4 would have opened a new connection to the slow server, so no pending
    // connection means it was not played.
    EXPECT_FALSE(slow.hasPendingConnections()) << "the late answer was played";
}

// The player on this machine is given ipAD (127.0.0.1 without Wi-Fi); a TV is given the address
// this machine reaches it from, which 127.0.0.1 never is for a TV elsewhere.
TEST_F(MyTvScreenTest, TheTVIsGivenTheAddressThatReachesIt)
{
    // Keeps the last non-loopback IPv4 address; it stays empty when there is none, and rows that
    // need it are then skipped.
    QString otherLocal; // an address of another interface of this machine
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            otherLocal = a.toString();
    struct Case {
        const char *what;
        std::optional<NetworkInterfaceEntry> wifi;
        std::optional<QString> tv; // the TV's address; none for a receiver on this machine
        QString player, cast;      // the hosts the player and the TV are given
    };
    const Case cases[] = {
        {"no Wi-Fi, TV on another interface", std::nullopt, otherLocal, "127.0.0.1", otherLocal},
        {"Wi-Fi, TV on this machine", wifiAt("192.0.2.7"), "127.0.0.1", "192.0.2.7", "127.0.0.1"},
        {"no Wi-Fi, mirrored screen", std::nullopt, std::nullopt, "127.0.0.1", "127.0.0.1"},
    };
    apkEnabled = true;
    mkcValue = playlistURL();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tv && c.tv->isEmpty()) {
            std::cout << "[   NOTE   ] row skipped: this machine has no IPv4 address besides loopback\n";
            continue;
        }
        // Captured by value and set before open, so each screen reads the interfaces of its own
        // case.
        setNetworkInterfaceSourceForTesting([wifi = c.wifi] {
            return wifi ? std::vector{*wifi} : std::vector<NetworkInterfaceEntry>{};
        });
        // A fresh device per case, so played holds exactly one entry.
        auto tv = std::make_shared<RecordingDevice>();
        if (c.tv)
            tv->address = QHostAddress(*c.tv);
        selectedDevice = tv;
        // Each case opens a new screen, which loads the playlist again and replaces the previous
        // screen.
        open();
        advance(0.5);
        ASSERT_TRUE(waitFor([&] { return !screen->hud().isVisible(); }));
        Console::clear();
        window->layoutTreeIfNeeded();
        // Row 1 is the first "Twin" row.
        window->tapView(table()->cellForRowAtIndexPath({0, 1}));
        advance(0.5);
        EXPECT_EQ(Console::lines().mid(0, 3), QStringList({"printed zeen", c.player, "Cast Video"}));
        auto player = std::dynamic_pointer_cast<AVPlayerViewController>(screen->presentedViewController());
        ASSERT_TRUE(player);
        EXPECT_EQ(player->player()->currentItem()->URL().toString(), QString("http://%1:%2/mirvo.m3u8").arg(c.player).arg(port));
        ASSERT_EQ(tv->player->played.size(), 1u);
        EXPECT_EQ(tv->player->played[0].url->absoluteString(), QString("http://%1:%2/mirvo.m3u8").arg(c.cast).arg(port));
        screen->dismissViewControllerAnimated(false);
        advance(0.5);
    }
}

// End to end: a renderer on 127.0.0.1 gets 127.0.0.1 in the SetAVTransportURI it is sent, even
// when this machine has a Wi-Fi address.
TEST_F(MyTvScreenTest, TheCastURLOnTheWireCarriesTheAddressThatReachesTheRenderer)
{
    LoopbackHttpServer renderer;
    const QByteArray envelope = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>";
    // /d.xml describes a media renderer with an AVTransport service at /avt. Any other request is
    // a SOAP call: the action name is taken from the text between the first '#' and the next
    // quote, so "…AVTransport:1#Play" is answered with an empty PlayResponse.
    renderer.answer = [&](const QByteArray &path, const QByteArray &request) {
        if (path == "/d.xml")
            return LoopbackHttpServer::xml(
                "<root><device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType><UDN>uuid:tv</UDN>"
                "<serviceList><service><serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>"
                "<controlURL>/avt</controlURL></service></serviceList></device></root>");
        const QByteArray action = request.mid(request.indexOf('#') + 1, request.indexOf('"', request.indexOf('#')) - request.indexOf('#') - 1);
        return LoopbackHttpServer::xml(envelope + "<u:" + action + "Response xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"/>"
                                 "</s:Body></s:Envelope>");
    };
    auto tv = std::make_shared<DLNADevice>("uuid:tv", QUrl(renderer.url("/d.xml")), "TV", nullptr);
    tv->connect();
    ASSERT_TRUE(waitFor([&] { return tv->isConnected(); }));
    selectedDevice = tv;
    // Wi-Fi is reported only after the device has connected and before the screen opens, so ipAD
    // is the Wi-Fi address.
    setNetworkInterfaceSourceForTesting([] { return std::vector{wifiAt("192.0.2.7")}; });
    ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
    window->tapView(table()->cellForRowAtIndexPath({0, 0}));
    // Waits for the screen to report a successful cast before the renderer's requests are read.
    ASSERT_TRUE(waitFor([] { return Console::lines().contains("Casting video successfully"); }));
    EXPECT_TRUE(Console::lines().contains("192.0.2.7")) << "the address line is ipAD";
    QByteArray setURI;
    // Keeps the last SetAVTransportURI request that the renderer received.
    for (const auto &r : renderer.requests)
        if (r.contains("#SetAVTransportURI\""))
            setURI = r;
    EXPECT_TRUE(setURI.contains(QString("<CurrentURI>http://127.0.0.1:%1/mirvo.m3u8</CurrentURI>").arg(port).toUtf8()))
        << setURI.toStdString();
    // The channel's name travels in the same request.
    EXPECT_TRUE(setURI.contains("One, the first"));
}

TEST_F(MyTvScreenTest, EveryAppearanceStartsAServerAndATakenPortOnlyPrints)
{
    QTcpServer squatter;
    // Takes the screen's port first, so the screen's server cannot bind it.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port));
    open();
    EXPECT_TRUE(Console::lines().contains(
        "Server start error: Error Domain=NSPOSIXErrorDomain Code=98 \"The bound address is already in use\""))
        << Console::lines().join("\n").toStdString();
    // The bind error is only printed; the screen still opens, with its server stopped.
    EXPECT_FALSE(screen->server->isRunning());

    // Freeing the port and appearing again must start the server, with no new error line.
    squatter.close();
    Console::clear();
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    EXPECT_TRUE(screen->server->isRunning());
    EXPECT_EQ(served(), "#EXTM3U\n");
    EXPECT_FALSE(Console::lines().join("\n").contains("Server start error"));
}

// A served file that could not be made (here a folder in its place) is made on the next
// appearance, and from then on a pick is served.
TEST_F(MyTvScreenTest, AServedFileThatCouldNotBeMadeIsMadeOnTheNextAppearance)
{
    const QString blocked = home() + "/Documents/channel";
    // A folder with a child sits where the served file goes, so the file cannot be written there.
    ASSERT_TRUE(QDir().mkpath(blocked + "/in-the-way"));
    ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
    // Exactly one error line is printed, and nothing is served as the file.
    EXPECT_TRUE(Console::lines().filter(QRegularExpression("^error: ")).size() == 1) << Console::lines().join("\n").toStdString();
    EXPECT_NE(served(), "#EXTM3U\n");

    // Removing the folder lets the next appearance create the file.
    ASSERT_TRUE(QDir(blocked).removeRecursively());
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    EXPECT_EQ(served(), "#EXTM3U\n");
    Console::clear();
    window->tapView(table()->cellForRowAtIndexPath({0, 1}));
    // The pick is handled at the tap, so its first console line is already there.
    EXPECT_EQ(Console::lines().value(0), "printed zeen");
    advance(0.5);
    screen->dismissViewControllerAnimated(false);
    advance(0.5);
    // The pick reached the served file once it could be made.
    EXPECT_EQ(served(), "http://127.0.0.1:1/two");
}

// A Wi-Fi address makes the URL's host; an IPv6 one goes in brackets so the URL stays a URL.
TEST_F(MyTvScreenTest, TheLocalURLUsesTheWiFiAddress)
{
    // Only an IPv6 Wi-Fi address is reported.
    const NetworkInterfaceEntry wifi = fakeInterface("en0", "2001::5");
    setNetworkInterfaceSourceForTesting([wifi] { return std::vector{wifi}; });
    open();
    EXPECT_EQ(screen->ipAD, "[2001::5]");
    EXPECT_EQ(screen->localStreamURL(), QString("http://[2001::5]:%1/mirvo.m3u8").arg(port));
    // The bracketed host makes a URL that parses.
    EXPECT_TRUE(NSURL::URLWithString(screen->localStreamURL()));
}

// Channels follow the rule page links follow: http(s) anywhere, local files only from the sample
// folder; anything else (another local file, udp, rtp, ftp, data) is no row.
TEST_F(MyTvScreenTest, ChannelsOpenOnlyWhatPageLinksOpen)
{
    ASSERT_TRUE(QDir().mkpath(home() + "/Sample/media"));
    // Empty files are enough: only their paths matter to the rule.
    QFile sample(home() + "/Sample/media/film.mp4");
    ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
    sample.close();
    QFile outside(home() + "/secret.mp4");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // The sample file's URL, expected to be listed.
    const QString sampleURL = QUrl::fromLocalFile(home() + "/Sample/media/film.mp4").toString();
    const struct {
        QString url;
        bool listed;
    } cases[] = {
        {"http://127.0.0.1:1/a.m3u8", true},
        {"HTTPS://tv.example/b", true},
        {sampleURL, true},
        {QUrl::fromLocalFile(home() + "/secret.mp4").toString(), false},
        {QUrl::fromLocalFile(home() + "/Sample/media/../../secret.mp4").toString(), false},
        {"file:///etc/passwd", false},
        {"udp://0.0.0.0:1234", false},
        {"udp://@239.0.0.1:5000", false},
        {"rtp://239.0.0.1:5004", false},
        {"ftp://example.com/c.ts", false},
        {"data:video/mp4;base64,AAAA", false},
    };
    QByteArray list = "#EXTM3U\n";
    QStringList expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Names C0, C1 and so on follow the table's order, and only listed cases join the expected
        // names; here that gives C0, C1 and C2.
        list += "#EXTINF:-1,C" + QByteArray::number(int(i)) + "\n" + cases[i].url.toUtf8() + "\n";
        if (cases[i].listed)
            expected << "C" + QString::number(i);
    }
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(list, home() + "/list.m3u"));
    ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
    EXPECT_EQ(shownNames(), expected);
}

// A name of a megabyte shows its first letters (never half a letter); a list of tiny entries,
// which would cost many times its size in memory, lists only the channels that fit a multiple
// of it, while a usual list of the same length is listed whole.
TEST_F(MyTvScreenTest, OutsizedNamesAndListsAreCut)
{
    // kMaxChannelNameLength − 1 letters followed by an emoji that takes two UTF-16 units, so the
    // name crosses the limit in the middle of that emoji.
    const QString start = QString(MyTvViewController::kMaxChannelNameLength - 1, 'n') + QString::fromUtf8("\U0001F4FA");
    // A megabyte of 'x' follows, so the name is far longer than the limit.
    const QByteArray huge = start.toUtf8() + QByteArray(1 << 20, 'x');
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(
        "#EXTM3U\n#EXTINF:-1,Short\nhttp://127.0.0.1:1/a\n#EXTINF:-1," + huge + "\nhttp://127.0.0.1:1/b\n",
        home() + "/list.m3u"));
    ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
    // left(size − 2) drops both units of the emoji, so the expected name is kMaxChannelNameLength
    // − 1 letters and an ellipsis.
    EXPECT_EQ(shownNames(), QStringList({"Short", start.left(start.size() - 2) + QString::fromUtf8("\u2026")}));

    const int count = 20000;
    for (const bool tiny : {false, true}) {
        SCOPED_TRACE(tiny ? "tiny entries" : "usual entries");
        QByteArray list = "#EXTM3U\n";
        for (int i = 0; i < count; ++i) {
            const QByteArray n = QByteArray::number(i);
            // A tiny entry takes about twenty bytes, while a usual entry of the same count takes
            // several times as many, with an id, a logo and a longer stream URL.
            list += tiny ? "#EXTINF:,c\nhttp://a/" + n + "\n"
                         : "#EXTINF:-1 tvg-id=\"c" + n + "\" tvg-logo=\"http://logo.example/" + n + ".png\",Channel " + n
                               + "\nhttp://live.example:8080/u/p/" + n + ".ts\n";
        }
        ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(list, home() + "/list.m3u"));
        Console::clear();
        // Opens a new screen for each pass, which loads the rewritten file.
        ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
        if (tiny) {
            // Of the 20000 tiny entries, more than 5000 and fewer than 15000 must be listed.
            EXPECT_LT(screen->channels.size(), std::size_t(count * 3 / 4));
            EXPECT_GT(screen->channels.size(), std::size_t(count / 4));
            // The message carries the number actually listed.
            EXPECT_TRUE(Console::lines().contains(QString("Playlist too large: only its first %1 channels are listed")
                                                      .arg(screen->channels.size())));
        } else {
            EXPECT_EQ(screen->channels.size(), std::size_t(count));
            EXPECT_FALSE(Console::lines().join("\n").contains("Playlist too large"));
        }
    }
}

// Every row shows its name on screen, Arabic ones too.
TEST_F(MyTvScreenTest, RowsShowTheirNames)
{
    // The second name is given as raw UTF-8 bytes.
    const QByteArray list = "#EXTM3U\n#EXTINF:-1,Mirvo One\nhttp://127.0.0.1:1/a\n"
                            "#EXTINF:-1,\xd9\x82\xd9\x86\xd8\xa7\xd8\xa9 \xd9\x85\xd9\x8a\xd8\xb1\xd9\x81\xd9\x88\n"
                            "http://127.0.0.1:1/b\n";
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(list, home() + "/list.m3u"));
    ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
    // Converted to RGB32 so that pixel() and qGray read each pixel directly.
    const QImage shot = UIRenderer::renderView(screen->view()).convertToFormat(QImage::Format_RGB32);
    // Saved to MIRVO_SCREENSHOTS when that is set, otherwise to the temporary folder.
    UIRenderer::savePNG(shot, qEnvironmentVariable("MIRVO_SCREENSHOTS", QDir::tempPath()) + "/livetv-rows.png");
    // Pixels per point, used to map point coordinates into the image.
    const qreal scale = qreal(shot.width()) / screen->view()->bounds().size.width;
    for (long row = 0; row < 2; ++row) {
        const CGRect frame = *table()->rectForRowAtIndexPath({0, row});
        // The label's part of the row, in the screen view's pixels (the table starts 20 below).
        int bright = 0;
        // Scans the rows' vertical span from 68 points to the right edge, counting pixels whose
        // gray is above 160; more than 50 of them counts as a drawn name.
        for (int y = int((20 + frame.minY() - table()->contentOffset().y) * scale); y < int((20 + frame.maxY()) * scale) && y < shot.height(); ++y)
            for (int x = int(68 * scale); x < shot.width(); ++x)
                bright += qGray(shot.pixel(x, y)) > 160 ? 1 : 0;
        EXPECT_GT(bright, 50) << "row " << row << " shows no name";
    }
}

// Only the rows on screen have cells; scrolling a long list reuses them.
TEST_F(MyTvScreenTest, ALongListReusesItsCells)
{
    // 5000 channels, far more rows than fit on screen.
    QByteArray list = "#EXTM3U\n";
    for (int i = 0; i < 5000; ++i)
        list += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\",Channel " + QByteArray::number(i)
            + "\nhttp://127.0.0.1:1/" + QByteArray::number(i) + "\n";
    ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(list, home() + "/list.m3u"));
    ASSERT_NO_FATAL_FAILURE(openOnPlaylist());
    auto t = table();
    // Forty offsets from the top to 39/40 of the content height, laying out after each one so
    // cells leave the screen and are reused.
    for (int step = 0; step < 40; ++step) {
        t->setContentOffset({0, t->contentSize().height * step / 40});
        window->layoutTreeIfNeeded();
    }
    // Scrolls the last row to the bottom of the table without animation.
    t->scrollToRowAtIndexPath({0, 4999}, UITableViewScrollPosition::bottom, false);
    window->layoutTreeIfNeeded();
    auto last = std::dynamic_pointer_cast<channelCell>(t->cellForRowAtIndexPath({0, 4999}));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->channelLabel.lock()->text(), "Channel 4999");
    // Fewer than 30 cells were ever made for 5000 rows.
    EXPECT_LT(t->createdCellCount(), 30u);
}
