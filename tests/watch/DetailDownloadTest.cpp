#include "KeyWindowTestCase.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/MediaServer.h"

#include "HelperMethods/AppGlobals.h"
#include "app/AppDelegate.h"
#include "components/downloads/DownloadManager.h"
#include "components/net/PageLoader.h"
#include "components/spinner/SpinnerButton.h"
#include "components/tabbar/AnimatedTabBarController.h"
#include "platform/foundation/AppHome.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerViewController.h"
#include "platform/ui/lists/UICollectionView.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "watch/DownloadsViewController.h"
#include "watch/HomeDetailViewController.h"

#include "platform/foundation/Console.h"

#include <QDir>
#include <QFile>

namespace {

// The tab bar as the app has it where it matters here: the downloads screen first in the fourth
// tab, the detail screen pushed in the first.
class DetailDownloadTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        AVPlayer::prepareMediaBackend();
        registerAppClasses();
        apkEnabled = true;
        storyboard = UIStoryboard::storyboardWithName("Main");
        downloadsNav = std::dynamic_pointer_cast<UINavigationController>(storyboard->instantiateScene("downloadsNav"));
        downloads = std::dynamic_pointer_cast<DownloadsViewController>(downloadsNav->viewControllers().front());
        homeNav = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
        tabs = std::make_shared<AnimatedTabBarController>();
        tabs->setViewControllers({homeNav, std::make_shared<UIViewController>(), std::make_shared<UIViewController>(),
                                  downloadsNav});
        showRoot(tabs);
        server.route("/media/film.mp4", LoopbackHttpServer::ok(QByteArray(64 * 1024, 'v'), "video/mp4"));
        server.page("/page", "<a href=\"" + server.url("/media/film.mp4").toUtf8() + "\">film</a>");
        // A film that sends its first 32 KB and then nothing: its download keeps running.
        MediaServer::Options stalls;
        stalls.stallAfter = 32 * 1024;
        media.setOptions(stalls);
        server.page("/running", "<a href=\"" + media.url().toUtf8() + "\">film</a>");
        server.route("/hang", LoopbackHttpServer::hanging());
    }
    void TearDown() override
    {
        detail.reset();
        tabs.reset();
        window.reset();
        resetAppGlobalsForTesting();
        KeyWindowTestCase::TearDown();
    }

    void open(const std::shared_ptr<MovieModel> &movie)
    {
        detail = std::dynamic_pointer_cast<HomeDetailViewController>(
            storyboard->instantiateViewControllerWithIdentifier("detail"));
        detail->currentMovie = movie;
        homeNav->pushViewController(detail, false);
        advance(0);
    }

    // Presses a button (picking `episode` in the sheet for a series) and lets its resolution begin.
    void press(const std::weak_ptr<SpinnerButton> &button, int episode = 0)
    {
        button.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        advance(0.5);
        if (episode > 0) {
            std::dynamic_pointer_cast<UIAlertController>(detail->presentedViewController())->tapActionAtIndex(episode - 1);
            advance(0.5); // the sheet goes, then its handler runs
        }
        advance(HomeDetailViewController::kResolveDelay);
    }

    // Presses download (picking `episode` in the sheet for a series) and lets the button come back.
    void download(int episode = 0)
    {
        downloadsNav->tabBarItem()->setBadgeValue(std::nullopt);
        press(detail->transBk, episode);
        waitFor([&] { return server.requested().size() > requests; }, 5);
        requests = server.requested().size();
        waitFor([&] { return !detail->isResolving(); }, 5);
        advance(HomeDetailViewController::kRevertDelay);
        advance(SpinnerButton::kGrowSeconds);
    }

    QString folder() const { return QDir::cleanPath(AppHome::documents()) + "/My Downloads"; }

    // Runs the clock in small steps until cond holds (what it waits on needs both real and
    // virtual time: a page from the server, then the button's revert).
    bool runUntil(const std::function<bool()> &cond, double seconds = 10)
    {
        return waitFor([&] {
            advance(0.05);
            return cond();
        }, seconds);
    }
    std::optional<QString> badge() const { return downloadsNav->tabBarItem()->badgeValue(); }

    LoopbackHttpServer server;
    MediaServer media{QByteArray(256 * 1024, 'm')};
    qsizetype requests = 0;
    std::shared_ptr<UIStoryboard> storyboard;
    std::shared_ptr<DownloadsViewController> downloads;
    std::shared_ptr<UINavigationController> downloadsNav, homeNav;
    std::shared_ptr<AnimatedTabBarController> tabs;
    std::shared_ptr<HomeDetailViewController> detail;
};

