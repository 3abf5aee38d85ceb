/*
 * Fills every thread of Qt's global pool with a blocker and runs fn on the calling thread. It
 * returns whether fn finished within patience. If patience runs out, a watchdog releases the
 * blockers so work fn queued on the pool can run and fn can return.
 */
#include "GlobalPoolHold.h"

#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <thread>

bool runsWithoutGlobalPool(const std::function<void()> &fn, std::chrono::milliseconds patience)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false, finished = false, gaveUp = false;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            std::unique_lock lock(mutex);
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            --holding;
            changed.notify_all();
        });
    {
        std::unique_lock lock(mutex);
        // fn starts only once every holder is running, so no pool thread is free.
        changed.wait(lock, [&] { return holding == threads; });
    }
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // gaveUp is set only if patience passes before fn has finished.
        if (!changed.wait_for(lock, patience, [&] { return finished; })) {
            gaveUp = true;
            release = true;
            changed.notify_all();
        }
    });
    fn();
    std::unique_lock lock(mutex);
    finished = true;
    release = true;
    changed.notify_all();
    // The watchdog needs the mutex to see finished, so it is released before the join.
    lock.unlock();
    watchdog.join();
    lock.lock();
    // The holders run on the pool and reference this frame: they must be gone before it is.
    changed.wait(lock, [&] { return holding == 0; });
    return !gaveUp;
}
