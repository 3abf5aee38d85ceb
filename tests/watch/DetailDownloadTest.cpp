#include "KeyWindowTestCase.h"
#include "PageServer.h"

#include "HelperMethods/AppGlobals.h"
#include "app/AppDelegate.h"
#include "components/downloads/DownloadManager.h"
#include "components/spinner/SpinnerButton.h"
#include "components/tabbar/AnimatedTabBarController.h"
#include "platform/foundation/AppHome.h"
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
        registerAppClasses();
        apkEnabled = true;
        storyboard = UIStoryboard::storyboardWithName("Main");
        downloads = std::make_shared<DownloadsViewController>();
        downloadsNav = UINavigationController::withRootViewController(downloads);
        homeNav = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
        tabs = std::make_shared<AnimatedTabBarController>();
        tabs->setViewControllers({homeNav, std::make_shared<UIViewController>(), std::make_shared<UIViewController>(),
                                  downloadsNav});
        showRoot(tabs);
        server.route("/media/film.mp4", PageServer::ok(QByteArray(64 * 1024, 'v'), "video/mp4"));
        server.page("/page", "<a href=\"" + server.url("/media/film.mp4").toUtf8() + "\">film</a>");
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

    // Presses download (picking `episode` in the sheet for a series) and lets the button come back.
    void download(int episode = 0)
    {
        downloadsNav->tabBarItem()->setBadgeValue(std::nullopt);
        detail->transBk.lock()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        advance(0.5);
        if (episode > 0) {
            std::dynamic_pointer_cast<UIAlertController>(detail->presentedViewController())->tapActionAtIndex(episode - 1);
            advance(0.5); // the sheet goes, then its handler runs
        }
        advance(HomeDetailViewController::kResolveDelay);
        waitFor([&] { return server.requested().count("/page") > requests; }, 5);
        requests = server.requested().count("/page");
        waitFor([&] { return !detail->isResolving(); }, 5);
        advance(HomeDetailViewController::kRevertDelay);
        advance(SpinnerButton::kGrowSeconds);
    }

    QString folder() const { return QDir::cleanPath(AppHome::documents()) + "/My Downloads"; }

    PageServer server;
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
