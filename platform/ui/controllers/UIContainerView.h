#pragma once

#include "platform/ui/core/UIView.h"

#include <functional>

// A controller's root view that tells its controller of layout passes (viewWillLayoutSubviews,
// viewDidLayoutSubviews); containers lay their children out there.
class UIContainerView final : public UIView {
public:
    explicit UIContainerView(const CGRect &frame) : UIView(frame) {}
    void setOnLayout(std::function<void()> f) { onLayout_ = std::move(f); }
    void setOnWillLayout(std::function<void()> f) { onWillLayout_ = std::move(f); }
    void layoutSubviews() override
    {
        if (onWillLayout_)
            onWillLayout_();
        UIView::layoutSubviews();
        if (onLayout_)
            onLayout_();
    }

private:
    std::function<void()> onWillLayout_;
    std::function<void()> onLayout_;
};
