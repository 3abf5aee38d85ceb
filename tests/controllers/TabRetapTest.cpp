/*
 * Checks what a tap on the tab that is already selected does. The first tab holds a navigation
 * controller whose root screen has a long blue scroll list topped by a green header; a red screen
 * can be pushed onto it. After the taps, one rendered pixel shows the outcome: red if the pushed
 * screen is still up, blue if the list is still scrolled, green if it is back at its top. Each
 * case starts from fresh controllers shown as the window's root.
 */
#include "KeyWindowTestCase.h"

#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBar.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/lists/UIScrollView.h"
#include "platform/ui/render/UIRenderer.h"

#include <QImage>

namespace {
// A first screen whose list starts with a green header over a blue list, and a red screen pushed
// on it: what the window shows tells which screen is up and where its list stands.
class ListScreen : public UIViewController {
public:
    // Created in viewDidLoad, so it is null until the view has loaded.
    std::shared_ptr<UIScrollView> list;
    void viewDidLoad() override
    {
        list = UIScrollView::make(view()->bounds());
        list->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // The content is 5000 points tall, so an offset of 2000 lies far below the 400-point
        // header and shows only blue.
        list->setContentSize({375, 5000});
        list->setBackgroundColor(UIColor::blueColor());
        auto header = UIView::make(CGRectMake(0, 0, 375, 400));
        header->setBackgroundColor(UIColor::greenColor());
        list->addSubview(header);
        view()->addSubview(list);
    }
};

class TabRetapTest : public KeyWindowTestCase {};

TEST_F(TabRetapTest, ReTappingTheSelectedTabReturnsToItsFirstScreenThenToTheTopOfItsList)
{
    // The three outcomes: the green header, the scrolled blue list, or the red pushed screen.
    enum Seen { header, list, pushed };
    struct Case {
        const char *name;
        bool pushedScreen;
        // The number of taps on tab 0 the case expects to need.
        int retaps;
        Seen seen;
    } cases[] = {
        {"a pushed screen, one re-tap: the first screen as it was left", true, 1, list},
        {"a pushed screen, two re-taps: the first screen at its top", true, 2, header},
        {"the first screen, one re-tap: its top", false, 1, header},
        {"the first screen at its top, one re-tap: stays", false, 0, header},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto first = std::make_shared<ListScreen>();
        auto nav = UINavigationController::withRootViewController(first);
        auto other = std::make_shared<UIViewController>();
        auto tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({nav, other});
        showRoot(tabs, 0.5);
        // The list is scrolled whenever a tap is expected to scroll it back or a screen is pushed.
        // The last case stays at its top, which shows that a tap there leaves the view unchanged.
        if (c.retaps > 0 || c.pushedScreen)
            first->list->setContentOffset({0, 2000});
        if (c.pushedScreen) {
            auto detail = std::make_shared<UIViewController>();
            detail->loadViewIfNeeded();
            detail->view()->setBackgroundColor(UIColor::redColor());
            nav->pushViewController(detail, true);
            advance(1);
        }
        // There is always at least one tap, so a case with 0 re-taps still taps the selected tab
        // once.
        for (int i = 0; i < std::max(1, c.retaps); ++i) {
            window->tapView(tabs->tabBar()->viewForItemAtIndex(0));
            advance(1);
        }
        EXPECT_EQ(tabs->selectedIndex(), 0);
        // The test expects point (187, 300) to fall inside the header when the list is at its top,
        // and inside blue list content once it is scrolled 2000 down.
        const QColor shown = UIRenderer::renderWindow(window, 1).pixelColor(187, 300);
        const QColor expected = c.seen == header ? Qt::green : c.seen == list ? Qt::blue : Qt::red;
        EXPECT_EQ(shown, expected) << shown.name().toStdString();
    }
}
} // namespace
