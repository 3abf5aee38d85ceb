/*
 * Checks the order of view-controller appearance and layout callbacks for the root, navigation
 * pushes and pops, tab switches, modal presentations, and rotation. Every RecordingController
 * writes "name.event" tags into one shared log, which take() drains, so each expectation sees only
 * the calls that one step caused. Will-calls come at once and did-calls on a later turn or after
 * the animation, so the tests step the clock with advance() between checks.
 */
#include "KeyWindowTestCase.h"
#include "Recorder.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UIStatusBarView.h"
#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"

class LifecycleTest : public KeyWindowTestCase {
protected:
    void SetUp() override
    {
        KeyWindowTestCase::SetUp();
        // A new log is made for each test and shared by every controller built by make().
        log = std::make_shared<QStringList>();
        // Each test gets a new window, which the tests show through showRoot or makeKeyAndVisible.
        window = std::make_shared<UIWindow>();
    }
    std::shared_ptr<RecordingController> make(const char *name)
    {
        return std::make_shared<RecordingController>(name, log);
    }
    // Shows root in the key window and lets its appearance finish.
    void show(const UIViewController::Ptr &root)
    {
        showRoot(root);
        // Clearing after showRoot drops the root's own load and appearance tags, so tests see only
        // what they trigger.
        log->clear();
    }
    QStringList take()
    {
        // Returns a copy, then empties the log, so the next call reports only newer calls.
        QStringList out = *log;
        log->clear();
        return out;
    }

    std::shared_ptr<QStringList> log;
};

TEST_F(LifecycleTest, RootLoadsOnceAndAppearsWithDidOneTurnLater)
{
    auto root = make("root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Loading and the will-call happen during makeKeyAndVisible itself; didAppear waits for the
    // next turn.
    EXPECT_EQ(take(), QStringList({"root.load", "root.willAppear"}));
    advance(0);
    EXPECT_EQ(take(), QStringList({"root.didAppear"}));
    EXPECT_EQ(root->view()->superview(), window);
    root->view(); // loading is once only
    EXPECT_TRUE(take().isEmpty());
}

TEST_F(LifecycleTest, PushAndPopRunAppearanceAfterTheSlide)
{
    auto a = make("a"), b = make("b");
    auto nav = UINavigationController::withRootViewController(a);
    show(nav);
    nav->pushViewController(b, true);
    EXPECT_EQ(take(), QStringList({"b.load", "a.willDisappear", "b.willAppear"}))
        << "the new view loads before the calls, as on the platform";
    // After 0.2 seconds the slide is still running, and by 0.4 it has finished; the did-calls come
    // only then.
    advance(0.2);
    EXPECT_TRUE(take().isEmpty()) << "did-calls wait for the slide";
    advance(0.2);
    EXPECT_EQ(take(), QStringList({"a.didDisappear", "b.didAppear"}));
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_FALSE(a->viewIfLoaded()->superview()) << "the covered view leaves the window";

    // A pop without animation reports the popped controller; its did-calls still wait one turn.
    EXPECT_EQ(nav->popViewControllerAnimated(false), b);
    EXPECT_EQ(take(), QStringList({"b.willDisappear", "a.willAppear"}));
    advance(0);
    EXPECT_EQ(take(), QStringList({"b.didDisappear", "a.didAppear"}));
    EXPECT_EQ(b->parentViewController(), nullptr);
    // With only the root left, popping returns null and leaves the stack unchanged.
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr) << "the root stays";
}

TEST_F(LifecycleTest, TabSwitchLoadsLazilyAndOrdersCalls)
{
    auto a = make("a"), b = make("b");
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({a, b});
    show(tabs);
    EXPECT_FALSE(b->isViewLoaded()) << "a tab's view loads when it is first shown";
    tabs->setSelectedIndex(1);
    EXPECT_EQ(take(), QStringList({"b.load", "a.willDisappear", "b.willAppear"}));
    advance(0);
    EXPECT_EQ(take(), QStringList({"a.didDisappear", "b.didAppear"}));
    tabs->setSelectedIndex(1);
    // Index 7 is beyond the two tabs and is ignored, so b stays selected.
    tabs->setSelectedIndex(7);
    advance(0);
    EXPECT_TRUE(take().isEmpty()) << "reselecting or a bad index changes nothing";
    EXPECT_EQ(tabs->selectedViewController(), b);
}

TEST_F(LifecycleTest, FullScreenPresentationCoversThePresenterInsideContainers)
{
    auto a = make("a"), modal = make("modal");
    auto nav = UINavigationController::withRootViewController(a);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({nav});
    show(tabs);
    bool presented = false, dismissed = false;
    a->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_EQ(take(), QStringList({"modal.load", "a.willDisappear", "modal.willAppear"}));
    advance(0.5);
    // Unlike a push, the presented controller's didAppear comes before the presenter's
    // didDisappear.
    EXPECT_EQ(take(), QStringList({"modal.didAppear", "a.didDisappear"}));
    EXPECT_TRUE(presented);
    EXPECT_EQ(a->presentedViewController(), modal);
    // Although a calls present, the presenting controller is the tab bar controller at the root.
    EXPECT_EQ(modal->presentingViewController(), tabs) << "the context is the root";
    EXPECT_EQ(UIApplication::sharedApplication().topViewController(), modal);

    modal->dismissViewControllerAnimated(true, [&] { dismissed = true; });
    EXPECT_EQ(take(), QStringList({"modal.willDisappear", "a.willAppear"}));
    advance(0.5);
    EXPECT_EQ(take(), QStringList({"modal.didDisappear", "a.didAppear"}));
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    EXPECT_EQ(modal->viewIfLoaded()->superview(), nullptr);
}