std::shared_ptr<MovieModel> title(const QString &name, const QString &model, const QStringList &links,
                                  const QList<QStringList> &episodes = {})
{
    return std::make_shared<MovieModel>(name, "", "", "8", "", links, "", "2020", "ar", "", "-K", model, episodes);
}

} // namespace

TEST_F(DetailDownloadTest, FilmDownloadsIntoMyDownloadsAndMarksTheTab)
{
    const QString name = QString::fromUtf8("../نداء/الحلم");
    open(title(name, "movie", {server.url("/page")}));
    download();
    EXPECT_EQ(downloadsNav->tabBarItem()->badgeValue(), QString("+1"));
    const QString expected = folder() + QString::fromUtf8("/-نداء-الحلم.mp4");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(expected); }, 10)) << "the file, named safely, inside the folder";
    EXPECT_EQ(QFile(expected).size(), 64 * 1024);
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(folder() + "/../نداء")));

    // Again, with the file there: nothing is added, the tab is marked all the same.
    ASSERT_TRUE(waitFor([&] { return downloads->downloadManager()->downloadingArray().empty(); }));
    download();
    EXPECT_TRUE(downloads->downloadManager()->downloadingArray().empty());
    EXPECT_EQ(downloadsNav->tabBarItem()->badgeValue(), QString("+1"));
}

TEST_F(DetailDownloadTest, EpisodesAreNamedByNumberAndCheckedOneByOne)
{
    QDir().mkpath(folder());
    QFile existing(folder() + "/Wild - Episode 1.mp4");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    open(title("Wild", "series", {}, {{server.url("/page")}, {server.url("/page")}}));
    download(1);
    EXPECT_TRUE(downloads->downloadManager()->downloadingArray().empty()) << "episode 1 is already there";
    EXPECT_EQ(downloadsNav->tabBarItem()->badgeValue(), QString("+1"));
    download(2);
    EXPECT_TRUE(waitFor([&] { return QFile(folder() + "/Wild - Episode 2.mp4").size() == 64 * 1024; }, 10));
}

