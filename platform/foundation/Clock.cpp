/*
 * RealClock measures seconds on the steady clock from its own construction and reads calendar time
 * from the system clock; VirtualClock::advance hands the stepping of time to the main run loop.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/RunLoop.h"

#include <chrono>

static long long monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RealClock::RealClock() : startNs_(monotonicNs()) {}

double RealClock::now() const
{
    // Subtracting the start keeps the value near zero, so the double loses little precision.
    return double(monotonicNs() - startNs_) / 1e9;
}

double RealClock::wallTime() const
{
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count()) /
           1000.0;
}

void VirtualClock::advance(double seconds)
{
    NSRunLoop::mainRunLoop().advanceVirtualTime(seconds);
}
