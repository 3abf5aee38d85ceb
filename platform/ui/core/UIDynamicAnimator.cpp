/*
 * Simulates simple physics for views. Behaviours hold items and their parameters, and the animator
 * keeps its own velocity and angle state for each item, advancing it on a repeating main-run-loop
 * timer. Each tick measures the time since the last tick and splits it into steps of at most 1/60
 * s. Each step first adds gravity and any newly added item velocities and applies resistance, then
 * moves each item's centre by the average of its start and end velocities. The timer is created by
 * addBehavior when none runs, and goes on destruction, when the last behaviour is removed, or when
 * all live items are far from the reference view; start needs the animator to be owned by a
 * shared_ptr, as make does.
 */
#include "UIDynamicAnimator.h"

#include "UIView.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace {
// Both the timer interval and the largest single step: a tick 0.05 s after the last one runs three
// steps of 1/60 s.
constexpr double kStep = 1.0 / 60;
// With the default direction (0, 1), one full step adds 1000 / 60 ≈ 16.7 points/s to the vertical
// velocity.
constexpr double kPointsPerUnit = 1000; // gravity magnitude 1 = 1000 points/s^2
} // namespace

// Per-view simulation state owned by the animator; the view is held weakly, so the animator never
// keeps a view alive, and its state is dropped after the step in which it expires.
struct UIDynamicAnimator::ItemState {
    std::weak_ptr<UIView> item;
    CGPoint velocity;
    CGPoint previous; // velocity at the start of the step: the move uses the average (exact under gravity)
    double angularVelocity = 0;
    double angle = 0;
};

// Null items and items already present (compared by pointer) are ignored; the behaviour holds its
// items strongly.
void UIDynamicBehavior::addItem(const std::shared_ptr<UIView> &item)
{
    if (item && std::find(items_.begin(), items_.end(), item) == items_.end())
        items_.push_back(item);
}

void UIDynamicBehavior::removeItem(const std::shared_ptr<UIView> &item)
{
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}

CGFloat UIGravityBehavior::magnitude() const
{
    return std::hypot(direction_.dx, direction_.dy);
}

void UIGravityBehavior::setMagnitude(CGFloat m)
{
    // Keeps the current angle: direction (0, 10) has angle π/2, so setMagnitude(2) gives about (0,
    // 2). From a zero direction the angle is atan2(0, 0) = 0, so the new vector points along +x.
    const double a = angle();
    direction_ = {m * std::cos(a), m * std::sin(a)};
}

CGFloat UIGravityBehavior::angle() const
{
    return std::atan2(direction_.dy, direction_.dx);
}

void UIGravityBehavior::setAngle(CGFloat radians)
{
    // Keeps the current magnitude, so a zero direction stays zero whatever angle is set.
    const double m = magnitude();
    direction_ = {m * std::cos(radians), m * std::sin(radians)};
}

// Finds the item's record by linear search, or appends one and also adds the item to the
// behaviour's items. The returned reference points into velocities_ and is valid only until the
// next append.
UIDynamicItemBehavior::ItemVelocity &UIDynamicItemBehavior::entry(const std::shared_ptr<UIView> &item)
{
    for (auto &v : velocities_)
        if (v.item.lock() == item)
            return v;
    velocities_.push_back({item, {}, {}, 0, 0});
    addItem(item);
    return velocities_.back();
}

const UIDynamicItemBehavior::ItemVelocity *UIDynamicItemBehavior::find(const std::shared_ptr<UIView> &item) const
{
    for (auto &v : velocities_)
        if (v.item.lock() == item)
            return &v;
    return nullptr;
}

// Velocities accumulate: two calls of 1 each leave 2. A null item is ignored.
void UIDynamicItemBehavior::addAngularVelocity(CGFloat velocity, const std::shared_ptr<UIView> &item)
{
    if (item)
        entry(item).angular += velocity;
}

// The total added through this behaviour, not the item's current simulated velocity; 0 when
// nothing was added.
CGFloat UIDynamicItemBehavior::angularVelocityForItem(const std::shared_ptr<UIView> &item) const
{
    auto *v = find(item);
    return v ? v->angular : 0;
}

void UIDynamicItemBehavior::addLinearVelocity(CGPoint velocity, const std::shared_ptr<UIView> &item)
{
    if (!item)
        return;
    auto &v = entry(item);
    v.linear.x += velocity.x;
    v.linear.y += velocity.y;
}

CGPoint UIDynamicItemBehavior::linearVelocityForItem(const std::shared_ptr<UIView> &item) const
{
    auto *v = find(item);
    return v ? v->linear : CGPoint{};
}

UIDynamicAnimator::UIDynamicAnimator(const std::shared_ptr<UIView> &referenceView)
    : reference_(referenceView)
{
}

UIDynamicAnimator::~UIDynamicAnimator()
{
    stop();
}

// Linear search; a new state starts at rest with angle 0. The reference points into states_ and is
// invalidated by a later append, so callers use it at once.
UIDynamicAnimator::ItemState &UIDynamicAnimator::stateFor(const std::shared_ptr<UIView> &item)
{
    for (auto &s : states_)
        if (s.item.lock() == item)
            return s;
    states_.push_back({item, {}, {}, 0, 0});
    return states_.back();
}

// Calls start even when the timer already runs; start then returns at once.
void UIDynamicAnimator::addBehavior(const std::shared_ptr<UIDynamicBehavior> &behavior)
{
    if (!behavior || std::find(behaviors_.begin(), behaviors_.end(), behavior) != behaviors_.end())
        return;
    behaviors_.push_back(behavior);
    start();
}

