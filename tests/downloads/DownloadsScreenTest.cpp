/*
 * Drives the downloads screen through its UI. Each test first sets up state under the test home:
 * favourites, files in "Documents/My Downloads", and MediaServer instances that either stall or
 * serve in full. show() then loads the storyboard scene as tab 3 of a tab bar in a key window. The
 * tests tap cells, pick alert-sheet buttons by title and advance time so transitions and delayed
 * work run. show() must come before any helper that uses screen, grid or window. Tasks added
 * straight to the manager appear as rows only after the screen appears again, through a tab switch
 * or viewWillAppear.
 */
#include "DownloadTestSupport.h"
#include "KeyWindowTestCase.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/HelperMethods.h"
#include "app/AppDelegate.h"
#include "model/Favourites.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/UNUserNotificationCenter.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerItem.h"
#include "platform/media/AVPlayerViewController.h"
#include "platform/ui/UIKit.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "views/MovieCell.h"
#include "watch/DownloadsViewController.h"
#include "watch/HomeDetailViewController.h"
#include "platform/foundation/NotificationCenter.h"

#include <QDir>

namespace {
class DownloadsScreenTest : public KeyWindowTestCase {
protected:
    // Notifications are reset for each test so delivered notifications hold only this test's. The
    // folder exists before show(), so the screen has a path to list and log.
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        UNUserNotificationCenter::resetForTesting();
        registerAppClasses();
        folder = home() + "/Documents/My Downloads";
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        tabs.reset();
        window.reset();
        KeyWindowTestCase::TearDown();
    }

    // The downloads navigation controller at tab index 3, as in the app, shown.
    void show()
    {
        auto storyboard = UIStoryboard::storyboardWithName("Main");
        auto nav = std::dynamic_pointer_cast<UINavigationController>(storyboard->instantiateScene("downloadsNav"));
        // An ASSERT in a void helper returns only from the helper, so the calling test continues
        // with a null member.
        ASSERT_TRUE(nav);
        screen = std::dynamic_pointer_cast<DownloadsViewController>(nav->viewControllers().front());
        ASSERT_TRUE(screen);
        tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({std::make_shared<UIViewController>(), std::make_shared<UIViewController>(),
                                  std::make_shared<UIViewController>(), nav});
        window = std::make_shared<UIWindow>();
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        // The badge is set before the tab is selected so RowsComeInTheirOrder can check that
        // arriving on the screen clears it.
        nav->tabBarItem()->setBadgeValue(QString("+1"));
        tabs->setSelectedIndex(3);
        // Selecting the tab makes the screen appear; half a second lets that transition and its
        // reload finish.
        advance(0.5);
        // The outlet is held weakly, hence lock(); a null result means the storyboard did not
        // connect it.
        grid = screen->myCollectionView.lock();
        ASSERT_TRUE(grid);
        grid->layoutIfNeeded();
    }
    // Favourites are added in list order and the screen shows newest first, so {"Oldest",
    // "Middle", "Newest"} appears as Newest, Middle, Oldest.
    void addFavourites(const QStringList &titles)
    {
        MovieList list;
        for (const QString &t : titles) {
            auto m = std::make_shared<MovieModel>();
            m->title = t;
            m->rate = "8.0";
            Favourites::add(list, m);
        }
    }
    // The default content is the four bytes "film"; the file is closed when f goes out of scope.
    void writeFile(const QString &name, const QByteArray &data = "film")
    {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    long rows()
    {
        // Layout first so the count reflects any reload triggered since the last advance.
        grid->layoutIfNeeded();
        return grid->numberOfItemsInSection(0);
    }
    std::shared_ptr<UICollectionViewCell> cell(long row)
    {
        grid->layoutIfNeeded();
        // Wholly on screen, so that a tap at its middle lands on it.
        grid->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(row, 0), UICollectionViewScrollPosition::top, false);
        grid->layoutIfNeeded();
        // Null when the row is not a visible cell; scrolling it to the top first makes the lookup
        // work for rows below the fold.
        return grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(row, 0));
    }
    void tapRow(long row)
    {
        auto c = cell(row);
        ASSERT_TRUE(c) << "row " << row;
        window->tapView(c);
        advance(0.5);
    }
    std::shared_ptr<UIAlertController> sheet() const
    {
        // Null when nothing is presented or when the presented controller is not an alert, such as
        // the player.
        return std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    }
    QStringList sheetButtons() const
    {
        QStringList titles;
        if (auto s = sheet())
            for (const auto &a : s->actions())
                titles << a->title();
        return titles;
    }
    void choose(const QString &title)
    {
        auto s = sheet();
        ASSERT_TRUE(s);
        // Buttons are matched by exact title, and the first match is tapped; a missing title fails
        // the test.
        for (size_t i = 0; i < s->actions().size(); ++i)
            if (s->actions()[i]->title() == title) {
                window->tapView(s->buttonForActionAtIndex(i));
                advance(1.0); // the sheet leaves, then what its button presents arrives
                return;
            }
        FAIL() << "no button " << title.toStdString();
    }
    QString details(long row)
    {
        auto c = std::dynamic_pointer_cast<downloadingCell>(cell(row));
        // Returns "no cell" rather than crashing, so a failure message still shows what was found
        // at that row.
        return c && c->lblDetails ? c->lblDetails->text() : QString("no cell");
    }
    // A download that stays running: the server sends its headers and then nothing.
    void addStalledDownload(MediaServer &server, const QString &name)
    {
        // With stallAfter 0 the task never completes on its own, so its row and sheet stay in
        // place while the test works on them.
        MediaServer::Options o;
        o.stallAfter = 0;
        server.setOptions(o);
        // The task goes to the manager directly, not through the UI, so the grid lists it only at
        // the next appearance.
        screen->downloadManager()->addDownloadTask(name, server.url(), folder);
    }

    QString folder;
    std::shared_ptr<UITabBarController> tabs;
    std::shared_ptr<DownloadsViewController> screen;
    std::shared_ptr<UICollectionView> grid;
};
} // namespace

