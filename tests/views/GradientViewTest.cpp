/*
 * Checks that both gradient view classes, whether made by the class registry from a name or
 * constructed in code, sit on a gradient layer with clear-to-black defaults, and that their
 * rendered alpha follows two different curves. GradientView carries the locations {0, 0.8}, so it
 * is opaque black from 80 % down, while GGradientView has no locations and spreads the fade over
 * the whole height. Colour changes reach the layer only at a layout pass that was asked for with
 * setNeedsLayout. registerViewClasses must run before any registry lookup.
 */
#include "AppTestCase.h"

#include "platform/ui/render/UIRenderer.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "views/GradientView.h"
#include "views/ViewClasses.h"

#include <QImage>

namespace {

// Alpha of the rendered column at a fraction of the height (rows sampled at their centres).
int alphaAt(const QImage &image, double fraction)
{
    // Fraction 0.5 of a 100-row image gives row 50; fraction 1.0 gives row 100, which is clamped
    // to 99, the last row.
    const int row = std::min(image.height() - 1, int(fraction * image.height()));
    // Converting to ARGB32 gives qAlpha a known, non-premultiplied pixel layout whatever format
    // the renderer returned; the middle column keeps the sample away from the edges.
    return qAlpha(image.convertToFormat(QImage::Format_ARGB32).pixel(image.width() / 2, row));
}

} // namespace

class GradientViewTest : public AppTestCase {};

// Both names are expected to produce GradientBackedView subclasses, so the same checks cover each
// of them.
TEST_F(GradientViewTest, BackedByAGradientLayerHoweverMade)
{
    registerViewClasses();
    for (const char *name : {"GradientView", "GGradientView"}) {
        auto made = std::dynamic_pointer_cast<GradientBackedView>(NSClassRegistry::make(name, "UIView"));
        ASSERT_TRUE(made) << name;
        EXPECT_TRUE(std::dynamic_pointer_cast<CAGradientLayer>(made->layer())) << name;
        EXPECT_EQ(made->topColor(), UIColor::clearColor());
        EXPECT_EQ(made->bottomColor(), UIColor::blackColor());
    }
    // A view built directly in code must get the gradient layer too, not only views made through
    // the registry.
    auto coded = std::make_shared<GradientView>(CGRectMake(0, 0, 10, 10));
    EXPECT_TRUE(std::dynamic_pointer_cast<CAGradientLayer>(coded->layer()));
}

TEST_F(GradientViewTest, PixelsFadeToBlackAtEightyPercentOrAtTheBottom)
{
    struct Case {
        double fraction;
        int gradient;  // GradientView: black from 80 % down
        int even;      // GGradientView: evenly over the whole height
    };
    // Rows are 1 % of a 100-point view at scale 1; sampled at the row's top edge.
    const Case cases[] = {{0.0, 0, 0}, {0.5, 159, 128}, {0.8, 255, 204}, {1.0, 255, 255}};
    auto gradient = std::make_shared<GradientView>(CGRectMake(0, 0, 20, 100));
    auto even = std::make_shared<GGradientView>(CGRectMake(0, 0, 20, 100));
    const QImage a = UIRenderer::renderView(gradient, 1);
    const QImage b = UIRenderer::renderView(even, 1);
    ASSERT_EQ(a.height(), 100);
    for (const Case &c : cases) {
        // Fraction 0.5 on GradientView lies 0.5 / 0.8 = 0.625 of the way to black, and 0.625 × 255
        // ≈ 159. The even view gives 0.5 × 255 ≈ 128. A tolerance of 4 absorbs rounding in the
        // renderer.
        EXPECT_NEAR(alphaAt(a, c.fraction), c.gradient, 4) << "GradientView at " << c.fraction;
        EXPECT_NEAR(alphaAt(b, c.fraction), c.even, 4) << "GGradientView at " << c.fraction;
    }
    EXPECT_EQ(gradient->gradientLayer()->locations(), (std::vector<double>{0.0, 0.8}));
    // No locations means the layer spaces its colours evenly, which is what gives the linear
    // column of GGradientView.
    EXPECT_TRUE(even->gradientLayer()->locations().empty());
    // Row 95 of the middle column lies below the 80 % stop, so it must be fully opaque black
    // rather than merely close to it.
    const QColor bottom = a.convertToFormat(QImage::Format_ARGB32).pixelColor(10, 95);
    EXPECT_EQ(bottom, QColor(0, 0, 0, 255));
}

TEST_F(GradientViewTest, ColoursReachTheLayerOnlyAtTheNextLayout)
{
    auto view = std::make_shared<GradientView>(CGRectMake(0, 0, 20, 100));
    // The first pass copies the default two colours into the layer, giving a baseline to compare
    // against.
    view->layoutIfNeeded();
    const auto before = view->gradientLayer()->colors();
    ASSERT_EQ(before.size(), 2u);

    view->setTopColor(UIColor::redColor());
    // setTopColor alone does not mark the view dirty, so this layoutIfNeeded has nothing to do and
    // the layer keeps its old colours.
    view->layoutIfNeeded();
    EXPECT_EQ(view->gradientLayer()->colors(), before) << "setting a colour asks for nothing";

    // Only an explicit setNeedsLayout makes the next pass copy the stored colours into the layer.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->gradientLayer()->colors().front(), UIColor::redColor().CGColor());
}
