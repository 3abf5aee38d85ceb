/*
 * Keeps the tab controllers in tabs_ and the selected index in selected_, and mirrors both into
 * the UITabBar through refreshItems, which also routes bar taps to userSelectedIndex. Selection
 * changes pass through setSelectedIndex into showSelected. showSelected swaps the selected child's
 * view into the root view beneath the bar and, when the tab controller is on screen, wraps the
 * swap in appearance transitions that finish at the end of the run loop turn. A tap on the already
 * selected tab goes to returnToTop instead. Layout pins the bar to the bottom and gives the child
 * the rest of the space.
 */
#include "platform/ui/controllers/UITabBarController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UIContainerView.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controllers/UITabBar.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/lists/UIScrollView.h"

#include <algorithm>
#include <deque>

namespace {
// The screen's main list: the shallowest visible scroll view that scrolls up and down.
std::shared_ptr<UIScrollView> mainScrollView(const UIView::Ptr &root)
{
    // The search is breadth-first, so a list nearer the root wins over a deeper one. A hidden view
    // is skipped together with its whole subtree.
    std::deque<UIView::Ptr> queue{root};
    while (!queue.empty()) {
        UIView::Ptr v = queue.front();
        queue.pop_front();
        if (!v || v->isHidden())
            continue;
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(v); scroll && scroll->canScrollVertically())
            return scroll;
        for (const auto &sub : v->subviews())
            queue.push_back(sub);
    }
    return nullptr;
}
} // namespace

UITabBarController::UITabBarController() : bar_(std::make_shared<UITabBar>()) {}

void UITabBarController::setTabBar(std::shared_ptr<UITabBar> bar)
{
    // Null is ignored. Once the view is loaded, the bar is already a subview, so later
    // replacements are ignored too.
    if (!bar || isViewLoaded())
        return;
    bar_ = std::move(bar);
    refreshItems();
}