// Favourites (two to a line, newest first), then the folder's files (without ".DS_Store" and
// partial files), then the running downloads.
TEST_F(DownloadsScreenTest, RowsComeInTheirOrder)
{
    addFavourites({"Oldest", "Middle", "Newest"});
    writeFile("A Film.mp4", QByteArray(2048, 'x'));
    writeFile("B Film.mp4");
    // Both excluded kinds are written so the count below proves they are skipped.
    writeFile(".DS_Store");
    writeFile("C Film.mp4.9.mirvodownload");
    // Serves 1000 bytes but stalls once addStalledDownload sets its options.
    MediaServer server(sampleFilm(1000));
    show();
    addStalledDownload(server, "Running.mp4");
    // The task shows at the next appearance.
    tabs->setSelectedIndex(0);
    advance(0.5);
    tabs->setSelectedIndex(3);
    advance(0.5);

    // 3 favourites + 2 listed files + 1 running task = 6.
    ASSERT_EQ(rows(), 6);
    QStringList titles;
    for (long row = 0; row < 3; ++row) {
        auto c = std::dynamic_pointer_cast<MovieCell>(cell(row));
        ASSERT_TRUE(c);
        titles << c->movieTitle->text();
    }
    EXPECT_EQ(titles, (QStringList{"Newest", "Middle", "Oldest"}));
    // Items 0 and 1 share a line, so their tops match; item 2 starts a new line below.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0})->origin.y, grid->frameForItemAtIndexPath({0, 1})->origin.y);
    EXPECT_GT(grid->frameForItemAtIndexPath({0, 2})->origin.y, grid->frameForItemAtIndexPath({0, 1})->origin.y);

    auto file = std::dynamic_pointer_cast<downloadedCell>(cell(3));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->titlyLabel.lock()->text(), "A Film.mp4");
    // The size label reads "File size : " followed by fileSize's text for the 2048-byte file.
    EXPECT_EQ(file->sezyLabel.lock()->text(), "File size : " + fileSize(folder + "/A Film.mp4").value());
    EXPECT_EQ(std::dynamic_pointer_cast<downloadedCell>(cell(4))->titlyLabel.lock()->text(), "B Film.mp4");

    auto running = std::dynamic_pointer_cast<downloadingCell>(cell(5));
    ASSERT_TRUE(running);
    // The title label carries two leading spaces.
    EXPECT_EQ(running->lblTitle->text(), "  Running.mp4");
    EXPECT_TRUE(running->lblDetails->text().endsWith("Status:            " + DownloadManager::TaskStatusDownloading));
    EXPECT_TRUE(screen->noResults.lock()->isHidden());
    EXPECT_FALSE(tabs->viewControllers()[3]->tabBarItem()->badgeValue()) << "coming here clears the +1";
}

