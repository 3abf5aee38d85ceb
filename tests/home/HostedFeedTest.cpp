// The home feed over the hosted protocol: what goes on the wire, a service that is down at launch or
// never answers, and a sign-in refused at launch.
#include "HomeFeedFixture.h"

#include "DrawnTree.h"

#include "browse/HomeViewController.h"
#include "components/database/EmbeddedStore.h"
#include "components/auth/Auth.h"
#include "fixtures/AuthFakeServer.h"
#include "fixtures/FakeHostedDatabase.h"
#include "fixtures/SilentServer.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"

#include <QRegularExpression>
#include <QUrl>


namespace {

// Hands out "tok-7" for every request, later on the main run loop rather than inside the call; the
// tests pair it with fakes that require that token.
class TokenSource final : public DatabaseTokenSource {
public:
    void fetchIDToken(std::function<void(const QString &)> completion) override
    {
        NSRunLoop::dispatchMain([completion] { completion(QStringLiteral("tok-7")); });
    }
};

void configureHosted(const QString &url)
{
    DatabaseSettings settings;
    settings.backend = DatabaseSettings::Backend::hosted;
    // A slash is appended to the service address.
    settings.hostedURL = url + "/";
    Database::configure(settings, std::make_shared<TokenSource>());
}

} // namespace

TEST_F(HomeFeedTest, HostedReadsOnTheWire)
{
    FakeHostedDatabase fake(home() + "/hosted");
    QString error;
    const QJsonObject records = homeRecords(45);
    for (auto it = records.begin(); it != records.end(); ++it)
        ASSERT_TRUE(fake.store().write({"Home", it.key()}, it.value(), &error)) << error.toStdString();
    ASSERT_TRUE(fake.store().write(
        {"Banner"}, QJsonObject{{"apk", true}, {"movies", QJsonObject{{"a", movieRecord("Featured A")}}}}, &error));
    fake.setRequiredToken("tok-7");
    ASSERT_TRUE(fake.start());
    configureHosted(fake.url());

    // Not waiting for the first page, so the "Loading...." HUD can be seen while it is on its way.
    open(false);
    EXPECT_TRUE(drawnTexts(*window).contains("Loading....")) << "up while the first page is on its way";
    // 21 items: the 20 newest home records the read asks for (limitToLast=20) plus the one
    // featured title.
    ASSERT_TRUE(waitFor([&] { return homeScreen->movieArray.size() == 21; }));
    settle();
    EXPECT_FALSE(isDrawn(*window, "hud"));
    ASSERT_EQ(fake.requests().size(), 2);
    // Exactly two reads: Home ordered by "$key" (URL-encoded) with the last 20 entries, then
    // Banner, both carrying the token.
    EXPECT_EQ(fake.requests()[0], "GET /Home.json?orderBy=%22%24key%22&limitToLast=20&auth=tok-7");
    EXPECT_EQ(fake.requests()[1], "GET /Banner.json?auth=tok-7");
    EXPECT_EQ(visibleTitles().mid(0, 3), (QStringList{"Featured A", "Film 44", "Film 43"}))
        << "the service's unordered reply is shown in key order, newest first";

    wheelToEnd();
    // The first page held k0025–k0044. The next read ends at k0025 and takes 20 keys, k0006–k0025,
    // but k0025 is already shown, so 19 are added: 21 + 19 = 40.
    ASSERT_TRUE(waitFor([&] { return homeScreen->movieArray.size() == 40; }));
    ASSERT_EQ(fake.requests().size(), 3);
    EXPECT_EQ(fake.requests()[2],
              "GET /Home.json?orderBy=%22%24key%22&endAt=%22k0025%22&limitToLast=20&auth=tok-7");
    EXPECT_EQ(homeScreen->movieArray[21]->title, "Film 6") << "a further page runs oldest first";
    EXPECT_EQ(homeScreen->movieArray[39]->title, "Film 24");
}

TEST_F(HomeFeedTest, ReadsThatNeverAnswerKeepTheHudOnTheFeedAlone)
{
    // The silent server takes the reads and never answers them.
    SilentServer silent;
    configureHosted(silent.url());
    open(false);
    // These are substring matches, so any query string after the path counts.
    ASSERT_TRUE(waitFor([&] {
        return silent.received.contains("GET /Home.json") && silent.received.contains("GET /Banner.json");
    }));
    // A virtual minute later, the feed is still empty and still waiting.
    advance(60);
    EXPECT_TRUE(homeScreen->movieArray.empty());
    EXPECT_EQ(grid->visibleCells().size(), 0u);
    EXPECT_TRUE(drawnTexts(*window).contains("Loading....")) << "the feed still waits";

    // Tab 5 still opens and shows no HUD while the feed's reads hang.
    tabs->setSelectedIndex(5);
    advance(0.5);
    EXPECT_TRUE(tabs->selectedViewController()->isVisible()) << "the other tabs still work";
    EXPECT_FALSE(isDrawn(*window, "hud")) << "and show no HUD";
}

