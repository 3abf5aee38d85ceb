#pragma once

#include "platform/ui/core/UIView.h"

enum class UILayoutConstraintAxis { horizontal = 0, vertical = 1 };
enum class UIStackViewDistribution { fill, fillEqually, fillProportionally, equalSpacing, equalCentering };
enum class UIStackViewAlignment { fill, leading, firstBaseline, center, trailing, lastBaseline };

// Lays its arranged subviews out along an axis: fill-equally gives each the same share; fill gives
// views with an intrinsic size that size and splits the rest among the others. Hidden arranged
// views take no room.
class UIStackView : public UIView {
public:
    explicit UIStackView(const CGRect &frame = CGRectZero);
    static std::shared_ptr<UIStackView> make(const CGRect &frame = CGRectZero)
    {
        return std::make_shared<UIStackView>(frame);
    }

    const std::vector<UIView::Ptr> &arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(const UIView::Ptr &view);
    void insertArrangedSubview(const UIView::Ptr &view, size_t index);
    void removeArrangedSubview(const UIView::Ptr &view);
    UILayoutConstraintAxis axis() const { return axis_; }
    void setAxis(UILayoutConstraintAxis a);
    UIStackViewDistribution distribution() const { return distribution_; }
    void setDistribution(UIStackViewDistribution d);
    UIStackViewAlignment alignment() const { return alignment_; }
    void setAlignment(UIStackViewAlignment a);
    CGFloat spacing() const { return spacing_; }
    void setSpacing(CGFloat s);

    void layoutSubviews() override;
    void willRemoveSubview(UIView *subview) override;

private:
    std::vector<UIView::Ptr> arranged_;
    UILayoutConstraintAxis axis_ = UILayoutConstraintAxis::horizontal;
    UIStackViewDistribution distribution_ = UIStackViewDistribution::fill;
    UIStackViewAlignment alignment_ = UIStackViewAlignment::fill;
    CGFloat spacing_ = 0;
};
