/*
 * Tests MessageHUD and ProgressHUD by rendering the key window at scale 1 and counting near-dark
 * and near-white pixels in a small rectangle at its centre. SetUp shows a mid-grey root
 * controller, so any dark or white pixel there can only come from a HUD. TearDown resets both HUD
 * singletons so that a HUD left up by one test cannot show in the next. Each test calls advance()
 * to let animations, fades and timers run before it checks visibility, text, subviews or pixels.
 */
#include "KeyWindowTestCase.h"

#include "components/hud/HUD.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

#include <QImage>

namespace {
// How many pixels of the rectangle (points, scale 1) are near white / near black.
int countPixels(const QImage &image, QRect rect, bool white)
{
    // Both bounds are inclusive because QRect's bottom() and right() are the last row and column,
    // so a 60 x 40 rectangle checks 2400 pixels. The grey background has a lightness of about 128,
    // which is neither above 200 nor below 60, so it counts as neither white nor black.
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool match = white ? c.lightness() > 200 : c.lightness() < 60;
            n += match ? 1 : 0;
        }
    return n;
}
} // namespace

class HUDTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        screen = std::make_shared<UIViewController>();
        // A mid-grey screen: the HUD's dark box and its white marks both stand out.
        screen->view()->setBackgroundColor(UIColor::colorWithWhite(0.5, 1));
        showRoot(screen);
    }
    void TearDown() override
    {
        MessageHUD::resetForTesting();
        ProgressHUD::resetForTesting();
        KeyWindowTestCase::TearDown();
    }
    // At scale 1, image pixels match points, so middle()'s point rectangle can be used directly as
    // pixel coordinates.
    QImage render() { return UIRenderer::renderWindow(window, 1); }
    // The 60 x 40 points around the window's centre.
    QRect middle() const { return QRect(375 / 2 - 30, 667 / 2 - 20, 60, 40); }

    // This is the root controller that SetUp shows; the presentation test presents on it.
    std::shared_ptr<UIViewController> screen;
};

TEST_F(HUDTest, MessageIsDrawnInTheMiddleUntilDismissed)
{
    // The baseline must be zero so that later dark counts can only come from the HUD.
    EXPECT_EQ(countPixels(render(), middle(), false), 0);

    MessageHUD::show(QStringLiteral("Loading...."));
    // Five seconds pass without a dismiss, so a still-visible HUD shows the message has no timeout
    // of its own.
    advance(5); // stays: only dismiss takes it down
    EXPECT_TRUE(MessageHUD::isVisible());
    EXPECT_EQ(MessageHUD::text(), QStringLiteral("Loading...."));
    QImage up = render();
    // 300 of the 2400 centre pixels being dark is taken as the box being drawn.
    EXPECT_GT(countPixels(up, middle(), false), 300) << "the dark box";
    EXPECT_GT(countPixels(up, middle(), true), 20) << "the white text";

    // A presentation afterwards does not cover it.
    auto sheet = std::make_shared<UIViewController>();
    sheet->view()->setBackgroundColor(UIColor::colorWithWhite(0.5, 1));
    // The sheet is the same grey, so if it covered the HUD the dark count would fall to zero.
    screen->presentViewController(sheet, false, nullptr);
    advance(0.5);
    EXPECT_GT(countPixels(render(), middle(), false), 300);

    MessageHUD::dismiss();
    EXPECT_FALSE(MessageHUD::isVisible());
    EXPECT_TRUE(MessageHUD::text().isEmpty());
    // The second of waiting lets any fade-out finish before the render is expected to be empty.
    advance(1);
    EXPECT_EQ(countPixels(render(), middle(), false), 0);
}

