#include "AppTestCase.h"

#include "components/spinner/SpinnerButton.h"
#include "platform/ui/render/UIRenderer.h"

namespace {

// A red 100 x 40 button on black, as the detail screen has it.
class SpinnerButtonTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        screen = UIView::make(CGRectMake(0, 0, 140, 60));
        screen->setBackgroundColor(UIColor::blackColor());
        button = std::make_shared<SpinnerButton>(CGRectMake(20, 10, 100, 40));
        button->setBackgroundColor(UIColor::redColor());
        button->setTitle("Watch", UIControlStateNormal);
        screen->addSubview(button);
    }
    // Left edge of the button, where only the full-width button paints.
    QColor edge() const
    {
        const QImage shot = UIRenderer::renderView(screen, 1);
        return shot.pixelColor(24, 30);
    }

    std::shared_ptr<UIView> screen;
    std::shared_ptr<SpinnerButton> button;
};

} // namespace

TEST_F(SpinnerButtonTest, ShrinksWhileSpinningAndComesBackAfterTheDelay)
{
    EXPECT_EQ(edge(), QColor(Qt::red));
    button->startAnimation();
    advance(SpinnerButton::kShrinkSeconds);
    EXPECT_EQ(edge(), QColor(Qt::black)) << "a circle in the middle";
    EXPECT_FALSE(button->spinnerView()->isHidden());
    EXPECT_TRUE(button->currentTitle().isEmpty());
    int completions = 0;
    button->stopAnimation(StopAnimationStyle::normal, 1.0, [&] { ++completions; });
    advance(0.9);
    EXPECT_TRUE(button->isSpinning()) << "the revert delay";
    EXPECT_EQ(completions, 0);
    advance(0.1);
    EXPECT_EQ(completions, 0) << "reported only once back";
    advance(SpinnerButton::kGrowSeconds);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(edge(), QColor(Qt::red));
    EXPECT_TRUE(button->spinnerView()->isHidden());
    EXPECT_EQ(button->currentTitle(), "Watch");

    // A stop of a button that is not spinning still reports, once, and changes nothing.
    button->stopAnimation(StopAnimationStyle::normal, 1.0, [&] { ++completions; });
    advance(1.0);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(edge(), QColor(Qt::red));
}
