#pragma once

#include "Geometry.h"

#include <memory>
#include <vector>

class NSTimer;
class UIView;
class UIDynamicAnimator;

// Behaviours act on views (dynamic items): their centre moves and their transform turns.
class UIDynamicBehavior : public std::enable_shared_from_this<UIDynamicBehavior> {
public:
    virtual ~UIDynamicBehavior() = default;
    const std::vector<std::shared_ptr<UIView>> &items() const { return items_; }
    void addItem(const std::shared_ptr<UIView> &item);
    void removeItem(const std::shared_ptr<UIView> &item);

protected:
    explicit UIDynamicBehavior(std::vector<std::shared_ptr<UIView>> items) : items_(std::move(items)) {}
    std::vector<std::shared_ptr<UIView>> items_;
};

// Constant acceleration: magnitude 1 is 1000 points/s^2; direction (0, 10) is ten times that down.
class UIGravityBehavior final : public UIDynamicBehavior {
public:
    explicit UIGravityBehavior(std::vector<std::shared_ptr<UIView>> items)
        : UIDynamicBehavior(std::move(items)) {}
    CGVector gravityDirection() const { return direction_; }
    void setGravityDirection(CGVector v) { direction_ = v; }
    CGFloat magnitude() const;
    void setMagnitude(CGFloat m);
    CGFloat angle() const;
    void setAngle(CGFloat radians);

private:
    CGVector direction_{0, 1};
};

// Per-item properties: angular velocity (radians/s), linear velocity, resistance.
class UIDynamicItemBehavior final : public UIDynamicBehavior {
public:
    explicit UIDynamicItemBehavior(std::vector<std::shared_ptr<UIView>> items)
        : UIDynamicBehavior(std::move(items)) {}
    void addAngularVelocity(CGFloat velocity, const std::shared_ptr<UIView> &item);
    CGFloat angularVelocityForItem(const std::shared_ptr<UIView> &item) const;
    void addLinearVelocity(CGPoint velocity, const std::shared_ptr<UIView> &item);
    CGPoint linearVelocityForItem(const std::shared_ptr<UIView> &item) const;
    CGFloat resistance() const { return resistance_; }
    void setResistance(CGFloat r) { resistance_ = r; }
    CGFloat angularResistance() const { return angularResistance_; }
    void setAngularResistance(CGFloat r) { angularResistance_ = r; }
    bool allowsRotation() const { return allowsRotation_; }
    void setAllowsRotation(bool a) { allowsRotation_ = a; }

private:
    struct ItemVelocity {
        std::weak_ptr<UIView> item;
        CGPoint linear, appliedLinear;
        CGFloat angular = 0, appliedAngular = 0;
    };
    ItemVelocity &entry(const std::shared_ptr<UIView> &item);
    const ItemVelocity *find(const std::shared_ptr<UIView> &item) const;

    std::vector<ItemVelocity> velocities_;
    CGFloat resistance_ = 0;
    CGFloat angularResistance_ = 0;
    bool allowsRotation_ = true;
    friend class UIDynamicAnimator;
};

// Steps its behaviours at 60 Hz on a main-run-loop timer in the common modes (so it keeps going
// during drags and runs on the virtual clock). It stops when it is released, when its behaviours
// are removed, or when every item has left the reference view far behind.
class UIDynamicAnimator final : public std::enable_shared_from_this<UIDynamicAnimator> {
public:
    explicit UIDynamicAnimator(const std::shared_ptr<UIView> &referenceView);
    ~UIDynamicAnimator();
    static std::shared_ptr<UIDynamicAnimator> make(const std::shared_ptr<UIView> &referenceView)
    {
        return std::make_shared<UIDynamicAnimator>(referenceView);
    }

    void addBehavior(const std::shared_ptr<UIDynamicBehavior> &behavior);
    void removeBehavior(const std::shared_ptr<UIDynamicBehavior> &behavior);
    void removeAllBehaviors();
    const std::vector<std::shared_ptr<UIDynamicBehavior>> &behaviors() const { return behaviors_; }
    std::shared_ptr<UIView> referenceView() const { return reference_.lock(); }
    bool isRunning() const { return timer_ != nullptr; }
    double elapsedTime() const { return elapsed_; }

private:
    struct ItemState;
    void start();
    void stop();
    void step(double dt);
    ItemState &stateFor(const std::shared_ptr<UIView> &item);

    std::weak_ptr<UIView> reference_;
    std::vector<std::shared_ptr<UIDynamicBehavior>> behaviors_;
    std::vector<ItemState> states_;
    std::shared_ptr<NSTimer> timer_;
    double lastTime_ = 0;
    double elapsed_ = 0;
};
