// The downloads screen's actions (file and task sheets) and the download manager's events.
#include "watch/DownloadsViewController.h"

#include "platform/foundation/Console.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AVPlayerViewController.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/controls/UIProgressView.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "views/MovieCell.h"
#include "watch/HomeDetailViewController.h"

#include <QDir>
#include <QUrl>


namespace {
// Qt's quoted debug form of a text, as the console shows diagnostics.
QString quoted(const QString &text)
{
    // Each quote or backslash gets a backslash in front, so a"b becomes "a\"b"; all other
    // characters pass unchanged.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}
} // namespace

void DownloadsViewController::setCurrentMovie(const std::shared_ptr<UIViewController> &detail,
                                              const std::shared_ptr<MovieModel> &movie)
{
    // Only a HomeDetailViewController destination gets the movie; any other destination, or none,
    // is left alone.
    if (auto screen = std::dynamic_pointer_cast<HomeDetailViewController>(detail))
        screen->currentMovie = movie;
}

// Rows run favourites first, then finished files, then running tasks. With 2 favourites and 3
// files, row 4 is file index 2 and row 6 is shown task 1.
void DownloadsViewController::didSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &path)
{
    const long row = path.item;
    const long f = favouriteCount();
    const long d = fileCount();
    if (row < f)
        return; // the cell's segue opens the detail screen
    if (row < f + d) {
        // The sheet acts on this file, whatever the listing does while it is open.
        sheetFile_ = downloadedFilesArray[row - f];
        auto sheet = UIAlertController::alertControllerWithTitle(std::nullopt, std::nullopt, UIAlertControllerStyleActionSheet);
        // The actions hold the screen weakly, so an open sheet keeps no screen alive, and an
        // action fired after the screen is gone does nothing.
        std::weak_ptr<DownloadsViewController> weakSelf = sharedAs<DownloadsViewController>();
        sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Play"), UIAlertActionStyleDefault, [weakSelf](UIAlertAction &) {
            if (auto self = weakSelf.lock())
                self->playDownloadedFile();
        }));
        sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Delete"), UIAlertActionStyleDestructive, [weakSelf](UIAlertAction &) {
            if (auto self = weakSelf.lock())
                self->confirmDeleteDownloadedFile();
        }));
        sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Cancel"), UIAlertActionStyleCancel));
        // On a popover presentation the sheet points at the total-space label; when that outlet is
        // gone, no anchor is set.
        if (auto anchor = toty.lock()) {
            sheet->popoverPresentationController().sourceView = anchor;
            sheet->popoverPresentationController().sourceRect = anchor->bounds();
        }
        presentViewController(sheet, true);
        return;
    }
    // The task row is remembered before the lookup, even when the lookup then finds no task.
    selectedIndexPath = path;
    const size_t shown = static_cast<size_t>(row - f - d);
    // The task is looked up by identifier, not by position, so a row whose task has since ended
    // opens no sheet.
    auto task = shown < shownTasks_.size() ? downloadManager()->taskWithIdentifier(shownTasks_[shown]) : nullptr;
    if (!task)
        return;
    // The sheet's later action goes to this identifier rather than to the row, since rows shift as
    // tasks end.
    sheetTask_ = task->identifier;
    showAppropriateActionController(task->statusText());
}

std::optional<QString> DownloadsViewController::selectedFilePath() const
{
    // sheetFile_ is emptied after a delete, so an action on a file already removed does nothing.
    if (sheetFile_.isEmpty())
        return std::nullopt;
    return myDownloadPath + QLatin1Char('/') + sheetFile_;
}

void DownloadsViewController::playDownloadedFile()
{
    Console::print("Play Local Movie");
    const auto path = selectedFilePath();
    if (!path)
        return;
    // Kept in the player member so that it outlives this call while it plays; any earlier player
    // is replaced.
    player = AVPlayer::playerWithURL(QUrl::fromLocalFile(*path));
    player->setAllowsExternalPlayback(true);
    AVPlayerViewController::presentPlaying(*this, player);
}

