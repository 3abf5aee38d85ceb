/*
 * Keeps the download list on the main thread and drives a DownloadEngine on its own "downloads"
 * thread. Commands go over as queued calls through tell, and the engine's reports come back
 * through the main run loop into handle. Each task's state_ entry holds a generation counter that
 * is bumped on every start and stop, so reports from an earlier run are dropped; it also holds the
 * validator and the last activity time. Each add, pause, resume, cancel, finish and failure
 * rewrites the journal, and a one-second watch fails tasks that stay silent for kStallSeconds.
 */
#include "components/downloads/DownloadManager.h"

#include "components/downloads/DesktopNotification.h"
#include "components/downloads/DownloadEngine.h"
#include "components/downloads/DownloadFileName.h"
#include "components/net/LocalURL.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

// The status texts come from the model's own text, so they match the "status" values written to
// the journal.
const QString DownloadManager::TaskStatusDownloading = DownloadModel::textOf(DownloadStatus::downloading);
const QString DownloadManager::TaskStatusPaused = DownloadModel::textOf(DownloadStatus::paused);
const QString DownloadManager::TaskStatusFailed = DownloadModel::textOf(DownloadStatus::failed);
const QString DownloadManager::PartialFileSuffix = QString::fromUtf16(kPartialFileSuffix);

struct DownloadManager::Engine {
    QThread thread;
    DownloadEngine *engine = nullptr;
};

bool DownloadManager::fetchable(const QString &text)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    // The sample catalogue's own films, and no other local file.
    return scheme == QLatin1String("file") && isAllowedLocalURL(text);
}

// The engine's callback holds a weak pointer and copies each report into a main-thread closure, so
// reports that arrive after the manager is gone are dropped. The engine moves to its thread before
// that thread starts. Restored tasks come back paused, so reading the journal sends nothing to the
// engine.
DownloadManager::Ptr DownloadManager::make(const QString &sessionIdentifier,
                                           std::weak_ptr<DownloadManagerDelegate> delegate,
                                           std::function<void()> backgroundCompletion)
{
    Ptr manager(new DownloadManager(sessionIdentifier, std::move(delegate), std::move(backgroundCompletion)));
    std::weak_ptr<DownloadManager> weak = manager;
    manager->engine_ = std::make_unique<Engine>();
    manager->engine_->engine = new DownloadEngine([weak](const DownloadReport &report) {
        NSRunLoop::dispatchMain([weak, report] {
            if (auto m = weak.lock())
                m->handle(report);
        });
    });
    manager->engine_->engine->moveToThread(&manager->engine_->thread);
    manager->engine_->thread.setObjectName(QStringLiteral("downloads"));
    manager->engine_->thread.start();
    manager->restoreJournal();
    return manager;
}

DownloadManager::DownloadManager(const QString &sessionIdentifier,
                                 std::weak_ptr<DownloadManagerDelegate> delegate,
                                 std::function<void()> backgroundCompletion)
    : sessionIdentifier_(sessionIdentifier), delegate_(std::move(delegate)),
      backgroundCompletion_(std::move(backgroundCompletion)), journalWriter_(std::make_unique<QThreadPool>())
{
    // One thread keeps journal writes in the order they were queued.
    journalWriter_->setMaxThreadCount(1);
}

DownloadManager::~DownloadManager()
{
    if (stallWatch_)
        stallWatch_->invalidate();
    // Pending journal writes finish before the manager goes away.
    journalWriter_->waitForDone();
    if (!engine_)
        return;
    // Running downloads stop with their partial files flushed; the journal brings them back.
    DownloadEngine *engine = engine_->engine;
    // The engine is deleted on its own thread, and the call blocks until that is done; only then
    // is the thread told to quit and joined.
    QMetaObject::invokeMethod(engine, [engine] { delete engine; }, Qt::BlockingQueuedConnection);
    engine_->thread.quit();
    engine_->thread.wait();
}

// Posts the call and returns at once. Calls run on the engine thread in the order they were
// posted, each with its own copy of the callable.
template <class Call> void DownloadManager::tell(Call call) const
{
    DownloadEngine *engine = engine_->engine;
    QMetaObject::invokeMethod(engine, [engine, call] { call(*engine); }, Qt::QueuedConnection);
}

void DownloadManager::waitForEngineForTesting()
{
    // Blocks until every call queued to the engine before this one has run.
    QMetaObject::invokeMethod(engine_->engine, [] {}, Qt::BlockingQueuedConnection);
}

