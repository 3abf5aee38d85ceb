// Modal presentation: a presented controller's view goes on top of the window; a full-screen
// presentation makes the presenting context disappear (and hides its view once covered), while
// an over-current-context one leaves it on screen with no appearance calls at all.
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIStatusBarView.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIWindow.h"

#include "platform/foundation/RunLoop.h"

#include <QDebug>

namespace {
// Durations in seconds: slides use 0.4 and cross dissolves 0.3.
constexpr double kPresentDuration = 0.4;
constexpr double kDissolveDuration = 0.3;

// Presentation state lives on the root of the parent chain, so any child of a context presents and
// dismisses for the whole context.
UIViewController::Ptr rootOf(UIViewController::Ptr vc)
{
    while (auto p = vc->parentViewController())
        vc = p;
    return vc;
}

// This is normally the window, or the context view itself when it has no superview.
UIView::Ptr topmostView(const UIView::Ptr &view)
{
    auto top = view;
    while (auto sv = top->superview())
        top = sv;
    return top;
}

bool coversContext(UIModalPresentationStyle style)
{
    // Only these three styles leave the context on screen, and they skip its appearance calls.
    return style != UIModalPresentationStyle::overCurrentContext &&
           style != UIModalPresentationStyle::overFullScreen &&
           style != UIModalPresentationStyle::popover;
}

// Runs the transition: animated on the clock, else at the end of this turn of the loop.
void runTransition(bool animated, double duration, const std::function<void()> &animations,
                   std::function<void()> done)
{
    // When not animated, or with no duration, the end state applies at once and done is deferred
    // to the end of the turn, so completion never runs inside present or dismiss.
    if (animated && duration > 0) {
        UIView::animateWithDuration(duration, animations,
                                    [done = std::move(done)](bool) { done(); });
    } else {
        if (animations)
            animations();
        NSRunLoop::mainRunLoop().performAtEndOfTurn(std::move(done));
    }
}
} // namespace

class UIPresentation {
public:
    static void present(UIViewController &from, const UIViewController::Ptr &vc, bool animated,
                        UIViewController::Completion completion);
    static void dismiss(UIViewController &from, bool animated,
                        UIViewController::Completion completion);
};

void UIPresentation::present(UIViewController &from, const UIViewController::Ptr &vc,
                             bool animated, UIViewController::Completion completion)
{
    auto ctx = rootOf(std::static_pointer_cast<UIViewController>(from.shared_from_this()));
    // This refuses null, the context itself, a child of another controller, or one that still has
    // a presenter.
    if (!vc || vc == ctx || vc->parentViewController() || !vc->presenting_.expired()) {
        qWarning("Application tried to present a controller that is already shown");
        return;
    }
    // Each root presents one controller at a time; a deeper presentation has to come from the
    // presented controller.
    if (ctx->presented_) {
        qWarning("Attempt to present a controller on one which is already presenting");
        return;
    }
    // The links are set before any view work, so the appearance calls below already see the
    // presentation.
    ctx->presented_ = vc;
    vc->presenting_ = ctx;
    vc->beingPresented_ = true;

    const bool covers = coversContext(vc->modalPresentationStyle());
    auto contextView = ctx->view();
    auto container = topmostView(contextView);
    auto view = vc->view();
    // Without a window the context's view is the container: it must stay visible.
    const bool hideContext = container != contextView;
    CGRect target = container->bounds();
    // The condition reduces to overCurrentContext, which covers the context view's own rectangle
    // in container coordinates. Every other style fills the container.
    if (!coversContext(vc->modalPresentationStyle()) &&
        vc->modalPresentationStyle() == UIModalPresentationStyle::overCurrentContext)
        target = contextView->convertRectToView(contextView->bounds(), container.get());
    view->setFrame(target);
    if (vc->modalPresentationStyle() != UIModalPresentationStyle::overCurrentContext)
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Without a window the presentation still runs its calls; its view goes on the context view.
    container->addSubview(view);
    // The status bar stays above whatever is presented.
    if (auto window = std::dynamic_pointer_cast<UIWindow>(container))
        UIStatusBarView::refresh(*window);

    // The context gets will-disappear only when it will be covered.
    if (covers)
        ctx->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);

    const bool dissolve = vc->modalTransitionStyle() == UIModalTransitionStyle::crossDissolve;
    if (animated) {
        if (dissolve)
            view->setAlpha(0);
        else
            view->setFrame(CGRectOffset(target, 0, container->bounds().height()));
    }
    runTransition(animated, dissolve ? kDissolveDuration : kPresentDuration,
                  [view, target, dissolve] {
                      if (dissolve)
                          view->setAlpha(1);
                      else
                          view->setFrame(target);
                  },
                  [ctx, vc, covers, contextView, hideContext, completion] {
                      vc->beingPresented_ = false;
                      vc->endAppearanceTransition();
                      if (covers) {
                          ctx->endAppearanceTransition();
                          // The context view is hidden only if this presentation is still current
                          // and the context view isn't the container itself.
                          if (ctx->presented_ == vc && hideContext)
                              contextView->setHidden(true);
                      }
                      if (completion)
                          completion();
                  });
}