TEST_F(DownloadsScreenTest, EmptyScreenSaysSo)
{
    show();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(screen->noResults.lock()->isHidden());
    // The screen logs its download path on load, which ties the listing to the fixture's folder.
    EXPECT_TRUE(Console::lines().contains("My download path is " + folder));
}

TEST_F(DownloadsScreenTest, RunningCellShowsFiveLinesOfDetails)
{
    struct Case {
        const char *name;
        std::function<void(DownloadModel &)> set;
        QStringList lines;
    };
    // Each case starts from a paused "Film.mp4" task and checks the exact five joined lines. The
    // percentage is progress × 100 with two decimals (0.5 → 50.00%, 1 → 100.00%), and amounts also
    // get two decimals (1.2 MB → "1.20 MB/sec").
    const Case cases[] = {
        {"the example",
         [](DownloadModel &t) {
             t.totalFileSize = DownloadAmount{700.5f, "MB"};
             t.downloadedFileSize = DownloadAmount{350.25f, "MB"};
             t.progress = 0.5f;
             t.speed = DownloadAmount{1.2f, "MB"};
             // Hours, minutes, seconds: {0, 4, 51} reads "4 Min 51 sec".
             t.remainingTime = DownloadRemainingTime{0, 4, 51};
         },
         {"Size:                700.50 MB", "Downloaded: 350.25 MB (50.00%)", "Speed:            1.20 MB/sec",
          "Time Left:       4 Min 51 sec", "Status:            Paused"}},
        {"an hour and five seconds",
         [](DownloadModel &t) {
             t.totalFileSize = DownloadAmount{2, "GB"};
             t.downloadedFileSize = DownloadAmount{1, "GB"};
             t.progress = 0.5f;
             t.speed = DownloadAmount{300, "KB"};
             // {1, 0, 5} reads "1 Hours 5 sec": the zero minutes are left out.
             t.remainingTime = DownloadRemainingTime{1, 0, 5};
         },
         {"Size:                2.00 GB", "Downloaded: 1.00 GB (50.00%)", "Speed:            300.00 KB/sec",
          "Time Left:       1 Hours 5 sec", "Status:            Paused"}},
        {"nothing known yet", [](DownloadModel &) {},
         {"Size:                Getting information...", "Downloaded: Calculating... (0.00%)",
          "Speed:            Calculating...", "Time Left:       Calculating...", "Status:            Paused"}},
        {"complete", [](DownloadModel &t) { t.progress = 1; t.remainingTime = DownloadRemainingTime{0, 0, 9}; },
         {"Size:                Getting information...", "Downloaded: Calculating... (100.00%)",
          "Speed:            Calculating...", "Time Left:       Please wait...", "Status:            Paused"}},
    };
    for (const auto &c : cases) {
        DownloadModel task;
        task.fileName = "Film.mp4";
        task.status = DownloadStatus::paused;
        c.set(task);
        // The case name is printed on failure so the failing case can be told apart in the loop.
        EXPECT_EQ(downloadingCell::detailsText(task), c.lines.join('\n')) << c.name;
    }
}

