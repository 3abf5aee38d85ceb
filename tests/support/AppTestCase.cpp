/*
 * Gives each test a fresh temporary app home and a new virtual clock driving the main run loop. It
 * also removes all notification observers, clears and silences the console, and runs every
 * registered reset hook, once after this setup and again at tear-down.
 */
#include "AppTestCase.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

#include <vector>

namespace TestHooks {
static std::vector<std::function<void()>> &hooks()
{
    // A function-local static is built on first use, so hooks added during static initialisation
    // of other files find the vector ready.
    static std::vector<std::function<void()>> h;
    return h;
}
void addReset(std::function<void()> hook)
{
    hooks().push_back(std::move(hook));
}
void runResets()
{
    for (auto &h : hooks())
        h();
}
} // namespace TestHooks

void AppTestCase::SetUp()
{
    homeDir_ = std::make_unique<QTemporaryDir>();
    AppHome::setPathForTesting(homeDir_->path());
    clock = std::make_shared<VirtualClock>();
    NSRunLoop::mainRunLoop().reset();
    NSRunLoop::mainRunLoop().setClock(clock);
    NSNotificationCenter::defaultCenter().removeAllObservers();
    Console::setEcho(false);
    Console::clear();
    // Hooks run after the new home and clock are in place, so a singleton they reset starts on
    // this test's state.
    TestHooks::runResets();
}

void AppTestCase::TearDown()
{
    TestHooks::runResets();
    NSRunLoop::mainRunLoop().reset();
    NSNotificationCenter::defaultCenter().removeAllObservers();
    // The clock is detached only after the run loop is reset, and the home path is cleared before
    // its temporary folder is deleted.
    NSRunLoop::mainRunLoop().setClock(nullptr);
    AppHome::setPathForTesting(QString());
    homeDir_.reset();
}

void AppTestCase::advance(double seconds)
{
    clock->advance(seconds);
}

bool AppTestCase::waitFor(const std::function<bool()> &cond, double realTimeoutSeconds)
{
    return NSRunLoop::mainRunLoop().runUntil(cond, realTimeoutSeconds);
}

QString AppTestCase::home() const
{
    return homeDir_->path();
}
