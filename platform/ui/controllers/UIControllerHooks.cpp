// How controllers meet the window: a root controller's view fills the window and appears with it;
// the window asks the application which orientations it may turn to; a deep press on a
// registered previewing source peeks and commits.
#include "platform/ui/controllers/UIControllerHooks.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIPreviewPeek.h"
#include "platform/ui/controllers/UIStatusBarView.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIGestureRecognizer.h"
#include "platform/ui/core/UIWindow.h"

#include <algorithm>

void installControllerWindowHooks()
{
    // The window calls this on each root change; the outgoing root begins disappearing before its
    // view leaves, and both roots end their transitions at the end of the run-loop turn, after the
    // swap is complete.
    UIWindow::setRootInstaller([](UIWindow &window, const UIViewController::Ptr &oldRoot,
                                  const UIViewController::Ptr &newRoot) {
        // Setting the same root again leaves it in place and only reruns the appearance steps for
        // the new root.
        if (oldRoot && oldRoot != newRoot) {
            oldRoot->beginAppearanceTransition(false, false);
            if (auto v = oldRoot->viewIfLoaded())
                v->removeFromSuperview();
            NSRunLoop::mainRunLoop().performAtEndOfTurn([oldRoot] { oldRoot->endAppearanceTransition(); });
        }
        if (newRoot) {
            auto v = newRoot->view();
            v->setFrame(window.bounds());
            v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
            // Index 0 puts the root beneath anything the window already shows.
            window.insertSubview(v, 0);
            UIStatusBarView::refresh(window);
            newRoot->beginAppearanceTransition(true, false);
            NSRunLoop::mainRunLoop().performAtEndOfTurn([newRoot] { newRoot->endAppearanceTransition(); });
        }
    });
    UIWindow::setSupportedOrientationsQuery([](UIWindow &window) {
        return UIApplication::sharedApplication().supportedInterfaceOrientationsForWindow(&window);
    });
}

// Made on first use; entries are weak so registration never keeps a previewing context alive, and
// expired ones are pruned on the next press.
std::vector<std::weak_ptr<UIViewControllerPreviewing>> &UIViewControllerPreviewing::registry()
{
    static std::vector<std::weak_ptr<UIViewControllerPreviewing>> r;
    return r;
}

bool UIViewControllerPreviewing::deepPress(const std::shared_ptr<UIView> &touched,
                                           CGPoint locationInWindow)
{
    auto &all = registry();
    std::erase_if(all, [](const auto &w) { return w.expired(); });
    // The innermost source view that holds the touched view.
    std::shared_ptr<UIViewControllerPreviewing> best;
    std::shared_ptr<UIView> bestSource;
    for (auto &w : all) {
        auto context = w.lock();
        auto source = context ? context->sourceView.lock() : nullptr;
        // A source counts only if the touched view is the source itself or lies inside it.
        if (!source || !touched || !(touched == source || touched->isDescendantOfView(source.get())))
            continue;
        // Every qualifying source lies on the touched view's ancestor chain, so each later one is
        // either inside or around the current best; only an inner one replaces it. Example: a
        // registered table inside a registered scroll view, press on a cell: the table wins. The
        // same view registered twice keeps the first entry.
        if (!bestSource || source->isDescendantOfView(bestSource.get())) {
            best = context;
            bestSource = source;
        }
    }
    auto delegate = best ? best->delegate.lock() : nullptr;
    if (!delegate)
        return false;
    // The window point is turned into the source's own coordinates before the delegate sees it.
    const CGPoint p = bestSource->convertPointFromView(locationInWindow, nullptr);
    auto preview = delegate->previewingContextViewControllerForLocation(*best, p);
    if (!preview)
        return false;
    // True only when a peek actually came up.
    return UIPreviewPeek::show(best, preview) != nullptr;
}

void attachDeepPress(const std::shared_ptr<UIView> &sourceView)
{
    std::weak_ptr<UIView> weakSource = sourceView;
    auto recognizer = std::make_shared<UIGestureRecognizer>(
        UIGestureRecognizer::Kind::longPress, [weakSource](UIGestureRecognizer &g) {
            auto source = weakSource.lock();
            // Acting only when the press begins gives one peek per press, not one per movement.
            if (!source || g.state() != UIGestureRecognizerState::began)
                return;
            const CGPoint inSource = g.locationInView(source);
            const CGPoint inWindow = source->convertPointToView(inSource, nullptr);
            // The deepest view under the point is the touched view; if none is hit, the source
            // itself stands in.
            auto touched = source->hitTest(inSource, nullptr);
            UIViewControllerPreviewing::deepPress(touched ? touched : source, inWindow);
        });
    sourceView->addGestureRecognizer(recognizer);
}
