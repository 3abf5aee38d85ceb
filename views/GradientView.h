#pragma once

#include "platform/ui/core/UIView.h"

#include <optional>
#include <vector>

// The two colours of a gradient view, in a base of their own listed before the view: base
// classes are built in order, so the defaults are in place before the platform view's
// constructor runs, in every way a gradient view is made.
struct GradientColors {
    UIColor topColor = UIColor::clearColor();
    UIColor bottomColor = UIColor::blackColor();
};

// A view backed by a gradient layer, painting a vertical gradient from topColor to bottomColor.
// The colours reach the layer only in layoutSubviews: setting one shows at the next layout pass.
class GradientBackedView : protected GradientColors, public UIView {
public:
    explicit GradientBackedView(const CGRect &frame = CGRectZero) : UIView(frame) {}

    CALayerClass layerClass() const override { return CAGradientLayer::layerClass(); }
    std::shared_ptr<CAGradientLayer> gradientLayer() const;

    const UIColor &topColor() const { return GradientColors::topColor; }
    void setTopColor(const UIColor &c) { GradientColors::topColor = c; }
    const UIColor &bottomColor() const { return GradientColors::bottomColor; }
    void setBottomColor(const UIColor &c) { GradientColors::bottomColor = c; }

protected:
    void applyColors(const std::optional<std::vector<double>> &locations);
};

// Reaches bottomColor at 80 % of its height; plain bottomColor below.
class GradientView : public GradientBackedView {
public:
    using GradientBackedView::GradientBackedView;
    void layoutSubviews() override;
};

// Spreads the two colours evenly over the whole height.
class GGradientView : public GradientBackedView {
public:
    using GradientBackedView::GradientBackedView;
    void layoutSubviews() override;
};
