#include "KeyWindowTestCase.h"
#include "Recorder.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UIStatusBarView.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <QImage>

#include <cmath>

// What the status bar looks like is read from the drawn window: the top 20 points of a render.
class StatusBarTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        log = std::make_shared<QStringList>();
    }
    // A screen with a black (or white) view and the given preference.
    std::shared_ptr<RecordingController> screen(UIStatusBarStyle style, bool black = true)
    {
        auto vc = std::make_shared<RecordingController>("s", log);
        vc->style = style;
        vc->view()->setBackgroundColor(black ? UIColor::blackColor() : UIColor::whiteColor());
        return vc;
    }
    struct Ink {
        int light = 0, dark = 0;
    };
    // Counts light and dark pixels in the status bar's strip (scale 2, as the app draws).
    Ink statusInk()
    {
        const QImage shot = UIRenderer::renderWindow(window, 2);
        Ink ink;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int l = shot.pixelColor(x, y).lightness();
                ink.light += l > 200 ? 1 : 0;
                ink.dark += l < 50 ? 1 : 0;
            }
        return ink;
    }

    std::shared_ptr<QStringList> log;
};

TEST_F(StatusBarTest, DrawnLightWhereTheScreenOrTheAppAsksForIt)
{
    // The screen sits in a navigation controller in a tab, as the app's screens do; it is black
    // for a light bar to show and white for a dark one.
    struct Case {
        UIStatusBarStyle app, screen;
        bool light;
    } cases[] = {
        {UIStatusBarStyleDefault, UIStatusBarStyleLightContent, true},
        {UIStatusBarStyleLightContent, UIStatusBarStyleLightContent, true},
        {UIStatusBarStyleLightContent, UIStatusBarStyleDefault, true}, // the screen keeps the default
        {UIStatusBarStyleDefault, UIStatusBarStyleDefault, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "app " << c.app << ", screen " << c.screen);
        UIApplication::sharedApplication().setStatusBarStyle(c.app);
        auto tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({UINavigationController::withRootViewController(screen(c.screen, c.light))});
        showRoot(tabs, 0.5);
        const Ink ink = statusInk();
        if (c.light) {
            EXPECT_GT(ink.light, 150);
        } else {
            EXPECT_GT(ink.dark, 150);
        }
    }
}

TEST_F(StatusBarTest, FollowsPresentationsAndTabsAndHidesWhenAsked)
{
    // As the app runs: a hidden-bar first screen presents the tabs; the launch set the light style.
    UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyleLightContent);
    auto intro = screen(UIStatusBarStyleDefault);
    intro->hidden = true;
    auto light = screen(UIStatusBarStyleLightContent);
    auto other = screen(UIStatusBarStyleLightContent);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({UINavigationController::withRootViewController(light), other});
    showRoot(intro, 0.5);
    EXPECT_EQ(statusInk().light, 0) << "hidden while the first screen shows";

    tabs->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);
    tabs->setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
    intro->presentViewController(tabs, true);
    advance(1);
    EXPECT_GT(statusInk().light, 150) << "drawn above the presented tabs";

    tabs->userSelectedIndex(1);
    advance(0.5);
    EXPECT_GT(statusInk().light, 150);

    auto hiding = screen(UIStatusBarStyleLightContent);
    hiding->hidden = true;
    other->presentViewController(hiding, false);
    advance(0.5);
    EXPECT_EQ(statusInk().light, 0);
    hiding->dismissViewControllerAnimated(false);
    advance(0.5);
    EXPECT_GT(statusInk().light, 150);
}

TEST_F(StatusBarTest, TheDrawnClockFollowsTheMinuteWithNothingElseRedrawn)
{
    showRoot(screen(UIStatusBarStyleLightContent), 0.5);
    auto clockStrip = [this] {
        // The time sits in the middle of the bar; the battery at the right edge is left out.
        return UIRenderer::renderWindow(window, 2).copy(375 - 80, 0, 160, 40);
    };
    const double wall = NSRunLoop::mainRunLoop().clock().wallTime();
    const double toNextMinute = 60 - std::fmod(wall, 60);
    struct Step {
        const char *name;
        double seconds;
        bool changes;
    } steps[] = {
        {"a second before the minute turns", toNextMinute - 1, false},
        {"the minute turns", 2, true},
        {"half a minute on", 30, false},
        {"an hour on", 3600, true},
    };
    QImage before = clockStrip();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        advance(s.seconds);
        const QImage now = clockStrip();
        EXPECT_EQ(now != before, s.changes);
        before = now;
    }
}
