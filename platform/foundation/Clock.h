#pragma once

// Where the run loop reads the time. The app runs on the real clock; tests install a VirtualClock
// so that timers of several seconds cost no real time.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary start; never goes backwards.
    virtual double now() const = 0;
    // The calendar time, seconds since 1970-01-01 UTC (dates kept in files: prompts, checks).
    virtual double wallTime() const = 0;
    virtual bool isVirtual() const { return false; }
};

class RealClock final : public Clock {
public:
    RealClock();
    double now() const override;
    double wallTime() const override;

private:
    long long startNs_;
};

class VirtualClock final : public Clock {
public:
    double now() const override { return now_; }
    // A fixed calendar start (2026-01-01 00:00 UTC unless set) plus the virtual time.
    double wallTime() const override { return wallStart_ + now_; }
    void setWallStart(double secondsSince1970) { wallStart_ = secondsSince1970; }
    bool isVirtual() const override { return true; }

    // Moves time forward, firing every due timer of the main run loop in time order and draining
    // the main queue after each. Only the main run loop's owner thread may call it.
    void advance(double seconds);

    // Used by the run loop while it steps through due timers.
    void setNow(double t) { if (t > now_) now_ = t; }

private:
    double now_ = 0;
    double wallStart_ = 1767225600;
};
