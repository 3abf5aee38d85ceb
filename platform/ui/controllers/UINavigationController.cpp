/*
 * Keeps a stack of child controllers and shows the top one's view under a navigation bar. Push,
 * pop, pop-to and setViewControllers first change stack_ and the child links, then call
 * transition. transition inserts the arriving view and refreshes the bar through updateBar. It
 * then finishes in one of three ways: after a slide animation, at the end of the run loop turn, or
 * at once when off screen. Finishing removes the leaving view, ends the appearance calls and runs
 * the caller's done callback, which completes the parent/child moves. transitioning_ is true while
 * a visible finish is pending, and layout then leaves the top view's frame alone.
 */
#include "platform/ui/controllers/UINavigationController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UIContainerView.h"
#include "platform/ui/controllers/UINavigationBar.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/core/UIScreen.h"

#include <QDebug>

#include <algorithm>

UINavigationController::UINavigationController() : bar_(std::make_shared<UINavigationBar>()) {}

std::shared_ptr<UINavigationController> UINavigationController::withRootViewController(const Ptr &root)
{
    auto nav = std::make_shared<UINavigationController>();
    // This works only on a shared_ptr, because setViewControllers reaches updateBar, which calls
    // shared_from_this. With no view loaded, transition runs its done callback at once, so the
    // root gets didMoveToParentViewController before this returns.
    nav->setViewControllers({root}, false);
    return nav;
}

void UINavigationController::loadView()
{
    auto view = makeRootView(UIScreen::mainScreen().bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->setBackgroundColor(UIColor::whiteColor());
    view->addSubview(bar_);
    setView(view);
    if (auto top = topViewController()) {
        // Index 0 puts the child's view below the bar, which was added first.
        view->insertSubview(top->view(), 0);
        top->view()->setFrame(frameForChildView(top.get()));
    }
    updateBar();
}

void UINavigationController::viewDidLayoutSubviews()
{
    auto v = viewIfLoaded();
    if (!v)
        return;
    // The bar spans the full width and is 20 + height = 64 points tall, the same top inset
    // frameForChildView uses while the bar shows.
    bar_->setFrame(CGRectMake(0, 0, v->bounds().width(), 20 + UINavigationBar::height));
    // During a visible transition the slide or finish owns the arriving view's frame, and
    // resetting it here would cut the animation short.
    if (!transitioning_)
        if (auto top = topViewController(); top && top->isViewLoaded())
            top->viewIfLoaded()->setFrame(frameForChildView(top.get()));
}

// The child argument is ignored, so every child gets the same frame. For example, bounds of
// 320x480 with the bar shown give (0, 64, 320, 416), and with the bar hidden the full bounds.
// Before the view loads, the screen bounds are used.
CGRect UINavigationController::frameForChildView(const UIViewController *) const
{
    auto v = viewIfLoaded();
    const CGRect b = v ? v->bounds() : UIScreen::mainScreen().bounds();
    const CGFloat top = barHidden_ ? 0 : 20 + UINavigationBar::height;
    return CGRectMake(0, top, b.width(), b.height() - top);
}

// The animated flag is ignored: the bar hides at once, and the top view moves on the next layout
// pass.
void UINavigationController::setNavigationBarHidden(bool hidden, bool)
{
    barHidden_ = hidden;
    bar_->setHidden(hidden);
    if (auto v = viewIfLoaded())
        v->setNeedsLayout();
}

UIViewController::Ptr UINavigationController::visibleViewController() const
{
    auto top = topViewController();
    // presentedViewController on a child answers for its root. A result equal to this controller
    // is skipped, so the top controller is returned instead.
    if (top)
        if (auto presented = top->presentedViewController(); presented && presented.get() != this)
            return presented;
    return top;
}

std::vector<UIViewController::Ptr> UINavigationController::childViewControllersForAppearance() const
{
    auto top = topViewController();
    // Only the top child receives forwarded appearance calls; an empty stack forwards none.
    return top ? std::vector<Ptr>{top} : std::vector<Ptr>{};
}

unsigned UINavigationController::supportedInterfaceOrientations() const
{
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : UIViewController::supportedInterfaceOrientations();
}

bool UINavigationController::onScreen() const
{
    // Counting appearing as on screen lets a push made during viewWillAppear still run the
    // children's appearance calls.
    return appearance() == Appearance::appeared || appearance() == Appearance::appearing;
}

void UINavigationController::updateBar()
{
    auto top = topViewController();
    // This is the controller just under the top; with fewer than two on the stack it is null, so
    // no back item is passed.
    UIViewController::Ptr back = stack_.size() > 1 ? stack_[stack_.size() - 2] : nullptr;
    // The bar stores this callback while this controller owns the bar, so a strong capture would
    // keep both alive forever.
    std::weak_ptr<UINavigationController> weakSelf =
        std::static_pointer_cast<UINavigationController>(shared_from_this());
    bar_->setItems(top ? top->navigationItem() : nullptr, back ? back->navigationItem() : nullptr,
                   [weakSelf] {
                       if (auto self = weakSelf.lock())
                           self->popViewControllerAnimated(true);
                   });
}

void UINavigationController::transition(const Ptr &from, const Ptr &to, int direction,
                                        bool animated, std::function<void()> done)
{
    auto container = viewIfLoaded();
    const bool visible = onScreen();
    // from == to happens when setViewControllers keeps the same top. Both cases skip the
    // appearance calls and updateBar.
    if (!container || from == to) {
        done();
        return;
    }
    if (to)
        to->loadViewIfNeeded(); // the arriving view loads before the appearance calls
    if (visible) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }
    const CGRect frame = frameForChildView(to.get());
    UIView::Ptr toView = to ? to->view() : nullptr;
    UIView::Ptr fromView = from ? from->viewIfLoaded() : nullptr;
    if (toView) {
        // When sliding, the view starts one width away in the direction of travel. With width 320,
        // a push starts at x = 320 and a pop at x = -320.
        toView->setFrame(animated && visible ? CGRectOffset(frame, direction * frame.width(), 0) : frame);
        // A push puts the new view above the old one, and a pop puts it below. If the old view
        // isn't in the container, index 0 keeps the new view under the bar.
        if (fromView && fromView->superview() == container)
            direction > 0 ? container->insertSubviewAbove(toView, fromView)
                          : container->insertSubviewBelow(toView, fromView);
        else
            container->insertSubview(toView, 0);
    }
    updateBar();
    auto finish = [this, from, to, fromView, visible, done = std::move(done)] {
        // The leaving view stays if it is also the arriving controller's view.
        if (fromView && (!to || fromView != to->viewIfLoaded()))
            fromView->removeFromSuperview();
        transitioning_ = false;
        if (visible) {
            if (from)
                from->endAppearanceTransition();
            if (to)
                to->endAppearanceTransition();
        }
        done();
    };
    // keep holds this controller alive until the deferred finish runs, because finish captures a
    // raw this.
    auto keep = shared_from_this();
    if (animated && visible) {
        transitioning_ = true;
        UIView::animateWithDuration(transitionDuration, [toView, fromView, frame, direction] {
            if (toView)
                toView->setFrame(frame);
            if (fromView)
                fromView->setFrame(CGRectOffset(frame, -direction * frame.width() / 3, 0));
        }, [keep, finish](bool) { finish(); });
    } else if (visible) {
        // Even without animation, a visible change finishes at the end of the turn, so the did-
        // calls come after the will- calls in a later step.
        transitioning_ = true;
        NSRunLoop::mainRunLoop().performAtEndOfTurn([keep, finish] { finish(); });
    } else {
        finish();
    }
}