TEST_F(HUDTest, ShowingAgainReplacesTheText)
{
    MessageHUD::show(QStringLiteral("A"));
    MessageHUD::show(QStringLiteral("Loading...."));
    advance(0);
    EXPECT_EQ(MessageHUD::text(), QStringLiteral("Loading...."));
    // Only direct window subviews tagged "hud" are counted, so a result of 1 means the second show
    // reused or replaced the first box instead of adding another.
    int boxes = 0;
    for (const auto &v : window->subviews())
        boxes += v->accessibilityIdentifier() == QLatin1String("hud") ? 1 : 0;
    EXPECT_EQ(boxes, 1);
}

TEST_F(HUDTest, SpinnerTurnsWhileShownAndGoesWhenHidden)
{
    ProgressHUD::show();
    advance(0);
    EXPECT_TRUE(ProgressHUD::isVisible());
    const QImage a = render();
    EXPECT_GT(countPixels(a, middle(), false), 300);
    EXPECT_GT(countPixels(a, middle(), true), 10) << "the spinner's bars";
    advance(0.25);
    // Frames a quarter of a second apart must differ inside the centre rectangle.
    EXPECT_NE(render().copy(middle()), a.copy(middle())) << "the spinner moves";

    ProgressHUD::hide();
    EXPECT_FALSE(ProgressHUD::isVisible());
    advance(1);
    EXPECT_EQ(countPixels(render(), middle(), false), 0);
}

TEST_F(HUDTest, SuccessMarkFadesByItself)
{
    ProgressHUD::show();
    ProgressHUD::showSuccess();
    advance(1);
    EXPECT_TRUE(ProgressHUD::isVisible());
    const QImage mark = render();
    EXPECT_GT(countPixels(mark, middle(), true), 30) << "the check mark";

    // By now one second plus the display time plus the fade has passed since showSuccess.
    advance(ProgressHUD::successDisplaySeconds + ProgressHUD::fadeSeconds);
    EXPECT_FALSE(ProgressHUD::isVisible());
    EXPECT_EQ(countPixels(render(), middle(), false), 0);

    // A new spinner shown before the fade is due cancels it.
    ProgressHUD::showSuccess();
    advance(1);
    // The spinner is shown during the success display time, and three seconds later it is still
    // up, so the fade that showSuccess scheduled must not hide it.
    ProgressHUD::show();
    advance(3);
    EXPECT_TRUE(ProgressHUD::isVisible());
    EXPECT_GT(countPixels(render(), middle(), false), 300);
}

TEST_F(HUDTest, BlocksNeitherTimersNorTouches)
{
    bool fired = false;
    // The timer is due at 2 seconds and advance(2.5) passes that point while both HUDs are up, so
    // it only fires if the HUDs leave the run loop free.
    NSTimer::scheduledTimerWithTimeInterval(2, false, [&](NSTimer &) { fired = true; });
    auto button = UIButton::buttonWithType(UIButtonType::custom);
    // The 100 x 100 button is centred under the HUD, so the tap at the window's centre only
    // reaches it if the HUD passes touches through.
    button->setFrame(CGRectMake(375 / 2 - 50, 667 / 2 - 50, 100, 100));
    int taps = 0;
    button->addTarget(nullptr, [&](UIControl &) { ++taps; }, UIControlEventTouchUpInside);
    screen->view()->addSubview(button);

    MessageHUD::show(QStringLiteral("Loading...."));
    ProgressHUD::show();
    advance(2.5);
    EXPECT_TRUE(fired);
    window->tapAt(CGPointMake(375 / 2, 667 / 2));
    EXPECT_EQ(taps, 1);
}

TEST_F(HUDTest, ShownBeforeThereIsAWindowAppearsOnceThereIsOne)
{
    // With no key window, show has nowhere to draw yet; making the fixture's window key and
    // running the loop once must bring the box up.
    UIWindow::resetForTesting(); // no key window
    MessageHUD::show(QStringLiteral("Loading...."));
    window->makeKeyAndVisible();
    advance(0);
    EXPECT_GT(countPixels(render(), middle(), false), 300);
}