void UIPresentation::dismiss(UIViewController &from, bool animated,
                             UIViewController::Completion completion)
{
    auto self = std::static_pointer_cast<UIViewController>(from.shared_from_this());
    auto ctx = rootOf(self);
    // Dismissing a presented controller asks its presenter; a presenter dismisses what it shows.
    if (!ctx->presented_) {
        // Called on a presented controller, the dismissal moves to the root of its presenter.
        if (auto presenting = ctx->presenting_.lock()) {
            ctx = rootOf(presenting);
        } else {
            // Nothing to dismiss: the completion still runs, as the platform's does.
            if (completion)
                NSRunLoop::mainRunLoop().performAtEndOfTurn(std::move(completion));
            return;
        }
    }
    auto vc = ctx->presented_;
    // A second dismiss during a running one returns at once.
    if (!vc || vc->beingDismissed_)
        return;
    // Whatever the presented controller shows goes first, without animation.
    if (vc->presented_)
        dismiss(*vc, false, nullptr);
    vc->beingDismissed_ = true;

    const bool covers = coversContext(vc->modalPresentationStyle());
    auto contextView = ctx->view();
    auto view = vc->view();
    vc->beginAppearanceTransition(false, animated);
    if (covers) {
        // The context view is unhidden before the appearance calls so it shows under the leaving
        // view.
        contextView->setHidden(false);
        ctx->beginAppearanceTransition(true, animated);
    }
    const bool dissolve = vc->modalTransitionStyle() == UIModalTransitionStyle::crossDissolve;
    // The view drops by its superview's full height so it ends fully out of sight.
    CGFloat drop = view->superview() ? view->superview()->bounds().height() : view->frame().height();
    runTransition(animated, dissolve ? kDissolveDuration : kPresentDuration,
                  [view, dissolve, drop] {
                      if (dissolve)
                          view->setAlpha(0);
                      else
                          view->setFrame(CGRectOffset(view->frame(), 0, drop));
                  },
                  [ctx, vc, covers, view, completion] {
                      view->removeFromSuperview();
                      // A dissolve left alpha at 0; resetting it lets the controller be presented
                      // again visibly.
                      view->setAlpha(1);
                      vc->beingDismissed_ = false;
                      vc->endAppearanceTransition();
                      if (covers)
                          ctx->endAppearanceTransition();
                      // The link is cleared only if it still points at this controller.
                      if (ctx->presented_ == vc)
                          ctx->presented_.reset();
                      vc->presenting_.reset();
                      // The appearance calls above still saw the leaving controller on top.
                      UIApplication::sharedApplication().statusBarAppearanceChanged();
                      if (completion)
                          completion();
                  });
}

void UIViewController::presentViewController(const Ptr &vc, bool animated, Completion completion)
{
    UIPresentation::present(*this, vc, animated, std::move(completion));
}

void UIViewController::dismissViewControllerAnimated(bool animated, Completion completion)
{
    UIPresentation::dismiss(*this, animated, std::move(completion));
}

UIViewController::Ptr UIViewController::presentedViewController() const
{
    // const_cast lets the loop walk the parents; the answer is the root's, so every child of a
    // context gets the same result.
    auto root = const_cast<UIViewController *>(this);
    while (auto p = root->parentViewController())
        root = p.get();
    return root->presented_;
}

UIViewController::Ptr UIViewController::presentingViewController() const
{
    auto root = const_cast<UIViewController *>(this);
    while (auto p = root->parentViewController())
        root = p.get();
    return root->presenting_.lock();
}
