#pragma once

#include "components/database/DatabaseBackend.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class EmbeddedStore;
struct DatabaseReadResult;

// The embedded store behind the client. One worker thread runs reads and writes in the order
// they were asked for (a read sees every earlier write); results go to the main thread.
class EmbeddedBackend final : public DatabaseBackend {
public:
    // sampleFolder: where the bundled sample files are copied when an empty store is seeded;
    // empty: the store is not seeded.
    EmbeddedBackend(const QString &storeFolder, const QString &sampleFolder);
    // Finishes the work already asked for (writes are not lost), then stops.
    ~EmbeddedBackend() override;

    void read(const QStringList &path, const DatabaseQueryParams &params, ReadDone done,
              ReadFailed failed) override;
    void write(const QStringList &path, const QJsonValue &value) override;

    // Runs on the worker after the work asked for before it (tests, tools).
    void perform(std::function<void(EmbeddedStore *)> task);
    // Blocks until the work asked for so far is done.
    void waitUntilIdle();

private:
    void run();
    void recover(const QString &why);
    void post(std::function<void()> task);
    // Main thread: hands a delivered result back to be freed on the worker, which allocated it.
    // Freeing a tree on another thread costs several times more (the memory belongs to the
    // worker's malloc arena) and slows the worker's next allocations. Copies the completion
    // kept stay valid (shared, atomically counted). No wake-up: the next task frees it.
    void retire(DatabaseReadResult result);

    std::unique_ptr<EmbeddedStore> store_;
    QString storeFolder_, sampleFolder_; // worker only
    bool reportedDamage_ = false;        // worker only
    std::shared_ptr<std::atomic<bool>> alive_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::vector<DatabaseReadResult> retired_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