void UITabBarController::loadView()
{
    auto view = makeRootView(UIScreen::mainScreen().bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view->setBackgroundColor(UIColor::whiteColor());
    view->addSubview(bar_);
    setView(view);
    // The bar shows the current tabs, and its tap handler is attached, before the selected tab's
    // view is added.
    refreshItems();
    if (auto vc = selectedViewController()) {
        // Index 0 puts the child's view beneath the bar, which was added first.
        view->insertSubview(vc->view(), 0);
        vc->view()->setFrame(frameForChildView(vc.get()));
    }
}

void UITabBarController::viewDidLayoutSubviews()
{
    auto v = viewIfLoaded();
    if (!v)
        return;
    const CGRect b = v->bounds();
    bar_->setFrame(CGRectMake(0, b.height() - UITabBar::height, b.width(), UITabBar::height));
    if (auto vc = selectedViewController(); vc && vc->isViewLoaded())
        vc->viewIfLoaded()->setFrame(frameForChildView(vc.get()));
}

CGRect UITabBarController::frameForChildView(const UIViewController *) const
{
    auto v = viewIfLoaded();
    const CGRect b = v ? v->bounds() : UIScreen::mainScreen().bounds();
    // Example: 375×667 bounds give the child a 375×618 frame, leaving 49 points for the bar.
    return CGRectMake(0, 0, b.width(), b.height() - UITabBar::height);
}

void UITabBarController::refreshItems()
{
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (auto &vc : tabs_)
        items.push_back(vc->tabBarItem());
    bar_->setItems(items);
    bar_->setSelectedIndex(selected_);
    // shared_from_this needs the controller to be owned by a shared_ptr. setViewControllers checks
    // this before calling.
    std::weak_ptr<UITabBarController> weakSelf =
        std::static_pointer_cast<UITabBarController>(shared_from_this());
    bar_->setOnSelect([weakSelf](long index) {
        if (auto self = weakSelf.lock())
            self->userSelectedIndex(index);
    });
}

UIViewController::Ptr UITabBarController::selectedViewController() const
{
    return selected_ >= 0 && size_t(selected_) < tabs_.size() ? tabs_[size_t(selected_)] : nullptr;
}

void UITabBarController::setSelectedViewController(const Ptr &vc)
{
    auto it = std::find(tabs_.begin(), tabs_.end(), vc);
    if (it != tabs_.end())
        setSelectedIndex(long(it - tabs_.begin()));
}

void UITabBarController::setViewControllers(const std::vector<Ptr> &controllers, bool)
{
    auto previous = selectedViewController();
    // Tabs missing from the new list are detached now, except the previously selected one, which
    // is handled once the new list is built.
    for (auto &old : tabs_)
        if (std::find(controllers.begin(), controllers.end(), old) == controllers.end() &&
            old != previous)
            old->removeFromParentViewController();
    tabs_.clear();
    for (auto &vc : controllers)
        if (vc && std::find(tabs_.begin(), tabs_.end(), vc) == tabs_.end()) {
            if (vc->parentViewController().get() != this)
                addChildViewController(vc);
            tabs_.push_back(vc);
            vc->didMoveToParentViewController(this);
        }
    // Example: selected_ = 4 with 3 tabs becomes 2. An empty list gives 0.
    selected_ = tabs_.empty() ? 0 : std::clamp<long>(selected_, 0, long(tabs_.size()) - 1);
    if (previous && std::find(tabs_.begin(), tabs_.end(), previous) == tabs_.end())
        previous->removeFromParentViewController();
    if (!weak_from_this().expired())
        refreshItems();
    showSelected(previous);
}

void UITabBarController::setSelectedIndex(long index)
{
    // Reselecting the current index returns early with no appearance events; userSelectedIndex
    // handles that case separately.
    if (index < 0 || size_t(index) >= tabs_.size() || index == selected_)
        return;
    auto previous = selectedViewController();
    selected_ = index;
    bar_->setSelectedIndex(index);
    showSelected(previous);
}

void UITabBarController::userSelectedIndex(long index)
{
    if (index < 0 || size_t(index) >= tabs_.size())
        return;
    auto vc = tabs_[size_t(index)];
    auto d = delegate();
    // A veto stops both the selection and returnToTop, and no did-select follows.
    if (d && !d->shouldSelectViewController(*this, vc))
        return;
    if (index == selected_)
        returnToTop(vc);
    else
        setSelectedIndex(index);
    if (d)
        d->didSelectViewController(*this, vc);
}

void UITabBarController::returnToTop(const Ptr &vc)
{
    // The selected tab tapped again: back to its first screen, and once there, to the top of its list.
    auto nav = std::dynamic_pointer_cast<UINavigationController>(vc);
    // A stack deeper than one is popped. Only when already at the root does the tap scroll the
    // list.
    if (nav && nav->viewControllers().size() > 1) {
        nav->popToRootViewControllerAnimated(true);
        return;
    }
    auto screen = nav ? nav->topViewController() : vc;
    if (!screen || !screen->isViewLoaded())
        return;
    if (auto scroll = mainScrollView(screen->viewIfLoaded()))
        scroll->setContentOffset({scroll->contentOffset().x, scroll->minimumContentOffset().y}, true);
}

void UITabBarController::showSelected(const Ptr &previous)
{
    auto container = viewIfLoaded();
    auto next = selectedViewController();
    // Before the view loads there is nothing to swap; loadView inserts the selected view itself.
    if (!container || previous == next)
        return;
    // Appearance events are sent only while the tab controller itself is appearing or has
    // appeared. Otherwise the views are swapped silently.
    const bool visible = appearance() == Appearance::appeared || appearance() == Appearance::appearing;
    if (next)
        next->loadViewIfNeeded();
    if (visible) {
        if (previous)
            previous->beginAppearanceTransition(false, false);
        if (next)
            next->beginAppearanceTransition(true, false);
    }
    if (previous && previous->isViewLoaded())
        previous->viewIfLoaded()->removeFromSuperview();
    if (next) {
        container->insertSubview(next->view(), 0);
        next->view()->setFrame(frameForChildView(next.get()));
    }
    if (visible) {
        // The block holds the tab controller and both children strongly until the did-appear and
        // did-disappear calls have run.
        auto keep = shared_from_this();
        NSRunLoop::mainRunLoop().performAtEndOfTurn([keep, previous, next] {
            if (previous)
                previous->endAppearanceTransition();
            if (next)
                next->endAppearanceTransition();
        });
    }
}

std::vector<UIViewController::Ptr> UITabBarController::childViewControllersForAppearance() const
{
    auto vc = selectedViewController();
    return vc ? std::vector<Ptr>{vc} : std::vector<Ptr>{};
}

unsigned UITabBarController::supportedInterfaceOrientations() const
{
    auto vc = selectedViewController();
    // Without a selected tab, the base class's orientations apply.
    return vc ? vc->supportedInterfaceOrientations() : UIViewController::supportedInterfaceOrientations();
}