void UIDynamicAnimator::removeBehavior(const std::shared_ptr<UIDynamicBehavior> &behavior)
{
    // States are kept, so velocities carry over if behaviours are added again later.
    behaviors_.erase(std::remove(behaviors_.begin(), behaviors_.end(), behavior), behaviors_.end());
    if (behaviors_.empty())
        stop();
}

void UIDynamicAnimator::removeAllBehaviors()
{
    behaviors_.clear();
    stop();
}

void UIDynamicAnimator::start()
{
    if (timer_)
        return;
    auto &loop = NSRunLoop::mainRunLoop();
    // Resetting the clock here makes the first tick's dt the time since this start, not since an
    // earlier run.
    lastTime_ = loop.now();
    // A weak capture, so the timer never keeps the animator alive; once the animator is gone the
    // timer invalidates itself.
    std::weak_ptr<UIDynamicAnimator> weak = weak_from_this();
    timer_ = NSTimer::timerWithTimeInterval(kStep, true, [weak](NSTimer &t) {
        auto self = weak.lock();
        if (!self) {
            t.invalidate();
            return;
        }
        const double now = NSRunLoop::mainRunLoop().now();
        double dt = now - self->lastTime_;
        self->lastTime_ = now;
        // Catch up in fixed steps so the motion does not depend on how late the timer fired.
        while (dt > 1e-9) {
            // dt = 0.04 runs steps of 1/60, 1/60 and about 0.0067; the 1e-9 bound stops rounding
            // leftovers from causing further tiny steps.
            const double h = std::min(dt, kStep);
            self->step(h);
            dt -= h;
        }
    });
    loop.addTimer(timer_, NSRunLoopCommonModes);
}

void UIDynamicAnimator::stop()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

void UIDynamicAnimator::step(double dt)
{
    elapsed_ += dt;
    // The snapshot must come before any forces so that the move below can average the start and
    // end velocities.
    for (auto &s : states_)
        s.previous = s.velocity;
    // Forces and per-item velocities.
    for (auto &b : behaviors_) {
        // Only gravity and item behaviours act; other behaviour types in the list are skipped.
        if (auto *g = dynamic_cast<UIGravityBehavior *>(b.get())) {
            for (auto &item : g->items()) {
                auto &s = stateFor(item);
                // An item in two gravity behaviours receives both accelerations.
                s.velocity.x += g->gravityDirection().dx * kPointsPerUnit * dt;
                s.velocity.y += g->gravityDirection().dy * kPointsPerUnit * dt;
            }
        } else if (auto *ib = dynamic_cast<UIDynamicItemBehavior *>(b.get())) {
            for (auto &p : ib->velocities_) {
                auto item = p.item.lock();
                if (!item)
                    continue;
                auto &s = stateFor(item);
                // Velocities added since the last step take effect now, once.
                s.velocity.x += p.linear.x - p.appliedLinear.x;
                s.velocity.y += p.linear.y - p.appliedLinear.y;
                if (ib->allowsRotation())
                    s.angularVelocity += p.angular - p.appliedAngular;
                // Marked as applied even when rotation is not allowed, so that angular velocity is
                // dropped, not held back.
                p.appliedLinear = p.linear;
                p.appliedAngular = p.angular;
                // The per-step factor 1 − r·dt, floored at 0: resistance 6 at 1/60 s gives 0.9. It
                // damps only velocity that is present by this point, so behaviours earlier in the
                // list are damped in the same step and later ones are not.
                const double damp = std::max(0.0, 1 - ib->resistance() * dt);
                s.velocity.x *= damp;
                s.velocity.y *= damp;
                s.angularVelocity *= std::max(0.0, 1 - ib->angularResistance() * dt);
            }
        }
    }
    // Move.
    auto reference = reference_.lock();
    bool anyNear = false;
    for (auto &s : states_) {
        auto item = s.item.lock();
        if (!item)
            continue;
        const CGPoint c = item->center();
        // Average-velocity move: from rest under default gravity, one 1/60 s step gives v ≈ 16.7
        // and moves (0 + 16.7) / 2 / 60 ≈ 0.139 points, which is ½gt².
        item->setCenter({c.x + (s.previous.x + s.velocity.x) / 2 * dt, c.y + (s.previous.y + s.velocity.y) / 2 * dt});
        // The transform is set to this rotation alone, and only while turning; an item that stops
        // keeps its last transform.
        if (s.angularVelocity != 0) {
            s.angle += s.angularVelocity * dt;
            item->setTransform(CGAffineTransformMakeRotation(s.angle));
        }
        if (reference) {
            const CGRect r = reference->bounds();
            const CGPoint p = item->center();
            // Near means within four widths or heights of the bounds on each side; with bounds
            // from y = 0 to 800 that is −3200 < y < 4000.
            anyNear = anyNear || (p.y < r.maxY() + 4 * r.height() && p.y > r.minY() - 4 * r.height() &&
                                  p.x < r.maxX() + 4 * r.width() && p.x > r.minX() - 4 * r.width());
        }
    }
    // Removing expired states only after the move keeps the references taken in the force pass
    // valid during the step.
    std::erase_if(states_, [](const ItemState &s) { return s.item.expired(); });
    // Everything far away: nothing left to show.
    if (reference && !states_.empty() && !anyNear)
        stop();
}
