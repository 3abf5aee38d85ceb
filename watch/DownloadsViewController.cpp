/*
 * Runs the downloads screen, one grid listing favourite movies, then the files in the download
 * folder, then running downloads, each section with its own cell and size. The download manager is
 * made on the first downloadManager() call, with this screen as its delegate. shownTasks_ is the
 * grid's copy of the manager's task order, refilled only by reloadGrid just before reloadData.
 * Every row lookup offsets by favouriteCount() and fileCount(), so a change to movieList or
 * downloadedFilesArray is followed by a reload.
 */
#include "watch/DownloadsViewController.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/AppUtility.h"
#include "HelperMethods/HelperMethods.h"
#include "HelperMethods/UIDeviceDiskSpace.h"
#include "model/Favourites.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSByteCountFormatter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerViewController.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "views/MovieCell.h"
#include "watch/StreamResolver.h"

#include <QDir>
#include <QUrl>

const QString downloadSessionIdentifier = QStringLiteral("com.mirvo.app.BackgroundSession");

DownloadsViewController::DownloadsViewController()
    : fileManger(NSFileManager::defaultManager()), nc(NSNotificationCenter::defaultCenter())
{
    // The manager is not made here; its folder is known without it.
    myDownloadPath = QDir::cleanPath(AppHome::documents()) + QStringLiteral("/My Downloads");
    // A player with no item, so player is never null before a file is played.
    player = AVPlayer::playerWithPlayerItem(nullptr);
}

DownloadsViewController::~DownloadsViewController() = default;

std::shared_ptr<DownloadManager> DownloadsViewController::downloadManager()
{
    // Made once and reused. The delegate is held weakly, so the manager does not keep this screen
    // alive.
    if (!downloadManager_) {
        std::weak_ptr<DownloadManagerDelegate> self = sharedAs<DownloadsViewController>();
        downloadManager_ = DownloadManager::make(downloadSessionIdentifier, self,
                                                 AppUtility::backgroundSessionCompletionHandler());
    }
    return downloadManager_;
}

void DownloadsViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Marks that the grid outlets exist; the manager's event handlers touch the grid only once
    // this is set.
    presenetedBefore = true;
    if (!fileManger.fileExistsAtPath(myDownloadPath)) {
        NSError error;
        // A failure is only logged; loadDownloadedFiles then fails its read and lists no files.
        if (!fileManger.createDirectoryAtPath(myDownloadPath, true, &error))
            Console::print(QStringLiteral("Cannot create the download folder: ") + error.localizedDescription());
    }
    Console::print(QStringLiteral("My download path is ") + myDownloadPath);
    reloadGrid();
}

void DownloadsViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // movieList takes the favourites only when reading them succeeds; otherwise the previous list
    // stays.
    if (Favourites::read(favo))
        movieList = favo;
    if (auto panel = sizeView.lock()) {
        // The disk panel shows only when apkEnabled is set, and only then are its labels filled.
        panel->setHidden(!apkEnabled);
        if (apkEnabled) {
            if (auto label = freely.lock())
                label->setText(QStringLiteral("Free Space : ")
                               + NSByteCountFormatter::stringFromByteCount(UIDeviceDiskSpace::freeDiskSpaceInBytes()));
            if (auto label = toty.lock())
                label->setText(QStringLiteral("Total Space : ")
                               + NSByteCountFormatter::stringFromByteCount(UIDeviceDiskSpace::totalDiskSpaceInBytes()));
        }
    }
    loadDownloadedFiles();
    // Counts the manager's list directly, because shownTasks_ is refilled only by the reloadGrid
    // below.
    const long rows = favouriteCount() + fileCount() + long(downloadManager()->downloadingArray().size());
    if (auto label = noResults.lock())
        label->setHidden(rows > 0);
    reloadGrid();
}

void DownloadsViewController::viewDidAppear(bool animated)
{
    PortraitOnly::viewDidAppear(animated);
    auto tabs = tabBarController();
    // Clears the badge of the tab at index 3; the size check keeps a shorter tab list from being
    // indexed past its end.
    if (tabs && tabs->viewControllers().size() > 3)
        tabs->viewControllers()[3]->tabBarItem()->setBadgeValue(std::nullopt);
}

bool DownloadsViewController::isOnScreen() const
{
    const auto v = viewIfLoaded();
    return v && v->window() && !v->isHidden();
}

void DownloadsViewController::holdDownloadResolution(const std::shared_ptr<StreamResolver> &resolution)
{
    // Finished resolutions are dropped on each new hold, so the list keeps only those still
    // running plus the new one.
    std::erase_if(downloadResolutions_, [](const auto &r) { return r->isFinished(); });
    downloadResolutions_.push_back(resolution);
}