QString DownloadManager::baseFolder() const
{
    return QDir::cleanPath(AppHome::documents());
}

QString DownloadManager::uniqueFileNameForPath(const QString &filePath)
{
    return ::uniqueFileNameForPath(filePath);
}

// Puts the id into the name. For folder "/d", name "a.mp4" and id 7, this gives "/d/a.mp4.7" plus
// the suffix. Two tasks never share a partial file, and a stray file can be traced back to its
// task.
QString DownloadManager::partialPathOf(const DownloadModel &task) const
{
    return task.destinationPath + QLatin1Char('/') + task.fileName + QLatin1Char('.')
           + QString::number(task.identifier) + PartialFileSuffix;
}

std::optional<long> DownloadManager::indexOfTask(unsigned long long identifier) const
{
    for (size_t i = 0; i < tasks_.size(); ++i)
        if (tasks_[i]->identifier == identifier)
            return static_cast<long>(i);
    return std::nullopt;
}

DownloadTaskPtr DownloadManager::taskWithIdentifier(unsigned long long identifier) const
{
    const auto i = indexOfTask(identifier);
    return i ? tasks_[static_cast<size_t>(*i)] : nullptr;
}

DownloadTaskPtr DownloadManager::taskForFile(const QString &fileName, const QString &destinationPath) const
{
    // Names and folders are normalised the same way addDownloadTask stores them, so equal requests
    // match.
    const QString name = safeFileName(fileName);
    const QString folder = QDir::cleanPath(destinationPath);
    for (const auto &task : tasks_)
        if (task->fileName == name && task->destinationPath == folder)
            return task;
    return nullptr;
}

DownloadTaskPtr DownloadManager::addDownloadTask(const QString &fileName, const QString &fileURL,
                                                 const QString &destinationPath)
{
    MIRVO_ASSERT_MAIN_THREAD();
    // Two tasks of one file would write one partial file each and race to the same name.
    if (auto existing = taskForFile(fileName, destinationPath))
        return existing;
    auto task = std::make_shared<DownloadModel>();
    // Identifiers only increase, so an id is never reused within a run.
    task->identifier = nextIdentifier_++;
    task->fileName = safeFileName(fileName);
    task->fileURL = fileURL;
    task->destinationPath = QDir::cleanPath(destinationPath);
    task->status = DownloadStatus::downloading;
    tasks_.push_back(task);
    const long index = static_cast<long>(tasks_.size() - 1);
    // A URL that cannot be fetched is never started, but it is still listed, journaled and
    // reported as started, and then it fails at the same index.
    if (fetchable(fileURL))
        start(task);
    writeJournal();
    if (auto d = delegate())
        d->downloadTaskStarted(task, index);
    if (!fetchable(fileURL) && task->status == DownloadStatus::downloading)
        failTask(task, QStringLiteral("Only http and https addresses can be downloaded: %1").arg(fileURL), 0);
    return task;
}

void DownloadManager::start(const DownloadTaskPtr &task)
{
    auto &st = state_[task->identifier];
    // Bumping the generation makes handle ignore reports from any earlier run. The activity time
    // is reset so the stall watch counts from now.
    ++st.generation;
    st.lastActivity = NSRunLoop::mainRunLoop().now();
    task->status = DownloadStatus::downloading;
    task->bytesPerSecond = 0;
    refreshFigures(*task);
    DownloadJobSpec spec;
    spec.id = task->identifier;
    spec.generation = st.generation;
    spec.url = QUrl(task->fileURL);
    spec.destinationFolder = task->destinationPath;
    spec.fileName = task->fileName;
    spec.partialPath = partialPathOf(*task);
    spec.stagingFolder = QDir::cleanPath(AppHome::caches() + QStringLiteral("/Downloads"));
    // The stored validator and size travel with the job.
    spec.validator = st.validator;
    spec.totalBytes = task->totalBytes;
    tell([spec](DownloadEngine &e) { e.start(spec); });
    updateStallWatch();
}

void DownloadManager::stopRunning(const DownloadTaskPtr &task)
{
    // The generation moves on at once, so reports already on their way from the engine are dropped
    // before the stop reaches it. The caller sets the new status.
    ++state_[task->identifier].generation;
    const auto id = task->identifier;
    tell([id](DownloadEngine &e) { e.stop(id); });
    task->bytesPerSecond = 0;
    refreshFigures(*task);
}

