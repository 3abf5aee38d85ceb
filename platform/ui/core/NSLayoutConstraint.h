#pragma once

#include "Geometry.h"

#include <QString>

#include <memory>
#include <vector>

class UIView;

enum class NSLayoutAttribute {
    notAnAttribute, left, right, top, bottom, leading, trailing, width, height, centerX, centerY,
    leftMargin, rightMargin, topMargin, bottomMargin, leadingMargin, trailingMargin
};
enum class NSLayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

// A named constraint: firstItem.attribute = secondItem.attribute * multiplier + constant. There is
// no solver: the view the constraint is added to places the first item from its constraints in its
// layout pass (two horizontal and two vertical attributes at most, others ignored), which covers
// the fixed sizes and edge pins the screens use. Setting the constant asks for layout.
class NSLayoutConstraint final : public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    using Ptr = std::shared_ptr<NSLayoutConstraint>;

    static Ptr constraintWithItem(const std::shared_ptr<UIView> &first, NSLayoutAttribute attr1,
                                  NSLayoutRelation relation, const std::shared_ptr<UIView> &second,
                                  NSLayoutAttribute attr2, CGFloat multiplier, CGFloat constant);
    // Installs the constraints on the closest common ancestor of their items.
    static void activateConstraints(const std::vector<Ptr> &constraints);

    std::shared_ptr<UIView> firstItem() const { return first_.lock(); }
    std::shared_ptr<UIView> secondItem() const { return second_.lock(); }
    NSLayoutAttribute firstAttribute() const { return attr1_; }
    NSLayoutAttribute secondAttribute() const { return attr2_; }
    NSLayoutRelation relation() const { return relation_; }
    CGFloat multiplier() const { return multiplier_; }
    CGFloat constant() const { return constant_; }
    void setConstant(CGFloat c);
    float priority() const { return priority_; }
    void setPriority(float p) { priority_ = p; }
    bool isActive() const { return active_; }
    void setActive(bool active);
    const QString &identifier() const { return identifier_; }
    void setIdentifier(const QString &id) { identifier_ = id; }

    NSLayoutConstraint(const std::shared_ptr<UIView> &first, NSLayoutAttribute attr1,
                       NSLayoutRelation relation, const std::shared_ptr<UIView> &second,
                       NSLayoutAttribute attr2, CGFloat multiplier, CGFloat constant);

    // The view holding it (weak), set when added to a view.
    void setOwner(UIView *owner)
    {
        owner_ = owner;
        active_ = owner != nullptr;
    }
    UIView *owner() const { return owner_; }

private:
    std::weak_ptr<UIView> first_, second_;
    NSLayoutAttribute attr1_, attr2_;
    NSLayoutRelation relation_;
    CGFloat multiplier_ = 1, constant_ = 0;
    float priority_ = 1000;
    bool active_ = false;
    QString identifier_;
    UIView *owner_ = nullptr;
};

// Places the items of the constraints held by view (called from its layout pass).
void applyLayoutConstraints(UIView &view);