// Each test builds on a fake holding 25 home records and one featured title, written in SetUp but
// not started, so each test starts it as it needs. TearDown drops the fake before the base case
// tears down.
class HomeRecoveryTest : public HomeFeedTest {
protected:
    void SetUp() override
    {
        HomeFeedTest::SetUp();
        fake = std::make_unique<FakeHostedDatabase>(home() + "/hosted");
        QString error;
        const QJsonObject records = homeRecords(25);
        for (auto it = records.begin(); it != records.end(); ++it)
            ASSERT_TRUE(fake->store().write({"Home", it.key()}, it.value(), &error));
        ASSERT_TRUE(fake->store().write(
            {"Banner"}, QJsonObject{{"apk", true}, {"movies", QJsonObject{{"a", movieRecord("Featured A")}}}}, &error));
    }
    void TearDown() override
    {
        fake.reset();
        HomeFeedTest::TearDown();
    }
    bool runUntil(const std::function<bool()> &cond, double virtualSeconds)
    {
        // Virtual time moves in steps of a quarter second, each step first giving cond a short
        // wait, so 30 virtual seconds make 120 steps. With no time left, the loop does not run and
        // cond is checked once.
        for (double t = 0; t < virtualSeconds; t += 0.25) {
            if (waitFor(cond, 0.1))
                return true;
            advance(0.25);
        }
        return cond();
    }
    bool loadingDrawn() const { return drawnTexts(*window).contains("Loading...."); }
    // Counts the requests whose text contains the node's GET path.
    int requestsFor(const QString &node) const { return int(fake->requests().filter("GET /" + node + ".json").size()); }
    QStringList linesStartingWith(const QString &start) const
    {
        // Anchored at the start only, so a line matches if it begins with the text.
        return Console::lines().filter(QRegularExpression("^" + QRegularExpression::escape(start)));
    }

    std::unique_ptr<FakeHostedDatabase> fake;
};

TEST_F(HomeRecoveryTest, ADatabaseDownAtLaunchIsAskedAgainAndTheHudStaysOnTheFeed)
{
    // Started only to learn an address, then stopped so the first reads find nothing listening.
    ASSERT_TRUE(fake->start());
    const QString url = fake->url();
    const auto port = quint16(QUrl(url).port());
    fake->stop();
    configureHosted(url);
    const double launch = NSRunLoop::mainRunLoop().now();
    open(false);
    EXPECT_TRUE(loadingDrawn());
    ASSERT_TRUE(waitFor([&] {
        return linesStartingWith("Home feed: \"Banner\" could not be read").size() == 1
            && linesStartingWith("Home feed: the first page could not be read").size() == 1;
    }));
    // The first retry of the first page is announced for 2 s later.
    EXPECT_TRUE(linesStartingWith("Home feed: the first page could not be read").front().endsWith("asking again in 2 s"))
        << linesStartingWith("Home feed:").join("\n").toStdString();

    // While the feed waits, no other tab shows its HUD.
    for (int tab : {1, 2, 3, 5}) {
        tabs->setSelectedIndex(tab);
        advance(0.25);
        EXPECT_FALSE(isDrawn(*window, "hud")) << "tab " << tab << ": " << drawnTexts(*window).join(" | ").toStdString();
    }
    tabs->setSelectedIndex(0);
    advance(0.25);
    EXPECT_TRUE(loadingDrawn());

    // Only lets virtual time run until 5 s after launch.
    runUntil([] { return false; }, launch + 5 - NSRunLoop::mainRunLoop().now());
    // Restarted on the same port, so the retries reach it.
    ASSERT_TRUE(fake->start(port)) << "up 5 s after launch";
    ASSERT_TRUE(runUntil([&] { return homeScreen->movieArray.size() == 21; }, 30));
    advance(0.5);
    settle();
    EXPECT_FALSE(isDrawn(*window, "hud"));
    // Of 25 records, the newest 20 are Film 24 down to Film 5, shown after the featured title.
    EXPECT_EQ(visibleTitles().mid(0, 3), (QStringList{"Featured A", "Film 24", "Film 23"}));
    // Asked at launch, after 2 s and after 4 s more (up by then); nothing faster.
    EXPECT_EQ(requestsFor("Home"), 1);
    EXPECT_EQ(requestsFor("Banner"), 1);
    const QStringList failures = linesStartingWith("Home feed: the first page could not be read");
    // Two failures, one at launch and one at the 2 s retry, and the second announces a 4 s wait.
    ASSERT_EQ(failures.size(), 2) << failures.join("\n").toStdString();
    EXPECT_TRUE(failures[1].endsWith("asking again in 4 s"));
    for (int tab : {1, 2, 0}) {
        tabs->setSelectedIndex(tab);
        advance(0.25);
        EXPECT_FALSE(isDrawn(*window, "hud")) << tab;
    }
}