// The sheet of a running download fits its status, carries the tag 500, acts on the task it was
// opened for even when the rows moved, and closes when a task is cancelled.
TEST_F(DownloadsScreenTest, TaskSheetsActOnTheirOwnTask)
{
    // Two favourites and one file put the tasks at rows 3 and 4.
    addFavourites({"One", "Two"});
    writeFile("Done.mp4");
    MediaServer serverA(sampleFilm(1000)), serverB(sampleFilm(1000));
    show();
    addStalledDownload(serverA, "A.mp4");
    addStalledDownload(serverB, "B.mp4");
    // Called directly instead of a tab switch, so the two new tasks get their rows.
    screen->viewWillAppear(false);
    advance(0);
    auto manager = screen->downloadManager();
    // b is kept as a pointer so its status can be checked after its index changes.
    const auto b = manager->downloadingArray()[1];

    tapRow(4); // 2 favourites + 1 file: the task at index 1
    EXPECT_EQ(sheetButtons(), (QStringList{"Pause", "Remove", "Cancel"}));
    ASSERT_TRUE(sheet());
    // The tag marks a task sheet; a finished download closes sheets with this tag but leaves a
    // file's sheet open.
    EXPECT_EQ(sheet()->view()->tag(), 500);
    choose("Pause");
    EXPECT_EQ(b->statusText(), DownloadManager::TaskStatusPaused);
    // Pausing B leaves A downloading, so the sheet acted on row 4's task and not the first one.
    EXPECT_EQ(manager->downloadingArray()[0]->statusText(), DownloadManager::TaskStatusDownloading);
    EXPECT_TRUE(details(4).endsWith("Status:            Paused")) << details(4).toStdString();

    tapRow(4);
    // A paused task offers "Start" where a running one offers "Pause".
    EXPECT_EQ(sheetButtons(), (QStringList{"Start", "Remove", "Cancel"}));
    // Meanwhile the first task goes away: the cancelled event closes the sheet and removes its row.
    manager->cancelTaskAtIndex(0);
    advance(0.5);
    EXPECT_FALSE(sheet());
    // 2 favourites + 1 file + B = 4 rows.
    EXPECT_EQ(rows(), 4);
    EXPECT_TRUE(details(3).endsWith("Status:            Paused")) << "B moved up a row";

    // A sheet opened on B stays B's even when A's row was still counted when it opened.
    tapRow(3);
    EXPECT_EQ(sheetButtons(), (QStringList{"Start", "Remove", "Cancel"}));
    choose("Remove");
    // Remove takes B out of the manager, leaving no running tasks.
    EXPECT_TRUE(manager->downloadingArray().empty());
    EXPECT_EQ(rows(), 3);
}

// A download that finishes closes a task sheet (not a file sheet), notifies, and its file joins
// the listed files.
TEST_F(DownloadsScreenTest, FinishedDownloadBecomesAFileRow)
{
    writeFile("Old.mp4");
    // 200 KiB, i.e. 204800 bytes, is large enough to be written out but finishes quickly once
    // served.
    const QByteArray film = sampleFilm(200 * 1024);
    MediaServer stalled(sampleFilm(1000)), server(film);
    MediaServer::Options held;
    held.stallAfter = 0;
    // The second server also stalls at first, so both tasks are running when the sheet opens.
    server.setOptions(held);
    show();
    addStalledDownload(stalled, "Stuck.mp4");
    screen->downloadManager()->addDownloadTask("New Film.mp4", server.url(), folder);
    screen->viewWillAppear(false);
    advance(0);
    // "Old.mp4" at row 0, then "Stuck.mp4" at row 1 and "New Film.mp4" at row 2.
    ASSERT_EQ(rows(), 3);
    // This opens the sheet of "Stuck.mp4", which will not finish.
    tapRow(1);
    ASSERT_TRUE(sheet());
    ASSERT_EQ(sheet()->view()->tag(), 500);

    server.setOptions({});
    screen->downloadManager()->cancelTaskAtIndex(1); // start it again, now served in full
    screen->downloadManager()->addDownloadTask("New Film.mp4", server.url(), folder);
    // The manager logs "Download Finished"; the test waits up to 10 for it before checking the
    // screen.
    ASSERT_TRUE(waitFor([&] { return Console::lines().contains("Download Finished"); }, 10));
    advance(0.5);
    // The sheet belonged to a different task, yet the finish event closed it.
    EXPECT_FALSE(sheet());
    const auto &delivered = UNUserNotificationCenter::currentNotificationCenter().deliveredNotifications();
    ASSERT_FALSE(delivered.empty());
    // The completion notification carries this body and an "action" value of "Ok" in its user
    // info.
    EXPECT_EQ(delivered.back().notification.body, "Download completed ✅");
    EXPECT_EQ(delivered.back().notification.userInfo.value("action").toString(), "Ok");
    EXPECT_EQ(screen->downloadedFilesArray, (QStringList{"New Film.mp4", "Old.mp4"}));
    // Two files plus the still-stalled task = 3.
    EXPECT_EQ(rows(), 3);
    // The file on disk matches the served bytes exactly.
    EXPECT_EQ(fileSha(folder + "/New Film.mp4"), sha(film));

    // A file's sheet stays open when another download finishes.
    tapRow(0);
    EXPECT_EQ(sheetButtons(), (QStringList{"Play", "Delete", "Cancel"}));
    screen->downloadManager()->addDownloadTask("Third.mp4", server.url(), folder);
    // The server now serves in full, so the file appearing marks the finish.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folder + "/Third.mp4"); }, 10));
    advance(0.5);
    EXPECT_EQ(sheetButtons(), (QStringList{"Play", "Delete", "Cancel"}));
}