// A title of 120 Arabic letters (240 bytes) downloads under a name cut with room for the partial
// file's suffix.
TEST_F(DetailDownloadTest, ALongTitleDownloads)
{
    const QString name = QString::fromUtf8("ب").repeated(120);
    open(title(name, "movie", {server.url("/page")}));
    download();
    ASSERT_TRUE(waitFor([&] { return downloads->downloadManager()->downloadingArray().empty(); }, 10));
    const QStringList files = QDir(folder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    EXPECT_TRUE(files[0].startsWith(name.left(100)));
    EXPECT_TRUE(files[0].endsWith(".mp4"));
    EXPECT_EQ(QFile(folder() + "/" + files[0]).size(), 64 * 1024);
}

// Watch pressed while a download of the same title is still resolving: the player comes up over
// the screen, and the download still starts once its link is found.
TEST_F(DetailDownloadTest, WatchingWhileADownloadResolvesStillDownloads)
{
    server.page("/watch", "<a href=\"" + server.url("/media/ep2.mp4").toUtf8() + "\">watch</a>");
    // Episode 1's first page never answers: its resolution goes on to the second after the
    // page's timeout.
    open(title("Wild", "series", {}, {{server.url("/hang"), server.url("/page")}, {server.url("/watch")}}));
    press(detail->transBk, 1);
    ASSERT_TRUE(waitFor([&] { return server.requested().contains("/hang"); }));
    press(detail->transBt, 2);
    ASSERT_TRUE(runUntil([&] {
        return std::dynamic_pointer_cast<AVPlayerViewController>(detail->presentedViewController()) != nullptr;
    })) << "the player is up";
    EXPECT_TRUE(downloads->downloadManager()->downloadingArray().empty());

    advance(PageLoader::Limits{}.timeoutSeconds);
    ASSERT_TRUE(runUntil([&] { return QFile(folder() + "/Wild - Episode 1.mp4").size() == 64 * 1024; }))
        << server.requested().join(", ").toStdString();
    EXPECT_TRUE(Console::lines().contains("Download started"));
    EXPECT_EQ(badge(), QString("+1"));
}

// A download pressed just before the user goes back still starts, through the tab bar the screen
// was shown in.
TEST_F(DetailDownloadTest, LeavingTheScreenDoesNotLoseThePressedDownload)
{
    open(title("Harbor", "movie", {server.url("/page")}));
    detail->transBk.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    homeNav->popViewControllerAnimated(false);
    detail.reset();
    ASSERT_TRUE(runUntil([&] { return QFile(folder() + "/Harbor.mp4").size() == 64 * 1024; }));
    EXPECT_EQ(badge(), QString("+1"));
}

// Download pressed again while the same title is downloading: no second task and no second
// partial file, the answer a file already there gets (the tab is marked all the same).
TEST_F(DetailDownloadTest, PressingAgainWhileItDownloadsAddsNothing)
{
    open(title("Harbor", "movie", {server.url("/running")}));
    download();
    auto manager = downloads->downloadManager();
    ASSERT_EQ(manager->downloadingArray().size(), 1u);
    ASSERT_TRUE(runUntil([&] { return manager->downloadingArray()[0]->receivedBytes == 32 * 1024; }));
    download();
    EXPECT_EQ(manager->downloadingArray().size(), 1u);
    EXPECT_EQ(badge(), QString("+1"));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 1) << QDir(folder()).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(Console::lines().count("Download started"), 1);
}

// A download that starts while the downloads tab is on screen shows there at once, with its
// progress, and leaves no "+1" on the tab being viewed.
TEST_F(DetailDownloadTest, ADownloadStartedWhileTheDownloadsTabShowsAppearsThere)
{
    open(title("Harbor", "movie", {server.url("/running")}));
    detail->transBk.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    tabs->setSelectedIndex(3);
    advance(0.5);
    ASSERT_TRUE(downloads->isOnScreen());
    auto grid = downloads->myCollectionView.lock();
    ASSERT_EQ(grid->numberOfItemsInSection(0), 0);
    EXPECT_FALSE(downloads->noResults.lock()->isHidden());

    ASSERT_TRUE(runUntil([&] { return !downloads->downloadManager()->downloadingArray().empty(); }));
    ASSERT_TRUE(runUntil([&] { return downloads->downloadManager()->downloadingArray()[0]->receivedBytes == 32 * 1024; }));
    advance(0.5);
    grid->layoutIfNeeded();
    ASSERT_EQ(grid->numberOfItemsInSection(0), 1);
    auto cell = std::dynamic_pointer_cast<downloadingCell>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)));
    ASSERT_TRUE(cell) << "the row is on screen";
    EXPECT_EQ(cell->lblTitle->text(), "  Harbor.mp4");
    EXPECT_TRUE(cell->lblDetails->text().contains("Downloaded: 32.00 KB")) << cell->lblDetails->text().toStdString();
    EXPECT_TRUE(downloads->noResults.lock()->isHidden());
    EXPECT_FALSE(badge()) << "no mark on the tab being viewed";
}
