/*
 * Runs every store operation on one worker thread, fed by a FIFO queue under mutex_. post appends
 * a task and wakes the worker, run takes and runs tasks one at a time, and waitUntilIdle blocks on
 * idle_ until the queue is empty and no task is running. The constructor's first task opens the
 * store, repairs it through recover when it is damaged, and seeds or completes the sample
 * catalogue, so every later read or write meets an opened or null store_. Read results reach the
 * main thread through NSRunLoop::dispatchMain, guarded by the shared alive_ flag, and return
 * through retire to be freed on the worker.
 */
#include "components/database/EmbeddedBackend.h"

#include "components/database/DatabaseLog.h"
#include "components/database/DatabaseQueryParams.h"
#include "components/database/EmbeddedStore.h"
#include "components/database/SampleCatalogue.h"
#include "platform/foundation/RunLoop.h"

EmbeddedBackend::EmbeddedBackend(const QString &storeFolder, const QString &sampleFolder)
    : alive_(std::make_shared<std::atomic<bool>>(true))
{
    // The worker starts before the opening task is queued and waits on wake_ until post adds it,
    // so none of the opening work runs on the calling thread.
    worker_ = std::thread([this] { run(); });
    // Opening is the first task in the queue, so every read or write posted after construction
    // runs after it. The folders are copied into worker-only fields so that recover can reuse
    // them.
    post([this, storeFolder, sampleFolder] {
        storeFolder_ = storeFolder;
        sampleFolder_ = sampleFolder;
        QString error;
        bool damaged = false;
        // damaged is set only for a corruption status or a folder that lost its CURRENT file, and
        // only then is a repair tried. Any other failure leaves store_ null, so each read fails
        // with "no store".
        store_ = EmbeddedStore::open(storeFolder, &error, EmbeddedStore::defaultIndexes(), &damaged);
        if (!store_ && damaged) {
            recover(error);
            return;
        }
        if (!store_) {
            qCWarning(lcDatabase).noquote() << "Database store could not be opened:" << error;
            return;
        }
        // Damage met while looking (a store that only reads as empty) is repaired first: seeding
        // over it would replace the catalogue it holds.
        const bool seeding = !sampleFolder.isEmpty() && SampleCatalogue::needsSeeding(*store_);
        if (store_->isDamaged()) {
            recover(QStringLiteral("a damaged block"));
            return;
        }
        // A store already seeded from this sample only gets its files completed, and a negative
        // count from completeFiles is logged as a failure.
        if (seeding) {
            if (!SampleCatalogue::seed(*store_, sampleFolder, &error))
                qCWarning(lcDatabase).noquote() << "Sample catalogue not imported:" << error;
        } else if (!sampleFolder.isEmpty() && SampleCatalogue::holdsSample(*store_, sampleFolder)
                   && SampleCatalogue::completeFiles(sampleFolder, &error) < 0) {
            qCWarning(lcDatabase).noquote() << "Sample files not copied:" << error;
        }
        // Seeding or copying can meet damage too, and it is repaired afterwards through the same
        // recovery path.
        if (store_->isDamaged())
            recover(QStringLiteral("a damaged block"));
    });
}

// Worker: the store met damage. It is repaired (LevelDB salvages every record it can still
// read; a lost CURRENT file is rebuilt from the store's files), never recreated, and its indexes
// rebuilt from the records kept. A sample catalogue gets the records it lost imported again; a
// catalogue imported with the tool is kept as it is (the sample never replaces or mixes into
// it); only a store left with no catalogue at all is seeded again. What else it held
// (suggestions under "Queries") is kept. Said once, saying what was done.
void EmbeddedBackend::recover(const QString &why)
{
    // The old handle is closed first: LevelDB's repair takes the folder's lock, which an open
    // store holds.
    store_.reset();
    QString error;
    QString outcome;
    bool ok = EmbeddedStore::repair(storeFolder_, &error);
    if (ok) {
        // Index entries may point at records the repair dropped, so they are all deleted and
        // rebuilt from the records kept.
        store_ = EmbeddedStore::open(storeFolder_, &error);
        ok = store_ && store_->rebuildIndexes(&error);
    }
    if (ok && !sampleFolder_.isEmpty()) {
        qint64 count = 0;
        if (SampleCatalogue::needsSeeding(*store_)) {
            ok = !store_->isDamaged() && SampleCatalogue::seed(*store_, sampleFolder_, &error, &count);
            outcome = QString("no catalogue was left, so the sample catalogue's %1 records were imported "
                              "again").arg(count);
        } else if (SampleCatalogue::holdsSample(*store_, sampleFolder_)) {
            qint64 present = 0;
            // restoreMissing gives the number of records imported, or a negative value on failure.
            // When present is 0 but records were imported, the catalogue is reported as having
            // been emptied. For example, present 120 and count 3 gives "3 missing catalogue
            // records were imported again".
            ok = (count = SampleCatalogue::restoreMissing(*store_, sampleFolder_, &error, &present)) >= 0
                && SampleCatalogue::completeFiles(sampleFolder_, &error) >= 0;
            outcome = present > 0 || count == 0
                ? QString("%1 missing catalogue records were imported again").arg(count)
                : QString("no catalogue records were left, so the sample catalogue's %1 records were "
                          "imported again").arg(count);
        } else {
            // A catalogue imported with the tool is only counted, so the message can say how many
            // records survived.
            store_->forEachRecord([&](const QString &, const QString *, const QJsonValue &) {
                ++count;
                return true;
            });
            outcome = QString("%1 records were kept; the catalogue was imported with the catalogue tool, "
                              "so records it lost cannot be imported again").arg(count);
        }
    }
    // Damage met during the repair, reseeding or restoring counts as a failure.
    ok = ok && !store_->isDamaged();
    // Only the first recovery of this backend is logged; every later one returns here.
    if (reportedDamage_)
        return;
    reportedDamage_ = true;
    if (ok && !outcome.isEmpty())
        qCWarning(lcDatabase).noquote()
            << QString("The catalogue store was damaged (%1). It has been repaired; %2.").arg(why, outcome);
    else if (ok)
        qCWarning(lcDatabase).noquote() << QString("The catalogue store was damaged (%1). It has been repaired.").arg(why);
    else
        qCWarning(lcDatabase).noquote()
            << QString("The catalogue store is damaged (%1) and could not be repaired: %2")
                   .arg(why, error);
    if (!ok)
        store_.reset(); // reads now fail, each logged, rather than show a partial catalogue
}

