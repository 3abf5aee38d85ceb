#include "Sources/CardAlert/CardAlertLayout.h"

#include "Sources/CardAlert/CardAlertController.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/controls/UIStackView.h"
#include "platform/ui/core/NSLayoutConstraint.h"

#include <algorithm>

namespace {
constexpr CGFloat kPadding = 16;
constexpr CGFloat kTitleGap = 6;
} // namespace

void CardAlertRootView::layoutSubviews()
{
    UIView::layoutSubviews();
    if (onLayout)
        onLayout();
}

// The card's content is a column: the header (its height from its constraint, 0 without an
// image), the title, the description, and the stack (its height from its constraint). The card
// is as high as the column, as wide as its width constraint, centred in the root view.
void CardAlertController::layoutCard()
{
    auto card = alertView.lock();
    auto root = viewIfLoaded();
    if (!card || !root)
        return;
    const CGRect area = root->bounds();
    const CGFloat width = [&] {
        if (auto c = alertViewWidthConstraint.lock())
            return std::min(c->constant(), area.size.width);
        return card->bounds().size.width;
    }();
    const CGFloat inner = std::max<CGFloat>(0, width - 2 * kPadding);
    CGFloat y = 0;

    if (auto header = headerView.lock()) {
        const CGFloat h = [&] {
            if (auto c = headerViewHeightConstraint.lock())
                return c->constant();
            return header->bounds().size.height;
        }();
        header->setFrame(CGRectMake(0, 0, width, h));
        header->setHidden(h <= 0);
        if (auto image = alertImage.lock())
            image->setFrame(CGRectMake(0, 0, width, h));
        y = h;
    }
    y += kPadding;
    for (const auto &weakLabel : {alertTitle, alertDescription}) {
        auto label = weakLabel.lock();
        if (!label)
            continue;
        const CGFloat h = label->text().isEmpty() ? 0 : label->sizeThatFits(CGSizeMake(inner, 1e6)).height;
        label->setFrame(CGRectMake(kPadding, y, inner, h));
        y += h + kTitleGap;
    }
    y += kPadding - kTitleGap;
    if (auto stack = alertActionStackView.lock()) {
        const CGFloat h = [&] {
            if (auto c = alertStackViewHeightConstraint.lock())
                return c->constant();
            return stack->bounds().size.height;
        }();
        stack->setFrame(CGRectMake(0, y, width, h));
        y += h;
    }

    CGRect frame = card->frame();
    frame.size = CGSizeMake(width, y);
    frame.origin.x = area.midX() - width / 2;
    // The keyboard owns the card's height on screen until it hides.
    if (!tempFrameOrigin)
        frame.origin.y = area.midY() - y / 2;
    card->setFrame(frame);
}