// "Play" plays the tapped file from disk; "Delete" asks, then removes that very file even when a
// download added a file before it meanwhile.
TEST_F(DownloadsScreenTest, PlayAndDeleteTheTappedFile)
{
    // A real clip is used so the player can decode a frame; the other files only need to exist.
    QFile clip(QStringLiteral(MIRVO_TEST_DIR) + "/../media/tiny.mp4");
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    writeFile("B Film.mp4", clip.readAll());
    writeFile("C Film.mp4");
    MediaServer server(sampleFilm(1000));
    show();

    // Row 0 is "B Film.mp4", the clip.
    tapRow(0);
    choose("Play");
    EXPECT_TRUE(Console::lines().contains("Play Local Movie"));
    auto playerScreen = std::dynamic_pointer_cast<AVPlayerViewController>(screen->presentedViewController());
    ASSERT_TRUE(playerScreen);
    EXPECT_EQ(playerScreen->player()->currentItem()->URL(), QUrl::fromLocalFile(folder + "/B Film.mp4"));
    EXPECT_TRUE(playerScreen->player()->allowsExternalPlayback());
    // The rate becomes positive once the player screen is presented.
    EXPECT_GT(playerScreen->player()->rate(), 0) << "playing once presented";
    EXPECT_TRUE(waitFor([&] { return !playerScreen->player()->currentFrame().isNull(); }, 20))
        << "the film's picture shows";
    screen->dismissViewControllerAnimated(false);
    advance(0.5);
    // The player's pipeline stops now rather than while later tests run.
    playerScreen.reset();
    screen->player.reset();
    // All references to the player are dropped before the released players are torn down.
    AVPlayer::tearDownReleasedPlayers();

    // Row 1 holds "C Film.mp4" before the new download arrives.
    tapRow(1); // "C Film.mp4"
    // The first "Delete" only opens a confirmation sheet; the file still exists until it is
    // confirmed.
    choose("Delete");
    EXPECT_TRUE(Console::lines().contains("Delete Local Movie"));
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->title(), "DELETE");
    EXPECT_EQ(sheet()->message(), "Are you sure that you want to delete ?");
    EXPECT_EQ(sheetButtons(), (QStringList{"Delete", "Cancel"}));
    // A finished download lists "A Film.mp4" in front of it while the question is open.
    screen->downloadManager()->addDownloadTask("A Film.mp4", server.url(), folder);
    ASSERT_TRUE(waitFor([&] { return screen->downloadedFilesArray.size() == 3; }, 10));
    // Confirming removes "C Film.mp4", the file tapped, not whatever now sits in its old row.
    choose("Delete");
    EXPECT_FALSE(QFile::exists(folder + "/C Film.mp4"));
    EXPECT_TRUE(QFile::exists(folder + "/B Film.mp4"));
    EXPECT_EQ(screen->downloadedFilesArray, (QStringList{"A Film.mp4", "B Film.mp4"}));
    // Two files and no favourites or tasks leave 2 rows.
    EXPECT_EQ(rows(), 2);

    tapRow(0);
    choose("Delete");
    // This "Cancel" is in the confirmation sheet, after "Delete" was chosen in the file sheet.
    choose("Cancel");
    EXPECT_TRUE(QFile::exists(folder + "/A Film.mp4")) << "Cancel deletes nothing";
}

