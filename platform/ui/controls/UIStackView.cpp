/*
 * Keeps an ordered list of arranged views, each also a subview, and frames the visible ones in
 * layoutSubviews. Lengths along the axis come from an equal split or from intrinsic sizes; the
 * cross-axis size and offset come from the alignment. Every setter and list change only marks
 * layout as needed.
 */
#include "UIStackView.h"

#include <algorithm>

UIStackView::UIStackView(const CGRect &frame) : UIView(frame) {}

void UIStackView::addArrangedSubview(const UIView::Ptr &view)
{
    insertArrangedSubview(view, arranged_.size());
}

void UIStackView::insertArrangedSubview(const UIView::Ptr &view, size_t index)
{
    if (!view)
        return;
    // Removing the view first turns re-inserting an existing view into a move instead of a
    // duplicate; an index past the end appends.
    arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
    arranged_.insert(arranged_.begin() + long(std::min(index, arranged_.size())), view);
    if (view->superview().get() != this)
        addSubview(view);
    setNeedsLayout();
}

void UIStackView::removeArrangedSubview(const UIView::Ptr &view)
{
    // Like the platform: the view stays a subview until removed from its superview.
    arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
    setNeedsLayout();
}

void UIStackView::willRemoveSubview(UIView *subview)
{
    // Removing an arranged view from its superview also drops it from the arranged list.
    std::erase_if(arranged_, [subview](const UIView::Ptr &v) { return v.get() == subview; });
    setNeedsLayout();
}

void UIStackView::setAxis(UILayoutConstraintAxis a)
{
    axis_ = a;
    setNeedsLayout();
}

void UIStackView::setDistribution(UIStackViewDistribution d)
{
    distribution_ = d;
    setNeedsLayout();
}

void UIStackView::setAlignment(UIStackViewAlignment a)
{
    alignment_ = a;
    setNeedsLayout();
}

void UIStackView::setSpacing(CGFloat s)
{
    spacing_ = s;
    setNeedsLayout();
}

void UIStackView::layoutSubviews()
{
    std::vector<UIView::Ptr> shown;
    for (auto &v : arranged_)
        if (!v->isHidden())
            shown.push_back(v);
    if (shown.empty())
        return;
    const bool vertical = axis_ == UILayoutConstraintAxis::vertical;
    const CGRect b = bounds();
    const CGFloat length = vertical ? b.size.height : b.size.width;
    const CGFloat cross = vertical ? b.size.width : b.size.height;
    // Space left after the gaps, floored at 0; e.g. a length of 300, spacing of 10 and three shown
    // views give a free space of 280.
    const CGFloat free = std::max<CGFloat>(0, length - spacing_ * CGFloat(shown.size() - 1));

    // Lengths along the axis.
    std::vector<CGFloat> sizes(shown.size(), free / CGFloat(shown.size()));
    if (distribution_ != UIStackViewDistribution::fillEqually) {
        CGFloat fixed = 0;
        size_t flexible = 0;
        std::vector<CGFloat> natural(shown.size(), -1);
        for (size_t i = 0; i < shown.size(); ++i) {
            const CGSize s = shown[i]->intrinsicContentSize();
            natural[i] = vertical ? s.height : s.width;
            if (natural[i] >= 0)
                fixed += natural[i];
            else
                ++flexible;
        }
        const CGFloat rest = std::max<CGFloat>(0, free - fixed);
        for (size_t i = 0; i < shown.size(); ++i) {
            if (natural[i] >= 0)
                sizes[i] = flexible == 0 && i + 1 == shown.size() ? natural[i] + rest : natural[i];
            else
                sizes[i] = rest / CGFloat(flexible);
        }
    }
    CGFloat pos = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const CGSize natural = shown[i]->intrinsicContentSize();
        CGFloat c = cross, offset = 0;
        const CGFloat want = vertical ? natural.width : natural.height;
        // Alignment applies only when the view reports a cross-axis size, and the view is never
        // larger than the cross size; leading and firstBaseline keep an offset of 0.
        if (alignment_ != UIStackViewAlignment::fill && want >= 0) {
            c = std::min(cross, want);
            if (alignment_ == UIStackViewAlignment::center)
                offset = (cross - c) / 2;
            else if (alignment_ == UIStackViewAlignment::trailing || alignment_ == UIStackViewAlignment::lastBaseline)
                offset = cross - c;
        }
        shown[i]->setFrame(vertical ? CGRect{{offset, pos}, {c, sizes[i]}} : CGRect{{pos, offset}, {sizes[i], c}});
        pos += sizes[i] + spacing_;
    }
}
