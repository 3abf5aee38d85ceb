/*
 * Tests the title detail screen as the lists show it: a screen from the "Main" storyboard, pushed
 * onto a navigation controller that is the window's root. A loopback HTTP server serves pages
 * whose link is the stream, so the watch and download buttons resolve real requests. Tests move
 * virtual time with advance() and wait on real time with waitFor(), and check the labels, the star
 * and its stored favourites, the banner switches, the press, resolve, revert and grow sequence of
 * the buttons, the episode sheets, and when the player comes up. Globals (apkEnabled, user
 * defaults, Console lines) are shared state, set in SetUp and reset in TearDown.
 */
#include "KeyWindowTestCase.h"
#include "fixtures/LoopbackHttpServer.h"

#include "HelperMethods/AppGlobals.h"
#include "app/AppDelegate.h"
#include "components/ads/MobileAds.h"
#include "components/backend/BackendConfiguration.h"
#include "components/hud/HUD.h"
#include "components/hud/HUDView.h"
#include "components/rating/StarRatingView.h"
#include "components/spinner/SpinnerButton.h"
#include "components/trailer/TrailerView.h"
#include "model/Favourites.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerItem.h"
#include "platform/media/AVPlayerViewController.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controllers/UIBarButtonItem.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "watch/HomeDetailViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A minimal page whose only link is `stream`. Served at some path, it makes that link what
// resolution finds, or finds nothing when the link is not media, as with the poster image below.
QByteArray streamPage(const QString &stream)
{
    return "<html><body><a href=\"" + stream.toUtf8() + "\">watch</a></body></html>";
}

// A "movie" model with no episodes. Only the title, links and rate vary between tests; the genre,
// year and description are what ShowsTheTitle checks.
std::shared_ptr<MovieModel> film(const QString &title, const QStringList &links, const QString &rate = "7.5")
{
    return std::make_shared<MovieModel>(title, "not a url", "A story.", rate, "Y5JgKJBo5d9", links, QString::fromUtf8("اكشن"),
                                        "2021", "ar", "HD", "-Nk1", "movie", QList<QStringList>{});
}

// Each test gets its own server. open() may run several times in one test, and each run replaces
// both the screen and its navigation stack.
class DetailScreenTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        AVPlayer::prepareMediaBackend();
        registerAppClasses();
        // With this switch off, both buttons are hidden (see BannerAndButtonsFollowTheSwitches),
        // so it is on unless a test turns it off.
        apkEnabled = true;
    }
    void TearDown() override
    {
        // A player left on screen may still be playing, so it is paused before the screen that
        // holds it is released.
        if (detail && detail->player)
            detail->player->pause();
        detail.reset();
        nav.reset();
        window.reset();
        // The screen, its stack and the window go first, so nothing still shown reads the globals
        // while they are reset.
        resetAppGlobalsForTesting();
        KeyWindowTestCase::TearDown();
    }

    // The detail screen pushed over a list, as the lists' segue shows it.
    void open(const std::shared_ptr<MovieModel> &movie)
    {
        auto storyboard = UIStoryboard::storyboardWithName("Main");
        ASSERT_TRUE(storyboard);
        detail = std::dynamic_pointer_cast<HomeDetailViewController>(
            storyboard->instantiateViewControllerWithIdentifier("detail"));
        ASSERT_TRUE(detail);
        detail->currentMovie = movie;
        // A new stack on each call, so a second open() starts with nothing pushed or presented.
        nav = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
        showRoot(nav);
        // Cleared just before the push, so Console lines hold only what this screen logs as it
        // loads; ShowsTheTitle reads the first four.
        Console::clear();
        nav->pushViewController(detail, false);
        // A zero-length step lets the push and the screen's loading run before the test looks.
        advance(0);
    }

    void press(const std::weak_ptr<SpinnerButton> &button)
    {
        // Only sends the action and does not move the clock, so each test sets its own timing
        // after the press.
        button.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }

    std::shared_ptr<AVPlayerViewController> shownPlayer() const
    {
        // Null both when nothing is presented and when the screen in front is not the player, such
        // as an episode sheet.
        return std::dynamic_pointer_cast<AVPlayerViewController>(detail->presentedViewController());
    }

    LoopbackHttpServer server;
    std::shared_ptr<HomeDetailViewController> detail;
    std::shared_ptr<UINavigationController> nav;
};

} // namespace

