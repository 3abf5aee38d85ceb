#include "views/GradientView.h"

std::shared_ptr<CAGradientLayer> GradientBackedView::gradientLayer() const
{
    return std::dynamic_pointer_cast<CAGradientLayer>(layer());
}

void GradientBackedView::applyColors(const std::optional<std::vector<double>> &locations)
{
    const auto gradient = gradientLayer();
    if (!gradient)
        return;
    gradient->setColors({GradientColors::topColor.CGColor(), GradientColors::bottomColor.CGColor()});
    if (locations)
        gradient->setLocations(*locations);
}

// Neither layoutSubviews runs the platform view's own layout step: these views hold no subviews
// that need it.
void GradientView::layoutSubviews()
{
    applyColors(std::vector<double>{0.0, 0.8});
}

void GGradientView::layoutSubviews()
{
    applyColors(std::nullopt);
}
