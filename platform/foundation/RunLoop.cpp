/*
 * A main-thread run loop built on Qt's event loop. NSTimer holds a block, an interval, a fire date
 * and the modes it may fire in. NSRunLoop keeps those timers, a stack of modes, a mutex-guarded
 * queue of blocks posted from any thread and a list of end-of-turn blocks. Work reaches the loop
 * in two ways: requestDrain posts one queued call to drainMainQueue, and scheduleWakeUp arms a
 * single-shot QTimer for the earliest timer valid in the current mode. With a virtual clock that
 * QTimer stays stopped, and time moves only through advanceVirtualTime.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

const NSRunLoopMode NSDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const NSRunLoopMode UITrackingRunLoopMode = "UITrackingRunLoopMode";
// Modes are compared as plain strings; addTimer expands this one into the default and tracking
// modes rather than storing it.
const NSRunLoopMode NSRunLoopCommonModes = "kCFRunLoopCommonModes";

// ---- NSTimer ----

NSTimer::NSTimer(double interval, bool repeats, TimerBlock block)
    : interval_(std::max(interval, repeats ? 0.0001 : 0.0)), repeats_(repeats),
      block_(std::move(block))
{
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(double interval, bool repeats,
                                                        TimerBlock block)
{
    // The constructor is private, so std::make_shared cannot reach it; every timer is owned by a
    // shared_ptr from here, which fire() relies on for shared_from_this.
    return std::shared_ptr<NSTimer>(new NSTimer(interval, repeats, std::move(block)));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats,
                                                                 TimerBlock block)
{
    auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
    // addTimer asserts the main thread, so this must be called there.
    NSRunLoop::mainRunLoop().addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

void NSTimer::invalidate()
{
    // The timer stays in the loop's list until the next fireTimer sweep or reset; until then
    // nextDueTimer and scheduleWakeUp skip it.
    valid_ = false;
    // Dropping the block releases what it holds (a target/selector timer's target).
    block_ = nullptr;
}

void NSTimer::fire()
{
    if (!valid_)
        return;
    // The block may drop the last outside reference to the timer; this keeps it alive until fire()
    // returns.
    auto keep = shared_from_this();
    if (block_) {
        auto block = block_; // the block may invalidate the timer while it runs
        block(*this);
    }
    // This runs after the block, so a one-shot timer reads as valid inside its own block.
    if (!repeats_)
        invalidate();
}

// ---- NSRunLoop ----

NSRunLoop &NSRunLoop::mainRunLoop()
{
    static NSRunLoop *loop = new NSRunLoop(); // lives for the process, like the platform's
    return *loop;
}

NSRunLoop::NSRunLoop() : clock_(std::make_shared<RealClock>()), modes_{NSDefaultRunLoopMode}
{
    // pump_ belongs to the thread that first calls mainRunLoop(); queued drain calls and the
    // wake-up timer are delivered on that thread.
    pump_ = new QObject();
    wakeUp_ = new QTimer(pump_);
    wakeUp_->setSingleShot(true);
    wakeUp_->setTimerType(Qt::PreciseTimer);
    // After a wake-up, the drain fires due timers and rescheduling arms the timer for the next
    // earliest fire date.
    QObject::connect(wakeUp_, &QTimer::timeout, pump_, [this] {
        drainMainQueue();
        scheduleWakeUp();
    });
}

void NSRunLoop::setClock(std::shared_ptr<Clock> clock)
{
    // A null clock falls back to the real one; the wake-up is rearmed because fire dates are now
    // measured against the new clock.
    clock_ = clock ? std::move(clock) : std::make_shared<RealClock>();
    scheduleWakeUp();
}

double NSRunLoop::now() const
{
    return clock_->now();
}

void NSRunLoop::addTimer(const std::shared_ptr<NSTimer> &timer, const NSRunLoopMode &mode)
{
    MIRVO_ASSERT_MAIN_THREAD();
    if (!timer || !timer->isValid())
        return;
    if (mode == NSRunLoopCommonModes) {
        timer->modes_.insert(NSDefaultRunLoopMode);
        timer->modes_.insert(UITrackingRunLoopMode);
    } else {
        timer->modes_.insert(mode);
    }
    // A timer already on the loop only gains the new modes; its fire date and order stay. Added in
    // the default mode and then the tracking mode, it is one entry that fires in both.
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) {
        timer->fireDate_ = now() + timer->interval_;
        // order_ breaks ties between timers with equal fire dates: the one added first fires
        // first.
        timer->order_ = nextOrder_++;
        timers_.push_back(timer);
    }
    scheduleWakeUp();
}

void NSRunLoop::pushMode(const NSRunLoopMode &mode)
{
    modes_.push_back(mode);
    scheduleWakeUp();
}

void NSRunLoop::popMode()
{
    // The base mode is never popped, so an unmatched popMode leaves the default mode current.
    if (modes_.size() > 1)
        modes_.pop_back();
    // Timers held back by the mode just left are overdue now; let them fire.
    requestDrain();
    scheduleWakeUp();
}

void NSRunLoop::dispatchMain(Block block)
{
    NSRunLoop &loop = mainRunLoop();
    {
        std::lock_guard<std::mutex> lock(loop.queueMutex_);
        loop.queue_.push_back(std::move(block));
    }
    // requestDrain takes the same mutex, so it is called only after the lock above is released.
    loop.requestDrain();
}

void NSRunLoop::performAtEndOfTurn(Block block)
{
    MIRVO_ASSERT_MAIN_THREAD();
    endOfTurn_.push_back(std::move(block));
    requestDrain();
}

void NSRunLoop::requestDrain()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // At most one queued drainMainQueue call is pending at a time. The flag is cleared when a
        // drain starts, so a request made during a drain posts another.
        if (drainRequested_)
            return;
        drainRequested_ = true;
    }
    QMetaObject::invokeMethod(pump_, [this] { drainMainQueue(); }, Qt::QueuedConnection);
}

bool NSRunLoop::runOneQueued()
{
    Block block;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // The lock is released before the block runs, so a block can call dispatchMain without
        // deadlocking; blocks run in posting order.
        if (queue_.empty())
            return false;
        block = std::move(queue_.front());
        queue_.erase(queue_.begin());
    }
    if (block)
        block();
    drainEndOfTurn();
    return true;
}

void NSRunLoop::drainEndOfTurn()
{
    // Blocks may add further end-of-turn work; it runs in the same drain.
    while (!endOfTurn_.empty()) {
        // A moved-from vector's contents are unspecified, so clear() makes it empty. Blocks added
        // while these run land in it, and the while loop runs them.
        auto blocks = std::move(endOfTurn_);
        endOfTurn_.clear();
        for (auto &b : blocks)
            if (b)
                b();
    }
}

void NSRunLoop::drainMainQueue()
{
    MIRVO_ASSERT_MAIN_THREAD();
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        drainRequested_ = false;
    }
    drainEndOfTurn();
    // Each pass runs at most one posted block and one due timer, each followed by end-of-turn
    // blocks. The loop stops after a pass that does neither.
    for (;;) {
        bool didWork = runOneQueued();
        if (auto timer = nextDueTimer(now())) {
            fireTimer(timer);
            didWork = true;
        }
        if (!didWork)
            break;
    }
}

std::shared_ptr<NSTimer> NSRunLoop::nextDueTimer(double upTo) const
{
    std::shared_ptr<NSTimer> best;
    const NSRunLoopMode &mode = currentMode();
    for (const auto &t : timers_) {
        // A timer is skipped if it is invalid, not registered for the current mode, or not due by
        // upTo.
        if (!t->valid_ || !t->modes_.count(mode) || t->fireDate_ > upTo)
            continue;
        // Earliest fire date wins; two timers both due at 10.0 fire in the order they were added.
        if (!best || t->fireDate_ < best->fireDate_
            || (t->fireDate_ == best->fireDate_ && t->order_ < best->order_))
            best = t;
    }
    return best;
}

void NSRunLoop::fireTimer(const std::shared_ptr<NSTimer> &timer)
{
    double t = now();
    // Worked case with interval 1, fire date 10 and now 13.5: next is 11, which is past, so
    // ceil(2.5)=3 intervals are added, giving 14. The second check catches a sum that rounds back
    // onto t. The date is set before the block runs, so the block sees the next fire date.
    if (timer->repeats_) {
        // Missed fire dates are skipped, not caught up, as the platform does.
        double next = timer->fireDate_ + timer->interval_;
        if (next <= t)
            next += std::ceil((t - next) / timer->interval_ + 1e-9) * timer->interval_;
        if (next <= t)
            next += timer->interval_;
        timer->fireDate_ = next;
    }
    timer->fire();
    drainEndOfTurn();
    // This sweep removes one-shot timers after they fire, along with any timer invalidated by the
    // block or by end-of-turn work.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const auto &x) { return !x->valid_; }),
                  timers_.end());
}

void NSRunLoop::advanceVirtualTime(double seconds)
{
    // The static_cast relies on isVirtual() being true only for a VirtualClock.
    auto *virt = clock_->isVirtual() ? static_cast<VirtualClock *>(clock_.get()) : nullptr;
    if (!virt)
        return;
    const double target = virt->now() + std::max(0.0, seconds);
    drainMainQueue();
    // Each timer fires with the clock set to its own fire date. A repeating timer with interval 1,
    // advanced 3 seconds from 0, fires at 1, 2 and 3. Only timers in the current mode are
    // considered.
    while (auto timer = nextDueTimer(target)) {
        virt->setNow(timer->fireDate_);
        fireTimer(timer);
        drainMainQueue();
    }
    // The clock ends at the target even when no timer was due.
    virt->setNow(target);
    drainMainQueue();
}

bool NSRunLoop::runUntil(const std::function<bool()> &cond, double realTimeoutSeconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        drainMainQueue();
        if (cond())
            return true;
        // cond is checked after at least one drain before any timeout, which is in real
        // milliseconds.
        if (elapsed.elapsed() > realTimeoutSeconds * 1000)
            return false;
        // Without an application object, no Qt events are delivered, so only the direct drains
        // above run work. The sleep keeps the loop from spinning.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

void NSRunLoop::reset()
{
    // Invalidating drops each timer's block and whatever it captured, even when other code still
    // holds the timer.
    for (auto &t : timers_)
        t->invalidate();
    timers_.clear();
    endOfTurn_.clear();
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.clear();
    }
    modes_ = {NSDefaultRunLoopMode};
    scheduleWakeUp();
}

void NSRunLoop::scheduleWakeUp()
{
    // Under a virtual clock, timers fire only from drainMainQueue and advanceVirtualTime.
    if (clock_->isVirtual()) {
        wakeUp_->stop();
        return;
    }
    double earliest = -1;
    const NSRunLoopMode &mode = currentMode();
    for (const auto &t : timers_)
        if (t->valid_ && t->modes_.count(mode) && (earliest < 0 || t->fireDate_ < earliest))
            earliest = t->fireDate_;
    if (earliest < 0) {
        wakeUp_->stop();
        return;
    }
    // An overdue timer gives 0 ms, a wake-up on the next event-loop pass; 0.25 s away gives 250.5,
    // truncated to 250 ms. The cap keeps the value within int.
    double ms = std::max(0.0, (earliest - now()) * 1000.0);
    wakeUp_->start(int(std::min(ms + 0.5, 2e9)));
}