// A finished file whose folder is gone lands in "Default folder" under a name not used there.
TEST_F(DownloadsScreenTest, MissingDestinationMovesIntoDefaultFolder)
{
    show();
    const QString base = screen->downloadManager()->baseFolder();
    // A file already named "Film.mp4" in "Default folder" forces the moved files onto numbered
    // names.
    QDir().mkpath(base + "/Default folder");
    QFile(base + "/Default folder/Film.mp4").open(QIODevice::WriteOnly);
    auto task = std::make_shared<DownloadModel>();
    task->fileName = "Film.mp4";
    for (int i = 0; i < 2; ++i) {
        const QString staged = home() + QString("/staged%1").arg(i);
        QFile f(staged);
        f.open(QIODevice::WriteOnly);
        f.write("bytes");
        f.close();
        // Each call reports a finished file at a staged path whose destination is gone. The first
        // becomes "Film 1.mp4" and the second "Film 2.mp4", because each name is taken by then.
        screen->downloadDestinationMissing(task, 0, staged);
    }
    EXPECT_EQ(QDir(base + "/Default folder").entryList(QDir::Files), (QStringList{"Film 1.mp4", "Film 2.mp4", "Film.mp4"}));
    // The log line quotes the folder path.
    EXPECT_TRUE(Console::lines().contains("Default folder path: \"" + base + "/Default folder\""));
}

// The details are five lines on screen: a line feed in a label breaks the line.
TEST_F(DownloadsScreenTest, DetailsShowAsFiveLines)
{
    auto label = UILabel::make();
    label->setFont(UIFont::systemFontOfSize(12));
    label->setNumberOfLines(5);
    DownloadModel task;
    // A default model gives the "nothing known yet" text, which is five lines.
    task.status = DownloadStatus::paused;
    label->setText(downloadingCell::detailsText(task));
    // The same width and font are used for both measurements, so only the line count differs. A
    // missed break would bring the ratio near 1, and within 0.3 of 5 means five lines.
    const CGSize five = label->sizeThatFits({345, 1000});
    label->setText("Status:");
    const CGSize one = label->sizeThatFits({345, 1000});
    EXPECT_NEAR(five.height / one.height, 5.0, 0.3);
}

// A tapped favourite opens the detail screen on that very record, and asks for an interstitial a
// second later, once; no sheet shows.
TEST_F(DownloadsScreenTest, FavouriteOpensTheDetailScreen)
{
    // Shown newest first, so row 0 is "Newer" and row 1 is "Older".
    addFavourites({"Older", "Newer"});
    show();
    int interstitials = 0;
    // Counts "Interstitials" notifications posted by this screen only.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        "Interstitials", screen.get(), [&](const NSNotification &) { ++interstitials; });
    tapRow(1);
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(
        std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[3])->topViewController());
    ASSERT_TRUE(detail);
    // The detail screen gets the same shared record the screen lists at index 1, not a copy with
    // the same title.
    EXPECT_EQ(detail->currentMovie, screen->movieList[1]);
    EXPECT_EQ(detail->currentMovie->title, "Older");
    EXPECT_FALSE(sheet());
    // tapRow has advanced 0.5, which is too early for the request.
    EXPECT_EQ(interstitials, 0);
    advance(0.6);
    // 1.1 seconds after the tap, the request has been posted once.
    EXPECT_EQ(interstitials, 1);
    advance(5);
    // Five more seconds bring no second request.
    EXPECT_EQ(interstitials, 1);
    (void)token;
}