void DownloadsViewController::confirmDeleteDownloadedFile()
{
    Console::print("Delete Local Movie");
    auto sheet = UIAlertController::alertControllerWithTitle(QStringLiteral("DELETE"),
                                                             QStringLiteral("Are you sure that you want to delete ?"),
                                                             UIAlertControllerStyleActionSheet);
    std::weak_ptr<DownloadsViewController> weakSelf = sharedAs<DownloadsViewController>();
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Delete"), UIAlertActionStyleDestructive, [weakSelf](UIAlertAction &) {
        if (auto self = weakSelf.lock())
            self->deleteDownloadedFile();
    }));
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Cancel"), UIAlertActionStyleCancel));
    if (auto anchor = toty.lock()) {
        sheet->popoverPresentationController().sourceView = anchor;
        sheet->popoverPresentationController().sourceRect = anchor->bounds();
    }
    presentViewController(sheet, true);
}

// A failed removal is only logged. Either way the selection is cleared, and the listing and grid
// are read again from disk.
void DownloadsViewController::deleteDownloadedFile()
{
    const auto path = selectedFilePath();
    if (!path)
        return;
    NSError error;
    if (!fileManger.removeItemAtPath(*path, &error))
        Console::print(QStringLiteral("Cannot delete the file: ") + error.localizedDescription());
    sheetFile_.clear();
    loadDownloadedFiles();
    reloadGrid();
}

// Each known status picks the first button and the manager method behind it: downloading gives
// Pause, failed gives Retry, paused gives Start. Any other status opens no sheet.
void DownloadsViewController::showAppropriateActionController(const QString &status)
{
    QString first;
    TaskOperation operation = nullptr;
    if (status == DownloadManager::TaskStatusDownloading) {
        first = QStringLiteral("Pause");
        operation = &DownloadManager::pauseDownloadTaskAtIndex;
    } else if (status == DownloadManager::TaskStatusFailed) {
        first = QStringLiteral("Retry");
        operation = &DownloadManager::retryDownloadTaskAtIndex;
    } else if (status == DownloadManager::TaskStatusPaused) {
        first = QStringLiteral("Start");
        operation = &DownloadManager::resumeDownloadTaskAtIndex;
    } else {
        return;
    }
    auto sheet = UIAlertController::alertControllerWithTitle(std::nullopt, std::nullopt, UIAlertControllerStyleActionSheet);
    std::weak_ptr<DownloadsViewController> weakSelf = sharedAs<DownloadsViewController>();
    // The method pointer is captured by value and is applied to the task fixed in sheetTask_,
    // never to a row.
    sheet->addAction(UIAlertAction::actionWithTitle(first, UIAlertActionStyleDefault, [weakSelf, operation](UIAlertAction &) {
        if (auto self = weakSelf.lock())
            self->performTaskAction(operation);
    }));
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Remove"), UIAlertActionStyleDestructive, [weakSelf](UIAlertAction &) {
        if (auto self = weakSelf.lock())
            self->performTaskAction(&DownloadManager::cancelTaskAtIndex);
    }));
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Cancel"), UIAlertActionStyleCancel));
    // The view is made once the actions are in: it lays out a button for each.
    sheet->view()->setTag(kTaskSheetTag);
    presentViewController(sheet, true);
}

void DownloadsViewController::performTaskAction(TaskOperation operation)
{
    // The task the sheet was opened for, wherever its row is now; nothing when it is gone.
    auto manager = downloadManager();
    // The operation takes the task's current position in the manager's list, which indexOfTask
    // gives from the identifier; a task no longer listed gets nothing.
    if (const auto index = manager->indexOfTask(sheetTask_))
        ((*manager).*operation)(*index);
}

void DownloadsViewController::refreshCellForIndex(const DownloadModel &task, long index)
{
    // The handlers may run before the view has loaded; then there is no grid to update.
    if (!presenetedBefore)
        return;
    auto grid = myCollectionView.lock();
    if (!grid)
        return;
    // Only the cell the grid returns for that row, when it is a downloadingCell, is updated;
    // otherwise nothing changes.
    auto cell = std::dynamic_pointer_cast<downloadingCell>(grid->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(index, 0)));
    if (!cell)
        return;
    cell->updateCell(task);
    Console::print("cell refreshed");
}

void DownloadsViewController::refreshTask(const DownloadTaskPtr &task)
{
    // A task the grid does not list has no row and is skipped.
    if (const auto row = rowOfTask(task->identifier))
        refreshCellForIndex(*task, *row);
}