void UINavigationController::pushViewController(const Ptr &vc, bool animated)
{
    // Null, an already-stacked controller and this controller itself are all refused with the same
    // warning.
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end() || vc.get() == this) {
        qWarning("Pushing the same view controller instance more than once is not supported");
        return;
    }
    auto from = topViewController();
    addChildViewController(vc);
    stack_.push_back(vc);
    transition(from, vc, +1, animated, [vc, this] { vc->didMoveToParentViewController(this); });
}

UIViewController::Ptr UINavigationController::popViewControllerAnimated(bool animated)
{
    // The root is never popped; a stack of one or none returns null and changes nothing.
    if (stack_.size() < 2)
        return nullptr;
    auto popped = stack_.back();
    stack_.pop_back();
    popped->willMoveToParentViewController(nullptr);
    // willMoveToParentViewController comes before the slide, and removal from the parent comes
    // after it.
    transition(popped, stack_.back(), -1, animated, [popped] { popped->removeFromParentViewController(); });
    return popped;
}

std::vector<UIViewController::Ptr> UINavigationController::popToViewController(const Ptr &vc,
                                                                                bool animated)
{
    auto it = std::find(stack_.begin(), stack_.end(), vc);
    // If vc is missing or already on top, nothing changes and an empty list is returned.
    if (it == stack_.end() || it + 1 == stack_.end())
        return {};
    // For stack [A,B,C,D] and vc = B, popped is [C,D]. C leaves silently, the erase leaves
    // [A,B,D], and the pop slides D away to reveal B.
    std::vector<Ptr> popped(it + 1, stack_.end());
    // The ones between leave without being seen.
    for (size_t i = 0; i + 1 < popped.size(); ++i) {
        popped[i]->willMoveToParentViewController(nullptr);
        popped[i]->removeFromParentViewController();
    }
    // The old top is kept so that popViewControllerAnimated runs the visible transition from it.
    stack_.erase(it + 1, stack_.end() - 1);
    popViewControllerAnimated(animated);
    return popped;
}

std::vector<UIViewController::Ptr> UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    return stack_.empty() ? std::vector<Ptr>{} : popToViewController(stack_.front(), animated);
}

void UINavigationController::setViewControllers(const std::vector<Ptr> &controllers, bool animated)
{
    auto from = topViewController();
    // Old controllers absent from the new list leave now, except the current top, which leaves in
    // the done callback once its view is gone.
    for (auto &old : stack_)
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end() && old != from)
            old->removeFromParentViewController();
    stack_.clear();
    for (auto &vc : controllers) {
        // Null entries and repeats are dropped, so the stack holds each controller once.
        if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end())
            continue;
        if (vc->parentViewController().get() != this)
            addChildViewController(vc);
        stack_.push_back(vc);
    }
    auto to = topViewController();
    const bool fromGone = from && std::find(stack_.begin(), stack_.end(), from) == stack_.end();
    // The direction is always +1, so replacing the stack slides like a push.
    transition(from, to, +1, animated, [this, from, to, fromGone] {
        if (fromGone)
            from->removeFromParentViewController();
        if (to)
            to->didMoveToParentViewController(this);
    });
    // Without a view, transition returned before updateBar, so the bar gets the new items here.
    if (!isViewLoaded())
        updateBar();
}