void DownloadManager::pauseDownloadTaskAtIndex(long index)
{
    if (index < 0 || index >= static_cast<long>(tasks_.size()))
        return;
    auto task = tasks_[static_cast<size_t>(index)];
    // Only a running task can be paused; pausing a paused or failed task does nothing.
    if (task->status != DownloadStatus::downloading)
        return;
    stopRunning(task);
    task->status = DownloadStatus::paused;
    writeJournal();
    updateStallWatch();
    if (auto d = delegate())
        d->downloadTaskPaused(task, index);
}

void DownloadManager::resumeDownloadTaskAtIndex(long index)
{
    if (index < 0 || index >= static_cast<long>(tasks_.size()))
        return;
    auto task = tasks_[static_cast<size_t>(index)];
    // Resume accepts paused and failed tasks alike, and retry goes through the same path.
    if (task->status == DownloadStatus::downloading)
        return;
    if (!fetchable(task->fileURL)) {
        failTask(task, QStringLiteral("Only http and https addresses can be downloaded: %1").arg(task->fileURL), 0);
        return;
    }
    start(task);
    writeJournal();
    if (auto d = delegate())
        d->downloadTaskResumed(task, index);
}

void DownloadManager::retryDownloadTaskAtIndex(long index)
{
    resumeDownloadTaskAtIndex(index);
}

void DownloadManager::cancelTaskAtIndex(long index)
{
    if (index < 0 || index >= static_cast<long>(tasks_.size()))
        return;
    auto task = tasks_[static_cast<size_t>(index)];
    const auto id = task->identifier;
    const QString partial = partialPathOf(*task);
    // The engine receives the partial path with the cancel command. The task leaves the list
    // whatever its status, and the delegate gets the index it had before the erase.
    tell([id, partial](DownloadEngine &e) { e.cancel(id, partial); });
    tasks_.erase(tasks_.begin() + index);
    state_.erase(id);
    writeJournal();
    updateStallWatch();
    if (auto d = delegate())
        d->downloadTaskCancelled(task, index);
}

void DownloadManager::handle(const DownloadReport &report)
{
    const auto task = taskWithIdentifier(report.id);
    // Reports for unknown tasks, or for tasks no longer downloading, are dropped. Any report that
    // is accepted counts as activity for the stall watch.
    if (!task || task->status != DownloadStatus::downloading)
        return;
    auto &st = state_[report.id];
    if (report.generation != st.generation)
        return; // from a run that was stopped since
    st.lastActivity = NSRunLoop::mainRunLoop().now();
    task->receivedBytes = report.receivedBytes;
    task->totalBytes = report.totalBytes;
    task->bytesPerSecond = report.bytesPerSecond;
    refreshFigures(*task);
    switch (report.kind) {
    case DownloadReport::Responded:
        // The validator is saved and journaled as soon as the server answers, so a later run can
        // continue against it.
        st.validator = report.validator;
        writeJournal();
        break;
    case DownloadReport::Progress:
        if (auto d = delegate()) {
            const auto index = indexOfTask(task->identifier);
            MIRVO_ASSERT(index); // reports come only for tasks still listed
            if (index)
                d->downloadTaskProgressed(task, *index);
        }
        break;
    case DownloadReport::Finished:
    case DownloadReport::DestinationMissing:
        finishTask(task, report);
        break;
    case DownloadReport::Failed:
        failTask(task, report.error, report.errorCode);
        break;
    }
}

void DownloadManager::finishTask(const DownloadTaskPtr &task, const DownloadReport &report)
{
    const auto found = indexOfTask(task->identifier);
    MIRVO_ASSERT(found);
    if (!found)
        return;
    const long index = *found;
    // The task leaves the list and state_ before any callback, so the delegate sees the list
    // without it, together with its former index.
    tasks_.erase(tasks_.begin() + index);
    state_.erase(task->identifier);
    task->progress = 1;
    task->bytesPerSecond = 0;
    refreshFigures(*task);
    task->finishedPath = report.kind == DownloadReport::Finished ? report.path : QString();
    writeJournal();
    updateStallWatch();
    auto d = delegate();
    // A missing destination first gets its own callback and then the usual finish, with an empty
    // finishedPath.
    if (d && report.kind == DownloadReport::DestinationMissing)
        d->downloadDestinationMissing(task, index, report.path);
    if (d)
        d->downloadTaskFinished(task, index);
    const bool running = std::any_of(tasks_.begin(), tasks_.end(),
                                     [](const auto &t) { return t->status == DownloadStatus::downloading; });
    if (!running && backgroundCompletion_) {
        // The platform's background session is done once nothing runs any more.
        auto completion = std::move(backgroundCompletion_);
        backgroundCompletion_ = nullptr;
        completion();
    }
}