TEST_F(DetailScreenTest, ShowsTheTitle)
{
    struct Case {
        QString rate;
        QString rateText;
        // Fill of the third and fourth stars (indices 2 and 3). Out of five stars, "7.5" is 3.75
        // stars: three full and the fourth at 0.75. An empty or non-numeric rate fills nothing,
        // but the label still gets "/10".
        double thirdStar, fourthStar;
    } cases[] = {{"8", "8/10", 1, 1}, {"7.5", "7.5/10", 1, 0.75}, {"", "/10", 0, 0}, {"good", "good/10", 0, 0}};
    // Each case opens a fresh screen, so the checks after the loop see the last one, the "good"
    // case.
    for (const auto &c : cases) {
        auto movie = film(QString::fromUtf8("نداء الحلم"), {"http://a.example/1", "http://a.example/2"}, c.rate);
        open(movie);
        EXPECT_EQ(detail->movieRate.lock()->text(), c.rateText);
        EXPECT_DOUBLE_EQ(detail->movieRating.lock()->fillOfStar(2), c.thirdStar) << c.rate.toStdString();
        EXPECT_DOUBLE_EQ(detail->movieRating.lock()->fillOfStar(3), c.fourthStar) << c.rate.toStdString();
    }
    EXPECT_EQ(detail->movieTitle.lock()->text(), QString::fromUtf8("نداء الحلم"));
    EXPECT_EQ(detail->moveType.lock()->text(), QString::fromUtf8("اكشن"));
    EXPECT_EQ(detail->movieYear.lock()->text(), "2021");
    EXPECT_EQ(detail->movieDesc.lock()->text(), "A story.");
    EXPECT_TRUE(detail->ytPlayer.lock()->hasVideo());
    const QStringList lines = Console::lines();
    ASSERT_GE(lines.size(), 4);
    // The screen logs the model, the id field, the links as a list and the episodes, here none.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"movie", "-Nk1", R"(["http://a.example/1", "http://a.example/2"])", "[]"}));
    EXPECT_FALSE(detail->transBt.lock()->isHidden());
    EXPECT_EQ(detail->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
}

TEST_F(DetailScreenTest, BannerAndButtonsFollowTheSwitches)
{
    // Both switches off: the two buttons are hidden and the banner gets no unit ID. With both back
    // on, the unit ID comes from the backend configuration.
    apkEnabled = false;
    NSUserDefaults::standardUserDefaults().setObject(QString("off"), "ads");
    open(film("A", {}));
    EXPECT_TRUE(detail->transBt.lock()->isHidden());
    EXPECT_TRUE(detail->transBk.lock()->isHidden());
    EXPECT_TRUE(detail->bannerView.lock()->adUnitID.isEmpty()) << "no banner request";
    apkEnabled = true;
    NSUserDefaults::standardUserDefaults().setObject(QString("on"), "ads");
    open(film("A", {}));
    EXPECT_FALSE(detail->transBk.lock()->isHidden());
    EXPECT_EQ(detail->bannerView.lock()->adUnitID, BackendConfiguration::shared().value("detailBannerUnitId"));
}

TEST_F(DetailScreenTest, StarTogglesTheFavourite)
{
    auto movie = film("Harbor", {});
    open(movie);
    auto star = detail->favIcon.lock();
    // The star is checked by comparing pixels against the named images, not by comparing image
    // objects.
    const QImage empty = UIImage::imageNamed("starempty")->qImage();
    const QImage full = UIImage::imageNamed("starfull")->qImage();
    EXPECT_EQ(star->image()->qImage(), empty);
    star->sendAction();
    EXPECT_EQ(Console::lines().last(), "favorite");
    EXPECT_EQ(star->image()->qImage(), full);
    ASSERT_TRUE(Favourites::stored());
    ASSERT_EQ(Favourites::stored()->size(), 1u);
    EXPECT_EQ(Favourites::stored()->front()->title, "Harbor");
    // A fresh screen of the same title shows it starred, so the star follows the stored favourites
    // and not state kept by one screen.
    open(film("Harbor", {}));
    EXPECT_EQ(detail->favIcon.lock()->image()->qImage(), full) << "a new screen of the title shows it starred";
    detail->favIcon.lock()->sendAction();
    EXPECT_EQ(Console::lines().last(), "unfavorite");
    EXPECT_EQ(detail->favIcon.lock()->image()->qImage(), empty);
    EXPECT_TRUE(Favourites::stored()->empty());
}

// The preferences folder cannot be written: a star press says it failed and the star keeps showing
// what is stored, both ways, and a press once the folder is back works.
TEST_F(DetailScreenTest, AStarPressThatCannotBeSavedShowsTheFailureAndKeepsTheStar)
{
    // The folder that holds the preferences file; the test breaks it and mends it around the star
    // presses.
    const QString folder = QFileInfo(NSUserDefaults::storePath()).absolutePath();
    // A file where the folder belongs (permissions would not stop a test run as root); the
    // folder and what it holds come back when mended.
    const auto breakPreferences = [&] {
        ASSERT_TRUE(QDir().mkpath(folder));
        // The folder is moved aside with its contents and a plain file takes its path, so saves
        // fail until the folder is mended.
        ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    };
    const auto mendPreferences = [&] {
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(folder + ".aside", folder));
    };
    // The navigation bar as drawn (the star is its right-hand button).
    const auto bar = [&] { return UIRenderer::renderWindow(window, 1).copy(0, 0, 375, 64); };
    // The text of the box the HUD draws, empty when none is on screen.
    const auto hudText = [&] {
        // Looks for a HUD box that is still visible (alpha above zero) among the window's subviews
        // and returns its text.
        for (const auto &v : window->subviews())
            if (auto box = std::dynamic_pointer_cast<HUDView>(v); box && box->alpha() > 0)
                return box->text();
        return QString();
    };
    // The failure text the HUD is expected to show when a save fails.
    const QString notSaved = QString::fromUtf8("تعذر حفظ المفضلة");

    open(film("Harbor", {}));
    // The whole bar, drawn with the star empty, is the baseline: later renders show what the user
    // would see, not just the star's image.
    const QImage starEmpty = bar();
    breakPreferences();
    detail->favIcon.lock()->sendAction();
    advance(0.5);
    // The press is logged even though its save fails.
    EXPECT_TRUE(Console::lines().contains("favorite"));
    EXPECT_EQ(bar(), starEmpty) << "the star stays empty";
    EXPECT_EQ(hudText(), notSaved);
    EXPECT_FALSE(Favourites::stored());
    // Waits out the error's display time and its fade, so hudText() then finds no box.
    advance(ProgressHUD::errorDisplaySeconds + ProgressHUD::fadeSeconds);
    EXPECT_EQ(hudText(), QString()) << "the message goes by itself";

    mendPreferences();
    detail->favIcon.lock()->sendAction();
    advance(0.5);
    const QImage starFull = bar();
    EXPECT_NE(starFull, starEmpty);
    EXPECT_EQ(hudText(), QString()) << "the success mark carries no text";
    ASSERT_TRUE(Favourites::stored());
    EXPECT_EQ(Favourites::stored()->size(), 1u);
    // The success mark is allowed to go, so the next hudText() sees only the next message.
    advance(ProgressHUD::successDisplaySeconds + ProgressHUD::fadeSeconds);

    breakPreferences();
    detail->favIcon.lock()->sendAction();
    advance(0.5);
    EXPECT_TRUE(Console::lines().contains("unfavorite"));
    EXPECT_EQ(bar(), starFull) << "the star stays full: the title is still a favourite";
    EXPECT_EQ(hudText(), notSaved);
    mendPreferences();
    // The defaults are read again from the mended folder. The title still being stored shows that
    // the failed removal never reached the store.
    NSUserDefaults::resetStandardUserDefaults();
    ASSERT_TRUE(Favourites::stored());
    EXPECT_EQ(Favourites::stored()->front()->title, "Harbor");
    detail->favIcon.lock()->sendAction();
    advance(0.5);
    EXPECT_EQ(bar(), starEmpty) << "and it can be turned off";
    EXPECT_TRUE(Favourites::stored()->empty());
}

