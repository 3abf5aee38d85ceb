/*
 * Implements the base controller: lazy view loading, the appearance state machine, child
 * containment, lookups up the parent chain, segues, status bar updates, previewing registration
 * and the responder chain. view() loads on first access through loadView, which tries a nib, then
 * the storyboard, then a plain container view whose layout callbacks call viewWillLayoutSubviews
 * and viewDidLayoutSubviews. Appearance moves through appearing then appeared, or disappearing
 * then disappeared. beginAppearanceTransition records the children it forwards to, so
 * endAppearanceTransition finishes those same children. Containment keeps children_ as owners and
 * parent_ as the link back.
 */
#include "platform/ui/controllers/UIViewController.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIContainerView.h"
#include "platform/ui/controllers/UIControllerHooks.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/storyboard/UINib.h"
#include "platform/ui/storyboard/UIStoryboard.h"

#include <QDebug>

#include <algorithm>

UIViewController::UIViewController()
{
    installControllerWindowHooks();
}
UIViewController::~UIViewController() = default;

const UIView::Ptr &UIViewController::view()
{
    if (!view_) {
        loadView();
        // If loadView leaves no view, a screen-sized plain view is put in place, so the load hooks
        // below always run with a view set.
        if (!view_)
            setView(UIView::make(UIScreen::mainScreen().bounds()));
        viewDidLoadInternal();
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(const UIView::Ptr &view)
{
    // Setting the same view again leaves the owning responder untouched.
    if (view_ == view)
        return;
    // The old view's owning responder is cleared, so it no longer leads back to this controller.
    if (view_)
        view_->setOwningResponder({});
    view_ = view;
    if (view_)
        view_->setOwningResponder(weak_from_this());
}

void UIViewController::loadView()
{
    if (!nibName_.isEmpty()) {
        // The nib's first top-level view becomes the view; its outlets land on this controller.
        auto objects = UINib::loadNibNamed(nibName_, shared_from_this(), nibBundlePath_);
        // Only the first UIView among the nib's top-level objects becomes the view. If there is
        // none, the storyboard and then the default view are tried.
        for (auto &object : objects)
            if (auto v = std::dynamic_pointer_cast<UIView>(object)) {
                setView(v);
                return;
            }
    }
    if (storyboard_)
        if (auto v = storyboard_->instantiateViewForController(*this)) {
            setView(v);
            return;
        }
    auto v = makeRootView(UIScreen::mainScreen().bounds());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    v->setBackgroundColor(UIColor::whiteColor());
    setView(v);
}

UIView::Ptr UIViewController::makeRootView(const CGRect &frame)
{
    auto view = std::make_shared<UIContainerView>(frame);
    // The view is held by this controller, so its layout callbacks capture the controller only
    // weakly.
    std::weak_ptr<UIResponder> weakSelf = weak_from_this();
    view->setOnWillLayout([weakSelf] {
        if (auto self = weakSelf.lock())
            static_cast<UIViewController &>(*self).viewWillLayoutSubviews();
    });
    view->setOnLayout([weakSelf] {
        if (auto self = weakSelf.lock())
            static_cast<UIViewController &>(*self).viewDidLayoutSubviews();
    });
    return view;
}

// ---- Appearance ----

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    if (isAppearing) {
        // A second begin in the same direction is ignored, so a controller reached by two
        // containers gets only one will-appear.
        if (appearance_ == Appearance::appearing || appearance_ == Appearance::appeared)
            return;
        loadViewIfNeeded();
        auto keep = shared_from_this();
        viewWillAppear(animated);
        // The state changes after viewWillAppear returns, so inside viewWillAppear, appearance()
        // still reports the old state.
        appearance_ = Appearance::appearing;
    } else {
        if (appearance_ == Appearance::disappearing || appearance_ == Appearance::disappeared)
            return;
        auto keep = shared_from_this();
        viewWillDisappear(animated);
        appearance_ = Appearance::disappearing;
    }
    transitionAnimated_ = animated;
    // forwarded_ records exactly the children told to begin, so the matching end reaches them even
    // if the child list changes in between.
    forwarded_.clear();
    for (auto &child : childViewControllersForAppearance()) {
        forwarded_.push_back(child);
        child->beginAppearanceTransition(isAppearing, animated);
    }
}

void UIViewController::endAppearanceTransition()
{
    auto keep = shared_from_this();
    if (appearance_ == Appearance::appearing) {
        appearance_ = Appearance::appeared;
        viewDidAppear(transitionAnimated_);
        UIApplication::sharedApplication().statusBarAppearanceChanged();
    } else if (appearance_ == Appearance::disappearing) {
        appearance_ = Appearance::disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        // An end with no begin in progress does nothing and forwards nothing.
        return;
    }
    // The list is moved out before the loop, so a begin started from a callback fills a fresh
    // forwarded_ without disturbing this iteration.
    auto children = std::move(forwarded_);
    forwarded_.clear();
    for (auto &weak : children)
        if (auto child = weak.lock())
            child->endAppearanceTransition();
}

std::vector<UIViewController::Ptr> UIViewController::childViewControllersForAppearance() const
{
    // Embedded children appear with their parent while their view is inside the parent's.
    std::vector<Ptr> out;
    for (auto &child : children_)
        if (child->isViewLoaded() && view_ && child->viewIfLoaded()->isDescendantOfView(view_.get()))
            out.push_back(child);
    return out;
}

void UIViewController::setTitle(const QString &title)
{
    title_ = title;
    navigationItem()->setTitle(title);
    // The tab title follows the controller's title only while it is empty, so a tab title set
    // explicitly is kept.
    if (tabBarItem()->title().isEmpty())
        tabBarItem()->setTitle(title);
}

const std::shared_ptr<UINavigationItem> &UIViewController::navigationItem()
{
    // The navigation and tab bar items are created on first use, so these accessors never return
    // null.
    if (!navigationItem_)
        navigationItem_ = std::make_shared<UINavigationItem>();
    return navigationItem_;
}

const std::shared_ptr<UITabBarItem> &UIViewController::tabBarItem()
{
    if (!tabBarItem_)
        tabBarItem_ = std::make_shared<UITabBarItem>();
    return tabBarItem_;
}

void UIViewController::setTabBarItem(std::shared_ptr<UITabBarItem> item)
{
    tabBarItem_ = std::move(item);
}

// ---- Containment ----

void UIViewController::addChildViewController(const Ptr &child)
{
    if (!child || child.get() == this)
        return;
    // Adding a child to its current parent does nothing. A child of another controller is first
    // detached from it, which sends it didMoveToParentViewController(nullptr).
    if (auto old = child->parentViewController()) {
        if (old.get() == this)
            return;
        child->removeFromParentViewController();
    }
    // Only will-move is sent here; callers send didMoveToParentViewController, as
    // setViewControllers does.
    child->willMoveToParentViewController(this);
    children_.push_back(child);
    child->parent_ = std::static_pointer_cast<UIViewController>(shared_from_this());
}

void UIViewController::removeFromParentViewController()
{
    auto parent = parentViewController();
    if (!parent)
        return;
    // keep holds this controller alive while it is erased from its parent's children_, which may
    // have held the last owning reference.
    auto keep = shared_from_this();
    auto &siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    parent_.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const
{
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p))
            return nav;
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const
{
    for (auto p = parentViewController(); p; p = p->parentViewController())
        if (auto tab = std::dynamic_pointer_cast<UITabBarController>(p))
            return tab;
    // A controller presented from inside a tab still belongs to it.
    if (auto presenting = presentingViewController()) {
        if (auto tab = std::dynamic_pointer_cast<UITabBarController>(presenting))
            return tab;
        // Otherwise the search goes on through the presenting controller's own parents and
        // presenters.
        return presenting->tabBarController();
    }
    return nullptr;
}

CGRect UIViewController::frameForChildView(const UIViewController *) const
{
    return view_ ? view_->bounds() : UIScreen::mainScreen().bounds();
}

void UIViewController::showViewController(const Ptr &vc, const std::shared_ptr<UIResponder> &)
{
    // The controller is pushed onto the enclosing navigation controller, or onto this one if it is
    // a navigation controller. Otherwise it is presented.
    if (auto nav = navigationController())
        nav->pushViewController(vc, true);
    else if (auto self = std::dynamic_pointer_cast<UINavigationController>(shared_from_this()))
        self->pushViewController(vc, true);
    else
        presentViewController(vc, true);
}

// ---- Segues ----

void UIViewController::performSegueWithIdentifier(const QString &identifier,
                                                  const std::shared_ptr<UIResponder> &sender)
{
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    if (!storyboard_) {
        qWarning("Receiver has no segue with identifier '%s'", qPrintable(identifier));
        return;
    }
    storyboard_->performSegue(self, identifier, sender);
}

// ---- Status bar, previewing ----

void UIViewController::setNeedsStatusBarAppearanceUpdate()
{
    UIApplication::sharedApplication().statusBarAppearanceChanged();
}

std::shared_ptr<UIViewControllerPreviewing> UIViewController::registerForPreviewingWithDelegate(
    const std::shared_ptr<UIViewControllerPreviewingDelegate> &delegate,
    const UIView::Ptr &sourceView)
{
    auto context = std::make_shared<UIViewControllerPreviewing>();
    context->delegate = delegate;
    context->sourceView = sourceView;
    // The source rect defaults to the source view's whole bounds.
    if (sourceView)
        context->sourceRect = sourceView->bounds();
    previewing_.push_back(context);
    UIViewControllerPreviewing::registry().push_back(context);
    if (sourceView)
        attachDeepPress(sourceView);
    return context;
}

void UIViewController::unregisterForPreviewingWithContext(
    const std::shared_ptr<UIViewControllerPreviewing> &context)
{
    previewing_.erase(std::remove(previewing_.begin(), previewing_.end(), context),
                      previewing_.end());
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const
{
    // The chain runs from the view's superview, to the parent controller, then to the presenting
    // controller.
    if (view_)
        if (auto sv = view_->superview())
            return sv;
    if (auto p = parentViewController())
        return p;
    return presentingViewController();
}
