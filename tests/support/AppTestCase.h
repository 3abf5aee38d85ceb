#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>

class VirtualClock;

// Base fixture: a fresh temporary app home, a virtual clock on the main run loop, an empty
// console record and no observers or timers left from an earlier test.
class AppTestCase : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Moves virtual time forward, firing due timers and draining the main queue.
    void advance(double seconds);
    // Waits (in real time) for work on other threads or sockets to land on the main thread.
    bool waitFor(const std::function<bool()> &cond, double realTimeoutSeconds = 5.0);

    QString home() const;
    std::shared_ptr<VirtualClock> clock;

private:
    std::unique_ptr<QTemporaryDir> homeDir_;
};

// Layers add their own per-test clean-up here (singletons that must not leak between tests).
namespace TestHooks {
void addReset(std::function<void()> hook);
void runResets();
} // namespace TestHooks
