#pragma once

#include "platform/ui/core/UIView.h"

#include <functional>

// The alert's root view (the nib's first object): it hands each layout pass to the alert, which
// sizes the card to its content (header, title, description, stack rows) and centres it, unless
// the keyboard has moved it up.
class CardAlertRootView : public UIView {
public:
    using UIView::UIView;
    std::function<void()> onLayout;
    void layoutSubviews() override;
};