TEST_F(DetailScreenTest, WatchPlaysTheStreamOnceTheButtonIsBack)
{
    const QString stream = server.url("/media/film.mp4");
    server.page("/page", streamPage(stream));
    open(film("Film", {server.url("/page")}));
    press(detail->transBt);
    EXPECT_TRUE(detail->transBt.lock()->isSpinning());
    // The button spins at once, but nothing is requested until kResolveDelay has passed.
    EXPECT_TRUE(server.requested().isEmpty()) << "resolution waits half a second";
    advance(HomeDetailViewController::kResolveDelay);
    ASSERT_TRUE(waitFor([&] { return server.requested().contains("/page"); }));
    ASSERT_TRUE(waitFor([&] { return !detail->isResolving(); }));
    // Resolution is done but the button is still spinning. The player waits for the revert delay
    // and then the button's grow animation.
    EXPECT_FALSE(shownPlayer()) << "never under a spinning button";
    advance(HomeDetailViewController::kRevertDelay);
    EXPECT_FALSE(shownPlayer());
    advance(SpinnerButton::kGrowSeconds);
    ASSERT_TRUE(shownPlayer());
    EXPECT_FALSE(detail->transBt.lock()->isSpinning());
    EXPECT_EQ(shownPlayer()->player(), detail->player);
    EXPECT_EQ(detail->player->currentItem()->URL(), QUrl(stream));
    // Playing is logged as "Cast Video".
    EXPECT_TRUE(Console::lines().contains("Cast Video"));
}

