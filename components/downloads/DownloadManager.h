#pragma once

#include "components/downloads/DownloadModel.h"
#include "platform/foundation/NSError.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class NSTimer;
class QThreadPool;
struct DownloadReport;

using DownloadTaskPtr = std::shared_ptr<DownloadModel>;

// The manager's events, on the main thread. The index is the task's position in the manager's
// list at the moment of the call; the task itself (its identifier) is the stable way to find it
// again later. Cancelled and finished tasks have already left the list: their index is the one
// they had.
class DownloadManagerDelegate {
public:
    virtual ~DownloadManagerDelegate() = default;
    virtual void downloadTaskStarted(const DownloadTaskPtr &, long /*index*/) {}
    virtual void interruptedTasksRestored(const std::vector<DownloadTaskPtr> &) {}
    virtual void downloadTaskProgressed(const DownloadTaskPtr &, long /*index*/) {}
    virtual void downloadTaskPaused(const DownloadTaskPtr &, long /*index*/) {}
    virtual void downloadTaskResumed(const DownloadTaskPtr &, long /*index*/) {}
    virtual void downloadTaskCancelled(const DownloadTaskPtr &, long /*index*/) {}
    virtual void downloadTaskFinished(const DownloadTaskPtr &, long /*index*/) {}
    virtual void downloadTaskFailed(const NSError &, const DownloadTaskPtr &, long /*index*/) {}
    // The finished file is at `location` because its destination folder went away meanwhile.
    virtual void downloadDestinationMissing(const DownloadTaskPtr &, long /*index*/,
                                            const QString & /*location*/) {}
};

// The app's download manager: real HTTP(S) downloads on a thread of their own (network and disk),
// events on the main thread. Data goes to a partial file beside the destination and is renamed
// into place only once complete and synced; pause, resume and retry continue from the bytes on
// disk when the server proves (ETag or Last-Modified) that the file is the same. Tasks are
// journalled in the app home and come back, paused, after a quit or a crash.
class DownloadManager final : public std::enable_shared_from_this<DownloadManager> {
public:
    using Ptr = std::shared_ptr<DownloadManager>;

    // Status texts of a task (DownloadModel::statusText() of its three states).
    static const QString TaskStatusDownloading;
    static const QString TaskStatusPaused;
    static const QString TaskStatusFailed;

    // The suffix of partial files; listings of a download folder leave them out.
    static const QString PartialFileSuffix;

    // Restores the journalled tasks of the session; the restored event follows on a later turn.
    static Ptr make(const QString &sessionIdentifier, std::weak_ptr<DownloadManagerDelegate> delegate,
                    std::function<void()> backgroundCompletion = {});
    ~DownloadManager();
    DownloadManager(const DownloadManager &) = delete;
    DownloadManager &operator=(const DownloadManager &) = delete;

    const QString &sessionIdentifier() const { return sessionIdentifier_; }
    std::shared_ptr<DownloadManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<DownloadManagerDelegate> d) { delegate_ = std::move(d); }

    // The documents folder: "/My Downloads" lies under it.
    QString baseFolder() const;

    // The tasks in order (finished and cancelled ones leave the list).
    const std::vector<DownloadTaskPtr> &downloadingArray() const { return tasks_; }

    // Starts a download of fileURL into destinationPath/fileName. The file name is made safe as
    // one path component (separators in it cannot reach another folder). A file is never fetched
    // twice at once: while a task for the same name in the same folder is in the list, nothing is
    // added and that task is returned; otherwise the new task.
    DownloadTaskPtr addDownloadTask(const QString &fileName, const QString &fileURL, const QString &destinationPath);
    // The listed task that downloads fileName (as addDownloadTask names it) into destinationPath.
    DownloadTaskPtr taskForFile(const QString &fileName, const QString &destinationPath) const;

    // The four operations on the task at an index of the list; an index out of range does nothing.
    void pauseDownloadTaskAtIndex(long index);
    void resumeDownloadTaskAtIndex(long index);
    void retryDownloadTaskAtIndex(long index);
    void cancelTaskAtIndex(long index);

    // Finding a task again by its identifier.
    std::optional<long> indexOfTask(unsigned long long identifier) const;
    DownloadTaskPtr taskWithIdentifier(unsigned long long identifier) const;

    // A local notification (the desktop's notification service, else a console line).
    void showLocalNotificationOnReceive(const QString &alertAction, const QString &alertBody);

    // A file name, without folder, not yet used in the folder of filePath: the path's own name
    // when it is free, else "name 1.ext", "name 2.ext"...
    static QString uniqueFileNameForPath(const QString &filePath);

    // How long without a byte before a running download fails as stalled.
    static constexpr double kStallSeconds = 60.0;

    // Waits for the network thread to finish what it was told (tests and benchmarks).
    void waitForEngineForTesting();

private:
    DownloadManager(const QString &sessionIdentifier, std::weak_ptr<DownloadManagerDelegate> delegate,
                    std::function<void()> backgroundCompletion);
    struct Engine;
    // What only the manager keeps of a task.
    struct TaskState {
        unsigned generation = 0; // a stop or restart makes the reports of the run before stale
        double lastActivity = 0; // clock time of the last byte (or of the start)
        QString validator;
    };

    void start(const DownloadTaskPtr &task);
    void stopRunning(const DownloadTaskPtr &task);
    void handle(const DownloadReport &report);
    void finishTask(const DownloadTaskPtr &task, const DownloadReport &report);
    void failTask(const DownloadTaskPtr &task, const QString &error, long long code);
    void refreshFigures(DownloadModel &task) const;
    QString partialPathOf(const DownloadModel &task) const;
    void restoreJournal();
    bool takeUpPartialFiles();
    void writeJournal() const;
    static bool fetchable(const QString &url);
    QString journalPath() const;
    void updateStallWatch();
    void checkStalls();
    template <class Call> void tell(Call call) const;

    QString sessionIdentifier_;
    std::weak_ptr<DownloadManagerDelegate> delegate_;
    std::function<void()> backgroundCompletion_;
    std::vector<DownloadTaskPtr> tasks_;
    std::map<unsigned long long, TaskState> state_;
    unsigned long long nextIdentifier_ = 1;
    std::unique_ptr<Engine> engine_;
    // Writes the journal off the main thread (its sync can take a while on a busy disk), in order.
    std::unique_ptr<QThreadPool> journalWriter_;
    std::shared_ptr<NSTimer> stallWatch_;
};