EmbeddedBackend::~EmbeddedBackend()
{
    // alive_ is cleared first, so completions already dispatched to the main thread drop their
    // results. run empties tasks_ before returning, so queued writes still reach the store before
    // the join.
    alive_->store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void EmbeddedBackend::run()
{
    for (;;) {
        std::function<void()> task;
        std::vector<DatabaseReadResult> retired;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            busy_ = false;
            // idle_ is notified while the lock is held and the previous task is done, so
            // waitUntilIdle rechecks its condition at a point where nothing is running.
            idle_.notify_all();
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Results handed back by the main thread are taken under the lock and freed outside
            // it.
            retired.swap(retired_);
            // The queue can be empty here only when stopping_ is set, because the wait above
            // returns for no other reason.
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            busy_ = true;
        }
        retired.clear(); // before the task: its cost counts towards the read that follows
        task();
    }
}

void EmbeddedBackend::retire(DatabaseReadResult result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    retired_.push_back(std::move(result));
}

void EmbeddedBackend::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // notify_one is enough because there is exactly one worker.
    wake_.notify_one();
}

void EmbeddedBackend::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

void EmbeddedBackend::perform(std::function<void(EmbeddedStore *)> task)
{
    // The task gets the raw store pointer, which is null when opening or repair failed.
    post([this, task = std::move(task)] { task(store_.get()); });
}

void EmbeddedBackend::read(const QStringList &path, const DatabaseQueryParams &params, ReadDone done,
                           ReadFailed failed)
{
    // alive is captured by value, so the flag outlives the backend and can still be checked on the
    // main thread.
    post([this, path, params, done = std::move(done), failed = std::move(failed), alive = alive_] {
        // Logs the failure on the worker, then calls failed on the main thread only while the
        // backend is still alive.
        const auto fail = [&](const QString &why) {
            qCWarning(lcDatabase).noquote() << "Database read of" << databasePathText(path) << "failed:" << why;
            if (failed)
                NSRunLoop::dispatchMain([alive, failed, why] {
                    if (alive->load())
                        failed(why);
                });
        };
        if (!store_) {
            fail(QStringLiteral("no store"));
            return;
        }
        DatabaseReadResult r = store_->read(path, params);
        // A damaged read is repaired and then retried once; if the repair left no store, the read
        // fails.
        if (r.damaged) {
            recover(QStringLiteral("found reading ") + databasePathText(path));
            if (!store_) {
                fail(QStringLiteral("the store is damaged"));
                return;
            }
            r = store_->read(path, params);
        }
        if (!r.ok) {
            fail(r.error);
            return;
        }
        // The result is moved into the main-thread completion and, after done runs, is sent back
        // through retire so its tree is freed on the worker.
        NSRunLoop::dispatchMain([this, alive, done, r = std::move(r)]() mutable {
            if (!alive->load())
                return;
            done(r.value, r.orderedKeys);
            if (alive->load()) // the completion may have closed the database
                retire(std::move(r));
        });
    });
}

void EmbeddedBackend::write(const QStringList &path, const QJsonValue &value)
{
    post([this, path, value] {
        QString error = QStringLiteral("no store");
        bool written = store_ && store_->write(path, value, &error);
        // Damage is checked even after a successful write. The write is retried only when it had
        // failed and a store remains after repair.
        if (store_ && store_->isDamaged()) {
            recover(QStringLiteral("found writing ") + databasePathText(path));
            if (!written && store_)
                written = store_->write(path, value, &error);
        }
        if (!written)
            qCWarning(lcDatabase).noquote()
                << "Database write of" << databasePathText(path) << "failed:" << error;
    });
}