TEST_F(DetailScreenTest, WithoutAStreamTheButtonSpinsForSevenSeconds)
{
    // The only link is an image, so resolution ends with no stream.
    server.page("/page", streamPage("http://cdn.example/poster.jpg"));
    open(film("Film", {server.url("/page")}));
    press(detail->transBt);
    advance(HomeDetailViewController::kResolveDelay);
    ASSERT_TRUE(waitFor([&] { return server.requested().contains("/page"); }));
    ASSERT_TRUE(waitFor([&] { return !detail->isResolving(); }));
    // kForcedStopDelay is counted from the press, and kResolveDelay has already passed. Stopping
    // 0.1 s short of it, the button must still spin.
    advance(HomeDetailViewController::kForcedStopDelay - HomeDetailViewController::kResolveDelay - 0.1);
    EXPECT_TRUE(detail->transBt.lock()->isSpinning());
    // After the forced stop, the usual revert and grow bring the button back, and no player is
    // shown.
    advance(0.1 + HomeDetailViewController::kRevertDelay + SpinnerButton::kGrowSeconds);
    EXPECT_FALSE(detail->transBt.lock()->isSpinning());
    EXPECT_FALSE(detail->presentedViewController());
}

TEST_F(DetailScreenTest, SeriesShowsItsEpisodeSheet)
{
    server.page("/ep2", streamPage(server.url("/media/ep2.mp4")));
    auto series = film("Wild", {});
    series->model = "series";
    series->epis = {{server.url("/ep1")}, {server.url("/ep2")}, {server.url("/ep3")}};
    open(series);
    press(detail->transBt);
    advance(1);
    auto sheet = std::dynamic_pointer_cast<UIAlertController>(detail->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Wild");
    EXPECT_EQ(sheet->message(), "Episodes");
    QStringList titles;
    for (const auto &action : sheet->actions())
        titles << action->title();
    // One action per episode, numbered from 1, then Cancel last.
    EXPECT_EQ(titles, (QStringList{"Episode 1", "Episode 2", "Episode 3", "Cancel"}));
    EXPECT_EQ(sheet->actions().back()->style(), UIAlertActionStyleCancel);
    EXPECT_FALSE(detail->transBt.lock()->isSpinning()) << "nothing spins before a pick";
    // Index 1 is "Episode 2", so only that episode's page may be requested.
    sheet->tapActionAtIndex(1);
    advance(1);
    EXPECT_TRUE(detail->transBt.lock()->isSpinning());
    ASSERT_TRUE(waitFor([&] { return server.requested().contains("/ep2"); }));
    ASSERT_TRUE(waitFor([&] { return !detail->isResolving(); }));
    advance(1.5);
    ASSERT_TRUE(shownPlayer());
    EXPECT_EQ(detail->player->currentItem()->URL(), QUrl(server.url("/media/ep2.mp4")));
    EXPECT_EQ(server.requested(), QStringList{"/ep2"}) << "an episode's links only";

    // With no episodes, the download button's sheet holds only Cancel.
    series->epis.clear();
    open(series);
    press(detail->transBk);
    advance(1);
    sheet = std::dynamic_pointer_cast<UIAlertController>(detail->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->actions().size(), 1u);
    EXPECT_EQ(sheet->actions().front()->title(), "Cancel");
}

TEST_F(DetailScreenTest, LeavingTheScreenStopsTheResolution)
{
    server.route("/hang", LoopbackHttpServer::hanging());
    server.page("/good", streamPage("http://cdn.example/good.mp4"));
    open(film("Film", {server.url("/hang"), server.url("/good")}));
    // Fixed order, so the hanging page is the one in flight when the screen goes.
    detail->currentMovie->lnks = {server.url("/hang"), server.url("/good")}; // undo the shuffle
    press(detail->transBt);
    advance(HomeDetailViewController::kResolveDelay);
    ASSERT_TRUE(waitFor([&] { return server.requested().contains("/hang"); }));
    // The pop happens while the first page has still not answered.
    nav->popViewControllerAnimated(false);
    advance(30);
    // Well past the hanging page's deadline: the resolution has ended without going on to the next page.
    EXPECT_FALSE(detail->isResolving());
    EXPECT_EQ(server.requested(), QStringList{"/hang"});
    EXPECT_FALSE(detail->presentedViewController());
}

// A stream found while another screen is in front of the detail screen (the download button's
// episode sheet, or a full-screen one such as an ad): the player waits and comes up once that
// screen has gone, since the user is still on the title. Leaving the title drops it (above).
TEST_F(DetailScreenTest, AStreamFoundBehindAnotherScreenPlaysOnceItHasGone)
{
    server.page("/ep1", streamPage(server.url("/media/ep1.mp4")));
    auto series = film("Wild", {});
    series->model = "series";
    series->epis = {{server.url("/ep1")}};
    // cover() puts a screen in front after the watch pick is made; uncover() takes it away. With
    // one episode, index 1 in the download sheet is Cancel.
    struct Case {
        const char *name;
        std::function<void()> cover, uncover;
    } cases[] = {
        {"the episode sheet",
         [&] { press(detail->transBk); },
         [&] { std::dynamic_pointer_cast<UIAlertController>(detail->presentedViewController())->tapActionAtIndex(1); }},
        {"a full-screen screen",
         [&] { nav->presentViewController(std::make_shared<UIViewController>(), false); },
         [&] { nav->dismissViewControllerAnimated(false); }},
    };
    for (const auto &c : cases) {
        open(series);
        // The server lives across both cases, so each case counts only the /ep1 requests made
        // after this point.
        const auto asked = server.requested().count("/ep1");
        press(detail->transBt);
        advance(0.5);
        // Index 0 is "Episode 1" in the watch button's sheet.
        std::dynamic_pointer_cast<UIAlertController>(detail->presentedViewController())->tapActionAtIndex(0);
        advance(0.5); // the sheet goes, then the pick's timer is set
        c.cover();
        advance(1);
        ASSERT_TRUE(detail->presentedViewController()) << c.name;
        ASSERT_TRUE(waitFor([&] { return server.requested().count("/ep1") > asked; })) << c.name;
        ASSERT_TRUE(waitFor([&] { return !detail->isResolving(); })) << c.name;
        // Well past the revert and grow, the stream is found but held back while the other screen
        // stays in front.
        advance(HomeDetailViewController::kRevertDelay + SpinnerButton::kGrowSeconds + 5);
        EXPECT_FALSE(shownPlayer()) << c.name << ": not over the screen in front";
        EXPECT_TRUE(detail->hasWaitingStream()) << c.name;
        c.uncover();
        advance(1);
        ASSERT_TRUE(shownPlayer()) << c.name << ": up once the screen in front has gone";
        EXPECT_EQ(detail->player->currentItem()->URL(), QUrl(server.url("/media/ep1.mp4"))) << c.name;
        // The player is closed and the clock run on, so the next case opens with nothing
        // presented.
        detail->player->pause();
        detail->dismissViewControllerAnimated(false);
        advance(0.5);
    }
}

// Watch pressed twice: one player comes up, and closing it brings up no second one.
TEST_F(DetailScreenTest, TwoPressesBringUpOnePlayer)
{
    const QString stream = server.url("/media/film.mp4");
    server.page("/page", streamPage(stream));
    open(film("Film", {server.url("/page")}));
    press(detail->transBt);
    // The second press comes while the first is still spinning, before either has started
    // resolving.
    advance(0.1);
    press(detail->transBt);
    advance(HomeDetailViewController::kResolveDelay);
    // Both presses resolve, since the page is requested twice.
    ASSERT_TRUE(waitFor([&] { return server.requested().count("/page") == 2 && !detail->isResolving(); }));
    advance(HomeDetailViewController::kRevertDelay + SpinnerButton::kGrowSeconds + 1);
    ASSERT_TRUE(shownPlayer());
    detail->player->pause();
    detail->dismissViewControllerAnimated(false);
    advance(2);
    EXPECT_FALSE(detail->presentedViewController());
    // Closing the one player leaves no second stream waiting to come up.
    EXPECT_FALSE(detail->hasWaitingStream());
}
