#include "AppTestCase.h"

#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/core/UIWindow.h"

namespace {
class Peeker : public UIViewControllerPreviewingDelegate {
public:
    std::shared_ptr<UIViewController> previewingContextViewControllerForLocation(
        UIViewControllerPreviewing &, CGPoint location) override
    {
        locations.push_back(location);
        return answer;
    }
    void previewingContextCommitViewController(UIViewControllerPreviewing &,
                                               std::shared_ptr<UIViewController> vc) override
    {
        if (owner)
            owner->showViewController(vc, nullptr);
    }
    std::vector<CGPoint> locations;
    std::shared_ptr<UIViewController> answer;
    std::shared_ptr<UIViewController> owner;
};
} // namespace

class PreviewingTest : public AppTestCase {
protected:
    void TearDown() override
    {
        UIWindow::resetForTesting();
        AppTestCase::TearDown();
    }
};

TEST_F(PreviewingTest, DeepPressPeeksAtTheLocationAndCommitsByShowing)
{
    UIWindow::resetForTesting();
    auto screen = std::make_shared<UIViewController>();
    auto nav = UINavigationController::withRootViewController(screen);
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    advance(0);
    ASSERT_EQ(screen->traitCollection().forceTouchCapability, UIForceTouchCapability::available);

    auto grid = UIView::make(CGRectMake(0, 100, 375, 300));
    screen->view()->addSubview(grid);
    auto peeker = std::make_shared<Peeker>();
    peeker->owner = screen;
    screen->registerForPreviewingWithDelegate(peeker, grid);

    window->longPressAt(CGPointMake(50, 50)); // outside the source view: nothing
    advance(1);
    EXPECT_TRUE(peeker->locations.empty());

    const CGPoint inWindow = grid->convertPointToView(CGPointMake(40, 20), nullptr);
    window->longPressAt(inWindow); // nothing to preview there
    advance(1);
    ASSERT_EQ(peeker->locations.size(), 1u);
    EXPECT_NEAR(peeker->locations[0].x, 40, 0.5);
    EXPECT_NEAR(peeker->locations[0].y, 20, 0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);

    peeker->answer = std::make_shared<UIViewController>();
    window->longPressAt(inWindow);
    advance(1);
    EXPECT_EQ(nav->topViewController(), peeker->answer) << "committing shows it in the stack";
}