void DownloadsViewController::loadDownloadedFiles()
{
    downloadedFilesArray.clear();
    NSError error;
    const auto names = fileManger.contentsOfDirectoryAtPath(myDownloadPath, &error);
    // On a read error the list stays empty, so no file rows show.
    if (!names) {
        Console::print(QStringLiteral("Error while getting directory content ") + error.localizedDescription());
        return;
    }
    downloadedFilesArray = *names;
    downloadedFilesArray.removeOne(QStringLiteral(".DS_Store"));
    // A download still being written is a running row, never a file row.
    downloadedFilesArray.removeIf([](const QString &name) { return name.endsWith(DownloadManager::PartialFileSuffix); });
}

void DownloadsViewController::reloadGrid()
{
    auto grid = myCollectionView.lock();
    if (!grid)
        return;
    // The task order is copied from the manager right before reloadData, so the counts and rows
    // the grid is told match.
    shownTasks_.clear();
    for (const auto &task : downloadManager()->downloadingArray())
        shownTasks_.push_back(task->identifier);
    grid->reloadData();
}

long DownloadsViewController::numberOfItemsInSection(UICollectionView &, long)
{
    return favouriteCount() + fileCount() + static_cast<long>(shownTasks_.size());
}

std::shared_ptr<UICollectionViewCell> DownloadsViewController::cellForItemAtIndexPath(UICollectionView &grid,
                                                                                    const NSIndexPath &path)
{
    const long row = path.item;
    const long f = favouriteCount();
    const long d = fileCount();
    if (row < f) {
        auto cell = grid.dequeueReusableCellWithReuseIdentifier(QStringLiteral("categs"), path);
        if (auto movieCell = std::dynamic_pointer_cast<MovieCell>(cell))
            movieCell->fill(*movieList[static_cast<size_t>(row)], MovieCell::Tag::leave);
        return cell;
    }
    if (row < f + d) {
        auto cell = grid.dequeueReusableCellWithReuseIdentifier(QStringLiteral("downloaded"), path);
        if (auto fileCell = std::dynamic_pointer_cast<downloadedCell>(cell)) {
            const QString name = downloadedFilesArray[row - f];
            if (auto label = fileCell->titlyLabel.lock())
                label->setText(name);
            if (auto label = fileCell->sezyLabel.lock())
                label->setText(QStringLiteral("File size : ")
                               + fileSize(myDownloadPath + QLatin1Char('/') + name).value_or(QStringLiteral("-")));
        }
        return cell;
    }
    auto cell = grid.dequeueReusableCellWithReuseIdentifier(QStringLiteral("downloading"), path);
    const size_t shown = static_cast<size_t>(row - f - d);
    // A row past shownTasks_, or a task the manager no longer has, leaves the dequeued cell
    // unfilled.
    if (auto taskCell = std::dynamic_pointer_cast<downloadingCell>(cell); taskCell && shown < shownTasks_.size()) {
        if (auto task = downloadManager()->taskWithIdentifier(shownTasks_[shown]))
            taskCell->updateCell(*task);
    }
    return cell;
}

std::optional<CGSize> DownloadsViewController::sizeForItemAtIndexPath(UICollectionView &, UICollectionViewFlowLayout &,
                                                                      const NSIndexPath &path)
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    const CGFloat w = screen.size.width;
    const CGFloat h = screen.size.height;
    const long row = path.item;
    // On a 390 by 844 screen, favourites are 187.5 by 337.6 (two to a line), file rows 380 by
    // about 56.3, and task rows 380 by about 187.6.
    if (row < favouriteCount())
        return CGSize{(w - 15) * 0.5, h / 2.5};
    if (row < favouriteCount() + fileCount())
        return CGSize{w - 10, h / 15};
    return CGSize{w - 10, h / 4.5};
}

std::optional<long> DownloadsViewController::rowOfTask(unsigned long long identifier) const
{
    // Linear search: a match at entry 1 with 2 favourites and 3 files gives row 6, and an
    // identifier not shown gives nothing.
    for (size_t i = 0; i < shownTasks_.size(); ++i)
        if (shownTasks_[i] == identifier)
            return favouriteCount() + fileCount() + static_cast<long>(i);
    return std::nullopt;
}

void DownloadsViewController::prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &sender)
{
    UIViewController::prepareForSegue(segue, sender);
    // A trailer segue carries no movie.
    if (segue.identifier() == QLatin1String("trailer"))
        return;
    auto grid = myCollectionView.lock();
    const auto selected = grid ? grid->indexPathsForSelectedItems() : std::vector<NSIndexPath>{};
    // Only a selected favourite row passes a movie on; file and task rows open no detail screen
    // here.
    if (selected.empty() || selected.front().item >= favouriteCount())
        return;
    setCurrentMovie(segue.destinationViewController(), movieList[static_cast<size_t>(selected.front().item)]);
    std::weak_ptr<DownloadsViewController> weakSelf = sharedAs<DownloadsViewController>();
    // One second after the segue, an Interstitials notification is posted with this screen as
    // sender, unless the screen is gone by then.
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [weakSelf](NSTimer &) {
        if (auto self = weakSelf.lock())
            self->nc.postNotificationName("Interstitials", self.get());
    });
}