void DownloadManager::failTask(const DownloadTaskPtr &task, const QString &error, long long code)
{
    // A failed task stays listed. It is stopped only if it was running, and the delegate gets its
    // current index.
    if (task->status == DownloadStatus::downloading)
        stopRunning(task);
    task->status = DownloadStatus::failed;
    writeJournal();
    updateStallWatch();
    const auto index = indexOfTask(task->identifier);
    MIRVO_ASSERT(index);
    if (auto d = delegate(); d && index)
        d->downloadTaskFailed(NSError(NSURLErrorDomain, code, error), task, *index);
}

void DownloadManager::refreshFigures(DownloadModel &task) const
{
    const bool known = task.totalBytes > 0;
    // With 1000 total and 250 received, progress is 0.25. A total of 0 gives 1, and an unknown
    // total of -1 gives 0.
    task.progress = known ? static_cast<float>(std::min(1.0, double(task.receivedBytes) / double(task.totalBytes)))
                          : (task.totalBytes == 0 ? 1.0f : 0.0f);
    if (task.totalBytes >= 0)
        task.totalFileSize = DownloadModel::amountForBytes(double(task.totalBytes));
    else
        task.totalFileSize.reset();
    // The downloaded amount shows once any byte has arrived or the total is known.
    if (task.receivedBytes > 0 || task.totalBytes >= 0)
        task.downloadedFileSize = DownloadModel::amountForBytes(double(task.receivedBytes));
    else
        task.downloadedFileSize.reset();
    if (task.bytesPerSecond > 0) {
        task.speed = DownloadModel::amountForBytes(task.bytesPerSecond);
        if (known) {
            // The remaining time is rounded to whole seconds. With 10,000,000 total, 1,000,000
            // received and 1000 bytes per second, 9000 s splits into 2 h 30 min 0 s.
            const long long left = static_cast<long long>(
                double(std::max(0LL, task.totalBytes - task.receivedBytes)) / task.bytesPerSecond + 0.5);
            task.remainingTime = DownloadRemainingTime{int(left / 3600), int(left / 60 % 60), int(left % 60)};
        } else {
            task.remainingTime.reset();
        }
    } else {
        task.speed.reset();
        task.remainingTime.reset();
    }
}

void DownloadManager::showLocalNotificationOnReceive(const QString &alertAction, const QString &alertBody)
{
    DesktopNotification::show(alertAction, alertBody);
}

void DownloadManager::updateStallWatch()
{
    // The timer exists only while at least one task downloads, and each change to the list turns
    // it on or off.
    const bool running = std::any_of(tasks_.begin(), tasks_.end(),
                                     [](const auto &t) { return t->status == DownloadStatus::downloading; });
    if (running && !stallWatch_) {
        std::weak_ptr<DownloadManager> weak = weak_from_this();
        stallWatch_ = NSTimer::timerWithTimeInterval(1.0, true, [weak](NSTimer &) {
            if (auto m = weak.lock())
                m->checkStalls();
        });
        // Common modes: a drag on the grid must not hold the watch back.
        NSRunLoop::mainRunLoop().addTimer(stallWatch_, NSRunLoopCommonModes);
    } else if (!running && stallWatch_) {
        stallWatch_->invalidate();
        stallWatch_.reset();
    }
}

void DownloadManager::checkStalls()
{
    const double now = NSRunLoop::mainRunLoop().now();
    // Works on a copy of the list, because failTask calls the delegate, which may change tasks_
    // during the loop.
    const auto tasks = tasks_;
    for (const auto &task : tasks) {
        if (task->status != DownloadStatus::downloading)
            continue;
        // Fails each running task whose last accepted report is at least kStallSeconds old.
        if (now - state_[task->identifier].lastActivity >= kStallSeconds)
            failTask(task, QStringLiteral("The download stalled: no data for %1 seconds").arg(kStallSeconds), 0);
    }
}
