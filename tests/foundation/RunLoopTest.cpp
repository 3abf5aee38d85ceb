/*
 * Exercises the main run loop's timers, run-loop modes, cross-thread dispatch and notification
 * center against the fixture's virtual clock. advance() moves that clock forward, so timers fire
 * without real waiting. Each test schedules work, advances by a chosen amount, then checks which
 * callbacks ran and in what order.
 */
#include "AppTestCase.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <thread>

class RunLoopTest : public AppTestCase {};

TEST_F(RunLoopTest, TimersFireInTimeOrderOnTheVirtualClock)
{
    std::vector<std::string> fired;
    NSTimer::scheduledTimerWithTimeInterval(7.0, false, [&](NSTimer &) { fired.push_back("7s"); });
    NSTimer::scheduledTimerWithTimeInterval(0.5, false, [&](NSTimer &) { fired.push_back("0.5s"); });
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](NSTimer &) { fired.push_back("1s"); });
    // Timers were scheduled out of due order, so 0.99 s releases only the 0.5 s one, and the later
    // advance must fire the 1 s timer before the 7 s one.
    advance(0.99);
    EXPECT_EQ(fired, (std::vector<std::string>{"0.5s"}));
    advance(10);
    EXPECT_EQ(fired, (std::vector<std::string>{"0.5s", "1s", "7s"}));
}

TEST_F(RunLoopTest, RepeatingTimerFiresEachIntervalUntilInvalidated)
{
    int ticks = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0 / 30, true, [&](NSTimer &) { ++ticks; });
    // The extra microsecond keeps the thirtieth tick, due at 30 × (1/30) = 1.0 s, inside the
    // window even if the summed intervals land slightly past 1.0.
    advance(1.0 + 1e-6);
    EXPECT_EQ(ticks, 30);
    timer->invalidate();
    advance(1.0);
    EXPECT_EQ(ticks, 30);
}

TEST_F(RunLoopTest, DefaultModeTimerWaitsWhileTrackingAndCommonModeTimerDoesNot)
{
    int defaultTicks = 0, commonTicks = 0;
    NSTimer::scheduledTimerWithTimeInterval(0.1, true, [&](NSTimer &) { ++defaultTicks; });
    auto common = NSTimer::timerWithTimeInterval(0.1, true, [&](NSTimer &) { ++commonTicks; });
    NSRunLoop::mainRunLoop().addTimer(common, NSRunLoopCommonModes);

    // While tracking mode is current, only the timer added for common modes ticks: ten 0.1 s
    // intervals in just over a second.
    NSRunLoop::mainRunLoop().pushMode(UITrackingRunLoopMode);
    advance(1.0 + 1e-6);
    EXPECT_EQ(defaultTicks, 0);
    EXPECT_EQ(commonTicks, 10);

    NSRunLoop::mainRunLoop().popMode();
    // A zero advance lets the run loop service the default-mode timer, which went overdue about
    // ten times; it fires once, not ten times.
    advance(0);
    EXPECT_EQ(defaultTicks, 1) << "an overdue timer fires once when its mode returns";
}

TEST_F(RunLoopTest, BlocksPostedFromOtherThreadsRunOnTheMainThreadInOrder)
{
    std::vector<int> order;
    const auto mainId = std::this_thread::get_id();
    bool onMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            NSRunLoop::dispatchMain([&, i] {
                onMain = onMain && std::this_thread::get_id() == mainId;
                order.push_back(i);
            });
    });
    worker.join();
    // join only shows that the blocks were posted; waitFor holds the checks until the main thread
    // has run all three.
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onMain);
}

TEST_F(RunLoopTest, NotificationObserversFilterBySenderAndCanBeRemoved)
{
    auto &nc = NSNotificationCenter::defaultCenter();
    int a = 0, any = 0;
    int senderA = 0, senderB = 0;
    nc.addObserverForName("Interstitials", &senderA, [&](const NSNotification &) { ++a; });
    auto token = nc.addObserverForName("Interstitials", nullptr, [&](const NSNotification &) { ++any; });
    nc.postNotificationName("Interstitials", &senderA);
    nc.postNotificationName("Interstitials", &senderB);
    nc.removeObserver(token);
    nc.postNotificationName("Interstitials", &senderB);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(any, 2);
}
