#pragma once

#include <algorithm>

// The waits between attempts at something that failed: the first wait, doubled after each
// further failure, never longer than the cap. Slow enough that an outage costs the other side a
// request a minute at most, quick enough that a short outage is over unnoticed.
class RetryBackoff final {
public:
    explicit RetryBackoff(double firstSeconds = 2, double capSeconds = 60)
        : first_(firstSeconds), cap_(capSeconds), next_(firstSeconds)
    {
    }

    // The wait before the next attempt; the one after it is twice as long (up to the cap).
    double next()
    {
        const double wait = next_;
        next_ = std::min(cap_, next_ * 2);
        return wait;
    }
    // After a success: the next failure waits the first wait again.
    void reset() { next_ = first_; }

private:
    double first_;
    double cap_;
    double next_;
};
