#pragma once

#include "HelperMethods/PortraitOnly.h"
#include "components/downloads/DownloadManager.h"
#include "model/MovieModel.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/lists/NSIndexPath.h"
#include "platform/ui/lists/UICollectionView.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AVPlayer;
class NSNotificationCenter;
class StreamResolver;
class UILabel;
class UIProgressView;
class UIView;

// The fixed identifier of the app's background download session.
extern const QString downloadSessionIdentifier;

// A finished file of the download folder.
class downloadedCell : public UICollectionViewCell {
public:
    explicit downloadedCell(const CGRect &frame = CGRectZero) : UICollectionViewCell(frame) {}
    std::weak_ptr<UILabel> titlyLabel;
    std::weak_ptr<UILabel> sezyLabel;
};

// A running download: its name, five lines of details and a progress bar.
class downloadingCell : public UICollectionViewCell {
public:
    explicit downloadingCell(const CGRect &frame = CGRectZero) : UICollectionViewCell(frame) {}
    std::shared_ptr<UILabel> lblTitle;
    std::shared_ptr<UILabel> lblDetails;
    std::shared_ptr<UIProgressView> progressDownload;

    void updateCell(const DownloadModel &downloadModel);
    // The five lines of details of a task.
    static QString detailsText(const DownloadModel &downloadModel);
};

// The downloads screen (first screen of the navigation controller at tab index 3): favourites,
// finished files and running downloads in one grid, and the owner of the app's download manager.
class DownloadsViewController : public PortraitOnly<UIViewController>,
                                public UICollectionViewDataSource,
                                public UICollectionViewDelegateFlowLayout,
                                public DownloadManagerDelegate {
public:
    DownloadsViewController();
    ~DownloadsViewController() override;

    QString myDownloadPath;
    std::optional<NSIndexPath> selectedIndexPath;
    std::shared_ptr<AVPlayer> player;
    std::weak_ptr<UILabel> toty;
    std::weak_ptr<UIView> sizeView;
    std::weak_ptr<UILabel> freely;
    NSFileManager &fileManger;
    QStringList downloadedFilesArray;
    MovieList movieList;
    MovieList favo;
    bool presenetedBefore = false;
    NSNotificationCenter &nc;
    std::weak_ptr<UICollectionView> myCollectionView;
    std::weak_ptr<UILabel> noResults;

    // The app's one download manager, made on the first read (by this screen, the home feed or the
    // detail screen) with this screen as its delegate.
    std::shared_ptr<DownloadManager> downloadManager();

    virtual void loadDownloadedFiles();

    // Whether the user sees this screen now (its tab selected, nothing pushed over it).
    bool isOnScreen() const;
    // The link resolution of a download pressed on a detail screen: the download belongs here, so
    // its resolution goes on when that screen goes away, and ends with this one.
    void holdDownloadResolution(const std::shared_ptr<StreamResolver> &resolution);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyleLightContent; }
    void prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &sender) override;

    // Grid.
    long numberOfItemsInSection(UICollectionView &, long section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &, const NSIndexPath &) override;
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView &, UICollectionViewFlowLayout &,
                                                 const NSIndexPath &) override;
    void didSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &) override;

    // Actions.
    void playDownloadedFile();
    void confirmDeleteDownloadedFile();
    void deleteDownloadedFile();
    void showAppropriateActionController(const QString &status);
    using TaskOperation = void (DownloadManager::*)(long index);
    void performTaskAction(TaskOperation operation);
    void refreshCellForIndex(const DownloadModel &task, long index);

    // The manager's events.
    void downloadTaskStarted(const DownloadTaskPtr &task, long index) override;
    void interruptedTasksRestored(const std::vector<DownloadTaskPtr> &tasks) override;
    void downloadTaskProgressed(const DownloadTaskPtr &task, long index) override;
    void downloadTaskPaused(const DownloadTaskPtr &task, long index) override;
    void downloadTaskResumed(const DownloadTaskPtr &task, long index) override;
    void downloadTaskCancelled(const DownloadTaskPtr &task, long index) override;
    void downloadTaskFinished(const DownloadTaskPtr &task, long index) override;
    void downloadTaskFailed(const NSError &error, const DownloadTaskPtr &task, long index) override;
    void downloadDestinationMissing(const DownloadTaskPtr &task, long index, const QString &location) override;

    // The tag of the running-download sheets.
    static constexpr long kTaskSheetTag = 500;

private:
    long favouriteCount() const { return static_cast<long>(movieList.size()); }
    long fileCount() const { return static_cast<long>(downloadedFilesArray.size()); }
    void reloadGrid();
    std::optional<long> rowOfTask(unsigned long long identifier) const;
    void refreshTask(const DownloadTaskPtr &task);
    void removeTaskRow(const DownloadTaskPtr &task);
    void closeTaskSheet();
    std::optional<QString> selectedFilePath() const;
    static void setCurrentMovie(const std::shared_ptr<UIViewController> &detail, const std::shared_ptr<MovieModel> &movie);

    std::shared_ptr<DownloadManager> downloadManager_;
    // The tasks in the order the grid shows them (the manager's list at the last reload, less
    // those removed since), so an event finds its own row even when the lists moved apart.
    std::vector<unsigned long long> shownTasks_;
    std::vector<std::shared_ptr<StreamResolver>> downloadResolutions_;
    // What the open sheets act on, fixed when they open.
    unsigned long long sheetTask_ = 0;
    QString sheetFile_;
};

// Registers the downloads screen and its cells with the storyboard's class registry.
void registerDownloadsClasses();
