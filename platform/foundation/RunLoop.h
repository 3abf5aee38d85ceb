#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class Clock;
class QObject;
class QTimer;

using Block = std::function<void()>;
using NSRunLoopMode = std::string;

// Run-loop modes. A timer added in the default mode does not fire while the loop runs in the
// tracking mode (a scroll view is being dragged); the common modes cover both.
extern const NSRunLoopMode NSDefaultRunLoopMode;
extern const NSRunLoopMode UITrackingRunLoopMode;
extern const NSRunLoopMode NSRunLoopCommonModes;

class NSTimer final : public std::enable_shared_from_this<NSTimer> {
public:
    using TimerBlock = std::function<void(NSTimer &)>;

    // A timer not yet on any run loop.
    static std::shared_ptr<NSTimer> timerWithTimeInterval(double interval, bool repeats,
                                                          TimerBlock block);
    // Target/selector form: the timer holds its target strongly until it is invalidated.
    template <class T>
    static std::shared_ptr<NSTimer> timerWithTimeInterval(double interval,
                                                          std::shared_ptr<T> target,
                                                          void (T::*selector)(), bool repeats)
    {
        return timerWithTimeInterval(interval, repeats,
                                     [target, selector](NSTimer &) { ((*target).*selector)(); });
    }
    // Made and added to the main run loop in the default mode.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats,
                                                                   TimerBlock block);

    void invalidate();
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireDate() const { return fireDate_; }
    // Runs the block now; a one-shot timer is then invalidated (as the platform does).
    void fire();

private:
    friend class NSRunLoop;
    NSTimer(double interval, bool repeats, TimerBlock block);

    double interval_;
    bool repeats_;
    TimerBlock block_;
    bool valid_ = true;
    double fireDate_ = 0;
    std::set<NSRunLoopMode> modes_;
    unsigned long long order_ = 0;
};

// The main thread's run loop, over Qt's event loop. All app code runs on its thread; other threads
// hand results over with dispatchMain().
class NSRunLoop final {
public:
    static NSRunLoop &mainRunLoop();
    static NSRunLoop &currentRunLoop() { return mainRunLoop(); }

    // The clock; the real one unless a test installed another.
    Clock &clock() const { return *clock_; }
    void setClock(std::shared_ptr<Clock> clock);
    double now() const;

    void addTimer(const std::shared_ptr<NSTimer> &timer, const NSRunLoopMode &mode);

    const NSRunLoopMode &currentMode() const { return modes_.back(); }
    // A scroll view enters the tracking mode when a drag begins and leaves it when it ends.
    void pushMode(const NSRunLoopMode &mode);
    void popMode();

    // Thread-safe: runs the block on the main thread, after the blocks posted before it.
    static void dispatchMain(Block block);
    // Main thread: runs the block when the current turn of the loop ends (layout and display
    // passes, appearance transitions that finish "one turn later").
    void performAtEndOfTurn(Block block);

    // Runs posted blocks, end-of-turn blocks and (virtual clock) overdue timers until none is left.
    void drainMainQueue();
    // Virtual clock only: moves time forward, firing due timers in order.
    void advanceVirtualTime(double seconds);
    // Spins Qt events and the main queue until cond holds or the real timeout passes; returns
    // cond's last answer. For tests that wait on threads or sockets.
    bool runUntil(const std::function<bool()> &cond, double realTimeoutSeconds = 5.0);

    // Test isolation: drops every timer and queued block and returns to the default mode.
    void reset();

private:
    NSRunLoop();
    std::shared_ptr<NSTimer> nextDueTimer(double upTo) const;
    void fireTimer(const std::shared_ptr<NSTimer> &timer);
    void drainEndOfTurn();
    bool runOneQueued();
    void scheduleWakeUp();
    void requestDrain();

    std::shared_ptr<Clock> clock_;
    std::vector<std::shared_ptr<NSTimer>> timers_;
    std::vector<NSRunLoopMode> modes_;
    std::vector<Block> endOfTurn_;
    unsigned long long nextOrder_ = 0;

    std::mutex queueMutex_;
    std::vector<Block> queue_;
    bool drainRequested_ = false;

    QObject *pump_ = nullptr;
    QTimer *wakeUp_ = nullptr;
};
