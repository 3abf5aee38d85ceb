// A launch on a full disk costs nothing stored: the preferences (favourites) and the download list
// stay byte for byte, each failed save is said on the console, and the next launch reads them.
#include "AppTestCase.h"
#include "FullDisk.h"

#include "HelperMethods/AppGlobals.h"
#include "app/AppDelegate.h"
#include "components/downloads/DownloadManager.h"
#include "model/Favourites.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/app/UIApplication.h"

#include <QDir>
#include <QFile>

namespace {
const char *kSession = "fulldisk.session";
// A port nothing listens on: the download fails at once, and its task stays in the list.
const char *kDeadURL = "http://127.0.0.1:9/film.mp4";

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::shared_ptr<MovieModel> film(const QString &title)
{
    return std::make_shared<MovieModel>(title, "", "A story.", "7", "", QStringList{"http://a.example/1"}, "Drama",
                                        "2021", "ar", "", "-Nk" + title, "movie", QList<QStringList>{});
}

struct Restored final : DownloadManagerDelegate {
    std::vector<DownloadTaskPtr> tasks;
    void interruptedTasksRestored(const std::vector<DownloadTaskPtr> &restored) override { tasks = restored; }
};

class FullDiskLaunchTest : public AppTestCase {
protected:
    void TearDown() override
    {
        AppDelegate::resetLaunchStateForTesting();
        AppTestCase::TearDown();
    }
    void launch()
    {
        NSUserDefaults::resetStandardUserDefaults();
        resetAppGlobalsForTesting();
        delegate = std::make_shared<AppDelegate>();
        UIApplication::sharedApplication().setDelegate(delegate);
        delegate->didFinishLaunchingWithOptions(UIApplication::sharedApplication(), {});
        advance(0);
    }
    QString journal() const { return AppHome::library() + "/Downloads/" + kSession + ".json"; }
    std::shared_ptr<AppDelegate> delegate;
};
} // namespace

// The child's part: a launch, a star press and a download, everything on a full disk.
TEST_F(FullDiskLaunchTest, ChildLaunchesOnAFullDisk)
{
    if (!isFullDiskChild())
        GTEST_SKIP() << "runs only as the child of ALaunchOnAFullDiskKeepsFavouritesAndDownloads";
    AppHome::setPathForTesting(qEnvironmentVariable("MIRVO_FULL_DISK_HOME"));
    launch();
    MovieList favourites;
    ASSERT_TRUE(Favourites::read(favourites));
    EXPECT_FALSE(Favourites::add(favourites, film("C"))) << "a favourite that could not be stored";
    auto restored = std::make_shared<Restored>();
    auto manager = DownloadManager::make(kSession, restored);
    manager->addDownloadTask("New.mp4", kDeadURL, AppHome::documents() + "/My Downloads");
    EXPECT_TRUE(waitFor([] { return !Console::lines().filter("Cannot save the download list").isEmpty(); }, 20));
    manager.reset();
    advance(0);
    const QStringList lines = Console::lines();
    EXPECT_EQ(lines.filter("Preferences could not be saved to").size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter(": File too large").size() >= 2) << lines.join("\n").toStdString();
}

TEST_F(FullDiskLaunchTest, ALaunchOnAFullDiskKeepsFavouritesAndDownloads)
{
    // Two launches with favourites and a download that failed.
    launch();
    launch();
    MovieList favourites;
    ASSERT_TRUE(Favourites::add(favourites, film("A")));
    ASSERT_TRUE(Favourites::add(favourites, film("B")));
    {
        auto manager = DownloadManager::make(kSession, std::make_shared<Restored>());
        manager->addDownloadTask("Old.mp4", kDeadURL, AppHome::documents() + "/My Downloads");
        ASSERT_TRUE(waitFor([&] { return readFile(journal()).contains("Old.mp4"); }, 20));
    } // waits for its last save
    const QByteArray preferences = readFile(NSUserDefaults::storePath());
    const QByteArray downloads = readFile(journal());
    ASSERT_FALSE(preferences.isEmpty());
    ASSERT_FALSE(downloads.isEmpty());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MIRVO_FULL_DISK_HOME", AppHome::path());
    const FullDiskRun run = runTestOnFullDisk("FullDiskLaunchTest.ChildLaunchesOnAFullDisk", env, 16);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    EXPECT_EQ(readFile(NSUserDefaults::storePath()), preferences);
    EXPECT_EQ(readFile(journal()), downloads);
    EXPECT_EQ(QDir(AppHome::library() + "/Downloads").entryList(QDir::Files), QStringList{QString(kSession) + ".json"})
        << "no temporary file left";

    // The next launch, the disk mended, reads everything.
    Console::clear();
    launch();
    EXPECT_TRUE(Console::lines().contains("This is run no. 3"));
    MovieList shown;
    ASSERT_TRUE(Favourites::read(shown));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->title, "B");
    EXPECT_EQ(shown[1]->title, "A");
    auto restored = std::make_shared<Restored>();
    auto manager = DownloadManager::make(kSession, restored);
    advance(0);
    // The list's task is back (the failed one's partial file may come back beside it).
    QStringList names;
    for (const auto &task : restored->tasks)
        names << task->fileName;
    EXPECT_TRUE(names.contains("Old.mp4")) << names.join(", ").toStdString();
}
