/*
 * Pixel tests for the animated tab bar controller. Three icon tabs are shown in a key window on a
 * black bar with white tints, the window is rendered to an image, and the bar strip at the bottom
 * is measured one tab-third at a time. The width of the light pixels just below the bar's top
 * tracks the select bounce and the deselect dip as time is advanced. A count of strongly red
 * pixels tracks the badge. Every measurement re-renders the window, so it reflects the animation
 * state at the current advanced time.
 */
#include "KeyWindowTestCase.h"

#include "components/tabbar/AnimatedTabBarController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controllers/UITabBar.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

#include <QImage>

class AnimatedTabBarTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        tabs = std::make_shared<AnimatedTabBarController>();
        std::vector<UIViewController::Ptr> screens;
        for (const char *image : {"tab_home", "tab_categ", "tab_search"}) {
            auto vc = std::make_shared<UIViewController>();
            vc->tabBarItem()->setImage(UIImage::imageNamed(QString::fromLatin1(image)));
            screens.push_back(vc);
        }
        // The order of the screens fixes the tab indices: home 0, categories 1, search 2.
        tabs->setViewControllers(screens);
        tabs->tabBar()->setBarTintColor(UIColor::blackColor());
        tabs->tabBar()->setTintColor(UIColor::whiteColor());
        tabs->tabBar()->setUnselectedItemTintColor(UIColor::whiteColor());
        showRoot(tabs, 1);
    }

    // The drawn icon's width in tab `index`: the span of light pixels in the rows above the title.
    int iconWidth(int index)
    {
        const QImage shot = UIRenderer::renderWindow(window, 1);
        // The bar sits at the bottom of the shot, so its first row is the image height minus the
        // bar height.
        const int top = int(shot.height() - UITabBar::height);
        // Each tab is taken as an equal third of the shot. Integer division drops any remainder
        // columns on the right.
        const int w = shot.width() / 3;
        // left starts past every column and right before any. If no light pixel is found, right
        // stays below left and the width is 0.
        int left = w, right = -1;
        // The scan covers rows top+1 to top+31, the icon area above the title. Lightness above 100
        // separates icon pixels from the black bar.
        for (int y = top + 1; y < top + 32; ++y)
            for (int x = 0; x < w; ++x)
                if (shot.pixelColor(index * w + x, y).lightness() > 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // For example, light pixels in columns 40 through 59 of a tab give 59 - 40 + 1 = 20.
        return right < left ? 0 : right - left + 1;
    }
    // Pixels of the badge's red in tab `index`.
    int badgePixels(int index)
    {
        const QImage shot = UIRenderer::renderWindow(window, 1);
        const int top = int(shot.height() - UITabBar::height);
        const int w = shot.width() / 3;
        int n = 0;
        // Unlike the icon scan, the badge scan covers the full bar height within the tab's third.
        for (int y = top; y < shot.height(); ++y)
            for (int x = index * w; x < (index + 1) * w; ++x) {
                const QColor c = shot.pixelColor(x, y);
                // A high red value with low green and blue matches the badge colour but not white
                // icons or the black bar.
                n += c.red() > 200 && c.green() < 120 && c.blue() < 120 ? 1 : 0;
            }
        return n;
    }

    std::shared_ptr<AnimatedTabBarController> tabs;
};

TEST_F(AnimatedTabBarTest, IconsBounceOnSelectAndDipOnDeselectThenSettle)
{
    const int rest = iconWidth(1);
    // Requiring more than 10 pixels makes sure an icon was actually drawn before sizes are
    // compared against it.
    ASSERT_GT(rest, 10);

    tabs->playSelectAnimation(1);
    // Advancing by the controller's outward duration samples the icon at the extreme of the
    // animation. One more second then covers the return.
    advance(AnimatedTabBarController::outSeconds);
    EXPECT_GT(iconWidth(1), rest + 3) << "grown at the peak";
    advance(1);
    // A tolerance of one pixel absorbs rounding in the scaled drawing.
    EXPECT_NEAR(iconWidth(1), rest, 1) << "back to its size";

    tabs->playDeselectAnimation(1);
    advance(AnimatedTabBarController::outSeconds);
    EXPECT_LT(iconWidth(1), rest - 2) << "shrunk at the dip";
    advance(1);
    EXPECT_NEAR(iconWidth(1), rest, 1);

    // -1 checks the lower bound, just as 7 checks the upper bound.
    tabs->playSelectAnimation(7); // no such tab: nothing happens
    tabs->playDeselectAnimation(-1);
}

TEST_F(AnimatedTabBarTest, TappingATabBouncesTheNewOneAndDipsTheOldOne)
{
    const int rest0 = iconWidth(0), rest2 = iconWidth(2);
    // The tap goes through the bar's item view, so the selection change and both animations come
    // from the controller's own tap handling.
    window->tapView(tabs->tabBar()->viewForItemAtIndex(2));
    EXPECT_EQ(tabs->selectedIndex(), 2);
    advance(AnimatedTabBarController::outSeconds);
    EXPECT_GT(iconWidth(2), rest2 + 3);
    // Tab 0 was selected before the tap, so it is the one that plays the dip.
    EXPECT_LT(iconWidth(0), rest0 - 2);
    advance(1);
    EXPECT_NEAR(iconWidth(2), rest2, 1);
    EXPECT_NEAR(iconWidth(0), rest0, 1);
}

TEST_F(AnimatedTabBarTest, BadgeIsDrawnOnItsItemAndCleared)
{
    EXPECT_EQ(badgePixels(1), 0);
    tabs->viewControllers()[1]->tabBarItem()->setBadgeValue(QStringLiteral("+1"));
    // Advancing by zero lets the badge change be drawn without moving animation time.
    advance(0);
    EXPECT_GT(badgePixels(1), 50);
    // Empty neighbours show that the badge is drawn within its own item's third.
    EXPECT_EQ(badgePixels(0), 0);
    EXPECT_EQ(badgePixels(2), 0);
    // A bounce of the badged tab keeps the badge.
    tabs->playSelectAnimation(1);
    advance(1);
    EXPECT_GT(badgePixels(1), 50);

    // Passing nullopt clears the badge rather than setting an empty value.
    tabs->viewControllers()[1]->tabBarItem()->setBadgeValue(std::nullopt);
    advance(0);
    EXPECT_EQ(badgePixels(1), 0);
}