TEST_F(LifecycleTest, OverCurrentContextLeavesThePresenterAlone)
{
    auto a = make("a"), card = make("card");
    show(a);
    card->setModalPresentationStyle(UIModalPresentationOverCurrentContext);
    card->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
    a->presentViewController(card, true);
    advance(0.15);
    // Halfway through the cross-dissolve the opacity should be about 0.5; the 0.3 tolerance allows
    // for timing.
    EXPECT_NEAR(card->view()->layer()->presentationOpacity(), 0.5, 0.3) << "cross dissolve";
    advance(0.3);
    // Only the card gets callbacks: with this style the presenter neither disappears nor is
    // hidden.
    EXPECT_EQ(take(), QStringList({"card.load", "card.willAppear", "card.didAppear"}));
    EXPECT_FALSE(a->view()->isHidden());
    card->dismissViewControllerAnimated(false);
    advance(0);
    EXPECT_EQ(take(), QStringList({"card.willDisappear", "card.didDisappear"}));
}

TEST_F(LifecycleTest, SecondPresentationFromABusyContextIsRefused)
{
    auto a = make("a"), one = make("one"), two = make("two");
    show(a);
    a->presentViewController(one, false);
    bool ran = false;
    // a is already presenting one, so this request is refused: two never loads and its completion
    // never runs.
    a->presentViewController(two, false, [&] { ran = true; });
    advance(0);
    EXPECT_EQ(a->presentedViewController(), one);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(two->isViewLoaded());

    one->dismissViewControllerAnimated(false);
    advance(0);
    bool completed = false;
    // Dismissing with nothing presented still runs the completion.
    a->dismissViewControllerAnimated(true, [&] { completed = true; }); // nothing left to dismiss
    advance(0);
    EXPECT_TRUE(completed);
}

namespace {
class PortraitDelegate : public UIApplicationDelegate {
public:
    UIInterfaceOrientationMask supportedInterfaceOrientationsForWindow(UIApplication &, UIWindow *) override
    {
        return mask;
    }
    // The mask can be changed during a test to lock or free rotation.
    UIInterfaceOrientationMask mask = UIInterfaceOrientationMaskAll;
};
class PortraitScreen : public UIViewController {
public:
    unsigned supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }
};
} // namespace

TEST_F(LifecycleTest, RotationAsksTheDelegateAndTheTopControllerAndResizesTheScreens)
{
    auto delegate = std::make_shared<PortraitDelegate>();
    UIApplication::sharedApplication().setDelegate(delegate);
    auto a = make("a");
    auto nav = UINavigationController::withRootViewController(a);
    show(nav);
    auto modal = make("modal");
    a->presentViewController(modal, false);
    advance(0);

    delegate->mask = UIInterfaceOrientationMaskPortrait; // the app's lock
    // The delegate's portrait lock alone is enough to refuse the rotation.
    EXPECT_FALSE(window->rotate());
    delegate->mask = UIInterfaceOrientationMaskAll;
    EXPECT_TRUE(window->rotate());
    window->layoutTreeIfNeeded();
    // In landscape the width equals the portrait height of 667, for the presented view, the
    // navigation view and its bar alike.
    EXPECT_EQ(modal->view()->frame().width(), 667);
    EXPECT_EQ(nav->view()->frame().width(), 667);
    EXPECT_EQ(nav->navigationBar()->frame().width(), 667);
    EXPECT_TRUE(window->rotate()) << "back to portrait";

    modal->dismissViewControllerAnimated(false);
    advance(0);
    nav->pushViewController(std::make_shared<PortraitScreen>(), false);
    advance(0);
    // The pushed top screen allows only portrait, so rotation is refused even with the delegate
    // allowing all orientations.
    EXPECT_FALSE(window->rotate()) << "the top screen allows portrait only";
    // The delegate was set on the shared application, so it is removed before the next test.
    UIApplication::resetForTesting();
}

namespace {
class LayoutCounter : public UIViewController {
public:
    void viewWillLayoutSubviews() override { order << "will"; }
    void viewDidLayoutSubviews() override { order << "did"; }
    QStringList order;
};
} // namespace

TEST_F(LifecycleTest, LayoutPassesReachTheController)
{
    auto screen = std::make_shared<LayoutCounter>();
    show(screen);
    window->layoutTreeIfNeeded();
    ASSERT_FALSE(screen->order.isEmpty());
    // The first layout may run more than one pass, so only the first pair is checked.
    EXPECT_EQ(screen->order.mid(0, 2), QStringList({"will", "did"}));
    screen->order.clear();
    screen->view()->setNeedsLayout();
    window->layoutTreeIfNeeded();
    // After marking the view for layout, exactly one will/did pair runs.
    EXPECT_EQ(screen->order, QStringList({"will", "did"}));
}
