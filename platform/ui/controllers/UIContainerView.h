#pragma once

#include "platform/ui/core/UIView.h"

#include <functional>

// The root view of a container controller: lays its children out through the controller.
class UIContainerView final : public UIView {
public:
    explicit UIContainerView(const CGRect &frame) : UIView(frame) {}
    void setOnLayout(std::function<void()> f) { onLayout_ = std::move(f); }
    void layoutSubviews() override
    {
        UIView::layoutSubviews();
        if (onLayout_)
            onLayout_();
    }

private:
    std::function<void()> onLayout_;
};
