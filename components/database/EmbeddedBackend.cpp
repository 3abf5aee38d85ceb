#include "components/database/EmbeddedBackend.h"

#include "components/database/DatabaseLog.h"
#include "components/database/DatabaseQueryParams.h"
#include "components/database/EmbeddedStore.h"
#include "components/database/SampleCatalogue.h"
#include "platform/foundation/RunLoop.h"

EmbeddedBackend::EmbeddedBackend(const QString &storeFolder, const QString &sampleFolder)
    : alive_(std::make_shared<std::atomic<bool>>(true))
{
    worker_ = std::thread([this] { run(); });
    post([this, storeFolder, sampleFolder] {
        QString error;
        store_ = EmbeddedStore::open(storeFolder, &error);
        if (!store_) {
            qCWarning(lcDatabase).noquote() << "Database store could not be opened:" << error;
            return;
        }
        if (!sampleFolder.isEmpty() && SampleCatalogue::needsSeeding(*store_)
            && !SampleCatalogue::seed(*store_, sampleFolder, &error))
            qCWarning(lcDatabase).noquote() << "Sample catalogue not imported:" << error;
    });
}

EmbeddedBackend::~EmbeddedBackend()
{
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
            idle_.notify_all();
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            retired.swap(retired_);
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
    wake_.notify_one();
}

void EmbeddedBackend::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

void EmbeddedBackend::perform(std::function<void(EmbeddedStore *)> task)
{
    post([this, task = std::move(task)] { task(store_.get()); });
}

void EmbeddedBackend::read(const QStringList &path, const DatabaseQueryParams &params, ReadDone done)
{
    post([this, path, params, done = std::move(done), alive = alive_] {
        if (!store_) {
            qCWarning(lcDatabase).noquote()
                << "Database read of" << databasePathText(path) << "failed: no store";
            return;
        }
        DatabaseReadResult r = store_->read(path, params);
        if (!r.ok) {
            qCWarning(lcDatabase).noquote()
                << "Database read of" << databasePathText(path) << "failed:" << r.error;
            return;
        }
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
        if (!store_ || !store_->write(path, value, &error))
            qCWarning(lcDatabase).noquote()
                << "Database write of" << databasePathText(path) << "failed:" << error;
    });
}