TEST_F(HomeRecoveryTest, ASignInRefusedAtLaunchIsTriedAgainAndARefusedTokenIsRenewed)
{
    AuthFakeServer auth;
    // The server expects "secret", so sign-in is refused until the password is set back.
    auth.password = "changed meanwhile"; // the first attempt is refused
    ASSERT_TRUE(fake->start());
    // The service takes only "id-1", the token the fake sign-in hands out first, as the
    // expectations below show.
    fake->setRequiredToken("id-1");
    AuthSettings authSettings;
    authSettings.hosted = true;
    authSettings.authURL = auth.baseURL();
    authSettings.tokenURL = auth.baseURL();
    authSettings.apiKey = auth.apiKey;
    Auth::auth()->configure(authSettings);
    DatabaseSettings settings;
    settings.backend = DatabaseSettings::Backend::hosted;
    settings.hostedURL = fake->url();
    // The database takes its tokens from Auth.
    Database::configure(settings, Auth::auth());
    Auth::auth()->signInWithEmail(auth.email, "secret");
    open(false);
    ASSERT_TRUE(waitFor([&] { return linesStartingWith("Sign-in failed").size() == 1; }));
    // The refusal is printed once, with the server's reason and a 2 s retry, while the feed keeps
    // its HUD.
    EXPECT_EQ(linesStartingWith("Sign-in failed").front(), "Sign-in failed (INVALID_PASSWORD); trying again in 2 s");
    EXPECT_TRUE(loadingDrawn());
    auth.password = "secret";

    ASSERT_TRUE(runUntil([&] { return homeScreen->movieArray.size() == 21; }, 30));
    // Two sign-ins: the refused one and the retry after the password is back.
    EXPECT_EQ(auth.signIns, 2);
    EXPECT_TRUE(fake->requests().last().endsWith("auth=id-1")) << fake->requests().last().toStdString();
    advance(0.5);
    EXPECT_FALSE(isDrawn(*window, "hud"));

    // The service stops taking the token: the refused read renews it and is sent once more.
    fake->setRequiredToken("id-2");
    wheelToEnd();
    // 26 = 21 + 5: the first page held k0005–k0024, and the next read ends at k0005 and gets
    // k0000–k0005, five of them new.
    ASSERT_TRUE(waitForCount(26));
    EXPECT_EQ(auth.refreshes, 1);
    // The same page read is sent twice, first with the refused id-1, then with the renewed id-2.
    const QStringList page = fake->requests().filter("endAt=%22" + homeKey(5) + "%22");
    ASSERT_EQ(page.size(), 2) << fake->requests().join("\n").toStdString();
    EXPECT_TRUE(page[0].endsWith("auth=id-1"));
    EXPECT_TRUE(page[1].endsWith("auth=id-2"));
}

TEST_F(HomeRecoveryTest, AFailedFurtherPageFreesItsCursorAtOnce)
{
    ASSERT_TRUE(fake->start());
    configureHosted(fake->url());
    open(false);
    ASSERT_TRUE(waitForCount(21));

    // Every read now gets a 503 until the canned reply is cleared.
    fake->setCannedReply(503, R"({"error": "busy"})");
    wheelToEnd();
    ASSERT_TRUE(waitFor([&] { return !linesStartingWith("Home feed: a further page could not be read").isEmpty(); }));
    // The further page was requested exactly once before it failed.
    EXPECT_EQ(consoleLines("requested more").size(), 1) << Console::lines().join("\n").toStdString();

    // Seconds later the trigger row comes into view again: the page is asked for again, and comes.
    fake->clearCannedReply();
    // Two seconds pass before the trigger row comes back into view by scrolling up and down again.
    advance(2);
    wheelToTop();
    wheelToEnd();
    ASSERT_TRUE(waitForCount(26));
    EXPECT_EQ(fake->requests().filter("endAt=%22" + homeKey(5) + "%22").size(), 2)
        << "the failed cursor, asked for again 2 s later";
    // Still one failure line, since the second request succeeded.
    EXPECT_EQ(linesStartingWith("Home feed: a further page could not be read").size(), 1);
}