void DownloadsViewController::closeTaskSheet()
{
    auto presented = std::dynamic_pointer_cast<UIAlertController>(presentedViewController());
    // Only a presented alert whose loaded view carries kTaskSheetTag is dismissed, so file sheets
    // and other presented screens stay up.
    if (presented && presented->isViewLoaded() && presented->view()->tag() == kTaskSheetTag)
        dismissViewControllerAnimated(true);
}

void DownloadsViewController::removeTaskRow(const DownloadTaskPtr &task)
{
    auto grid = myCollectionView.lock();
    if (!presenetedBefore || !grid)
        return;
    const auto row = rowOfTask(task->identifier);
    if (!row) {
        reloadGrid(); // the grid never showed it: bring it back in step
        return;
    }
    // Removing the entry before deleting the item means the grid reads one row fewer. The row
    // minus the favourite and file rows gives the entry: row 7 with 2 favourites and 3 files
    // erases entry 2.
    shownTasks_.erase(shownTasks_.begin() + (*row - favouriteCount() - fileCount()));
    grid->deleteItemsAtIndexPaths({NSIndexPath::indexPathForItem(*row, 0)});
}

void DownloadsViewController::downloadTaskStarted(const DownloadTaskPtr &task, long)
{
    Console::print("Download started");
    // The grid takes the new task's row at once (at its end, as the manager lists it), so its
    // progress shows while the screen is on screen rather than at the next appearance.
    auto grid = myCollectionView.lock();
    // A task already listed is not added twice. Before the view has loaded, the next reloadGrid
    // picks the task up from the manager.
    if (!presenetedBefore || !grid || rowOfTask(task->identifier))
        return;
    shownTasks_.push_back(task->identifier);
    // The identifier is pushed first, so rowOfTask finds it and the insert matches the new item
    // count.
    grid->insertItemsAtIndexPaths({NSIndexPath::indexPathForItem(*rowOfTask(task->identifier), 0)});
    // With a task row now present, the empty-state label no longer applies.
    if (auto label = noResults.lock())
        label->setHidden(true);
}

void DownloadsViewController::interruptedTasksRestored(const std::vector<DownloadTaskPtr> &)
{
    // Restored tasks arrive together, so the grid is rebuilt from the manager's list instead of
    // inserting row by row.
    if (presenetedBefore)
        reloadGrid();
}

void DownloadsViewController::downloadTaskProgressed(const DownloadTaskPtr &task, long)
{
    refreshTask(task);
}

void DownloadsViewController::downloadTaskPaused(const DownloadTaskPtr &task, long)
{
    refreshTask(task);
}

void DownloadsViewController::downloadTaskResumed(const DownloadTaskPtr &task, long)
{
    refreshTask(task);
}

void DownloadsViewController::downloadTaskCancelled(const DownloadTaskPtr &task, long)
{
    // The sheet goes first, as the task it was opened for no longer exists.
    closeTaskSheet();
    removeTaskRow(task);
}

void DownloadsViewController::downloadTaskFinished(const DownloadTaskPtr &task, long)
{
    closeTaskSheet();
    Console::print("Download Finished");
    downloadManager()->showLocalNotificationOnReceive(QStringLiteral("Ok"), QStringLiteral("Download completed ✅"));
    // The task's row leaves the running rows, and the folder is read again for its new file. The
    // full reload then brings the file rows and the task rows back in step.
    removeTaskRow(task);
    loadDownloadedFiles();
    if (presenetedBefore)
        reloadGrid();
}

void DownloadsViewController::downloadTaskFailed(const NSError &error, const DownloadTaskPtr &task, long)
{
    // The row stays and is refreshed to its failed status. An open sheet is closed because its
    // buttons were chosen for the old status.
    closeTaskSheet();
    refreshTask(task);
    Console::print(QStringLiteral("Error while downloading file: ") + task->fileName + QStringLiteral("  Error: ")
                   + quoted(error.description()));
}

