#include "ScrollPhysics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDecelerationRate = 0.998; // per millisecond
constexpr double kRestSpeed = 20;           // points per second below which a glide ends
constexpr double kSpring = 14;              // the bounce's angular frequency (1/s): back in ~0.4 s
constexpr double kSubstep = 0.001;          // one millisecond, so frame length never changes the path
} // namespace

void DragVelocityTracker::add(double time, CGPoint location)
{
    samples_[next_] = {time, location};
    next_ = (next_ + 1) % samples_.size();
    count_ = std::min(count_ + 1, samples_.size());
}

CGPoint DragVelocityTracker::velocity(double now) const
{
    if (count_ < 2)
        return {};
    const size_t n = samples_.size();
    const Sample &last = samples_[(next_ + n - 1) % n];
    // The oldest move still inside the window, measured up to the release.
    const Sample *first = &last;
    for (size_t i = 2; i <= count_; ++i) {
        const Sample &s = samples_[(next_ + n - i) % n];
        if (now - s.time > window)
            break;
        first = &s;
    }
    const double dt = std::max(now, last.time) - first->time;
    if (first == &last || dt <= 0)
        return {};
    return {(last.location.x - first->location.x) / dt, (last.location.y - first->location.y) / dt};
}

double rubberBand(double past, double extent)
{
    if (extent <= 0)
        return 0;
    const double shown = (1 - 1 / (std::abs(past) * 0.55 / extent + 1)) * extent;
    return past < 0 ? -shown : shown;
}

bool GlideAxis::moves(double lo, double hi) const
{
    return offset < lo || offset > hi || std::abs(velocity) >= kRestSpeed;
}

bool GlideAxis::step(double dt, double lo, double hi)
{
    for (double left = dt; left > 1e-12; left -= kSubstep) {
        const double h = std::min(kSubstep, left);
        const double edge = std::clamp(offset, lo, hi);
        const double past = offset - edge;
        if (past == 0) {
            if (std::abs(velocity) < kRestSpeed) {
                velocity = 0;
                return false;
            }
            velocity *= std::pow(kDecelerationRate, h * 1000);
            offset += velocity * h;
        } else {
            // Semi-implicit Euler on x'' = -w^2 x - 2w x' (stable at this step).
            velocity += (-kSpring * kSpring * past - 2 * kSpring * velocity) * h;
            offset += velocity * h;
            const double nowPast = offset - std::clamp(offset, lo, hi);
            if ((std::abs(nowPast) < 0.5 && std::abs(velocity) < kRestSpeed) || (nowPast * past < 0)) {
                // Settled, or crossed back over the edge: it rests there.
                offset = std::clamp(offset, lo, hi);
                velocity = 0;
                return false;
            }
        }
    }
    return true;
}