void DownloadsViewController::downloadDestinationMissing(const DownloadTaskPtr &task, long, const QString &location)
{
    // The file at location is moved into "Default folder" under the manager's base folder, which
    // is created when absent. Its name comes from uniqueFileNameForPath applied to the task's file
    // name. A failure at either step is logged and leaves the file where it is.
    const QString folder = downloadManager()->baseFolder() + QStringLiteral("/Default folder");
    NSError error;
    if (!fileManger.fileExistsAtPath(folder) && !fileManger.createDirectoryAtPath(folder, true, &error)) {
        Console::print(QStringLiteral("Cannot create the folder: ") + error.localizedDescription());
        return;
    }
    const QString name = DownloadManager::uniqueFileNameForPath(folder + QLatin1Char('/') + task->fileName);
    if (!fileManger.moveItemAtPath(location, folder + QLatin1Char('/') + name, &error)) {
        Console::print(QStringLiteral("Cannot move the file: ") + error.localizedDescription());
        return;
    }
    Console::print(QStringLiteral("Default folder path: ") + quoted(folder));
}

// Cells.

QString downloadingCell::detailsText(const DownloadModel &task)
{
    // Amounts print with two decimals and their unit, so 12.5 with MB gives "12.50 MB"; a missing
    // amount shows a waiting text instead.
    const auto amount = [](const DownloadAmount &a) { return QString::number(a.value, 'f', 2) + QLatin1Char(' ') + a.unit; };
    const QString total = task.totalFileSize ? amount(*task.totalFileSize) : QStringLiteral("Getting information...");
    const QString received = task.downloadedFileSize ? amount(*task.downloadedFileSize) : QStringLiteral("Calculating...");
    const QString speed = task.speed ? amount(*task.speed) + QStringLiteral("/sec") : QStringLiteral("Calculating...");
    QString left;
    // At full progress the time left reads "Please wait..." whatever remainingTime holds.
    if (task.progress == 1.0f) {
        left = QStringLiteral("Please wait...");
    } else if (!task.remainingTime) {
        left = QStringLiteral("Calculating...");
    } else {
        const auto &t = *task.remainingTime;
        // Zero parts are left out, so 0 h 5 min 0 s gives "5 Min ", and all zeros give an empty
        // text.
        if (t.hours > 0)
            left += QString::number(t.hours) + QStringLiteral(" Hours ");
        if (t.minutes > 0)
            left += QString::number(t.minutes) + QStringLiteral(" Min ");
        if (t.seconds > 0)
            left += QString::number(t.seconds) + QStringLiteral(" sec");
    }
    // The labels carry different runs of spaces so that the values line up in the cell's font.
    return QStringList{
        QStringLiteral("Size:                ") + total,
        QStringLiteral("Downloaded: ") + received + QStringLiteral(" (") + QString::number(task.progress * 100.0, 'f', 2) + QStringLiteral("%)"),
        QStringLiteral("Speed:            ") + speed,
        QStringLiteral("Time Left:       ") + left,
        QStringLiteral("Status:            ") + task.statusText(),
    }.join(QLatin1Char('\n'));
}

void downloadingCell::updateCell(const DownloadModel &task)
{
    // Each outlet may be unset; a missing one is skipped and the others are still filled.
    if (lblTitle)
        lblTitle->setText(QStringLiteral("  ") + task.fileName);
    if (progressDownload)
        progressDownload->setProgress(task.progress);
    if (lblDetails)
        lblDetails->setText(detailsText(task));
}

// The strings given to outlet are the storyboard's outlet names, bound to these members.
MIRVO_REGISTER_CLASS(downloadedCell, UICollectionViewCell)
{
    cls.outlet("titlyLabel", &downloadedCell::titlyLabel);
    cls.outlet("sezyLabel", &downloadedCell::sezyLabel);
}

MIRVO_REGISTER_CLASS(downloadingCell, UICollectionViewCell)
{
    cls.outlet("lblTitle", &downloadingCell::lblTitle);
    cls.outlet("lblDetails", &downloadingCell::lblDetails);
    cls.outlet("progressDownload", &downloadingCell::progressDownload);
}

MIRVO_REGISTER_CLASS(DownloadsViewController, UIViewController)
{
    cls.outlet("toty", &DownloadsViewController::toty);
    cls.outlet("sizeView", &DownloadsViewController::sizeView);
    cls.outlet("freely", &DownloadsViewController::freely);
    cls.outlet("myCollectionView", &DownloadsViewController::myCollectionView);
    cls.outlet("noResults", &DownloadsViewController::noResults);
}

void registerDownloadsClasses()
{
    MIRVO_USE_CLASS(downloadedCell);
    MIRVO_USE_CLASS(downloadingCell);
    MIRVO_USE_CLASS(DownloadsViewController);
}
