/*
 * Acts as the root of a view tree and keeps process-wide state: a registry of live windows, the
 * key window, the keyboard flag and a coalesced layout pass. Touch input enters through sendTouch
 * and deliver, which hit-test on began and then follow one touch through moved, ended and
 * cancelled. Along the way each step picks among the touched view, a scroll view drag once the
 * finger passes the slop, a tap recognizer and a long-press timer. Synthetic helpers such as tapAt
 * and dragFrom drive the same paths. Keyboard notifications are posted when the first responder
 * changes, and floating subviews are kept frontmost.
 */
#include "UIWindow.h"

#include "AnimationContext.h"
#include "UIDisplay.h"
#include "UIGestureRecognizer.h"
#include "UIScreen.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controls/UIControl.h"
#include "platform/ui/lists/UIScrollView.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>

const char *const UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char *const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char *const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char *const UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
const char *const UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
const char *const UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

namespace {
std::vector<UIWindow *> &registry()
{
    // A function-local static is built on first use, so it does not depend on static
    // initialization order. It holds raw pointers, added by the constructor and removed by the
    // destructor.
    static std::vector<UIWindow *> r;
    return r;
}
// Held weakly, so being the key window does not keep a window alive.
std::weak_ptr<UIWindow> g_key;
UIWindow::RootInstaller g_installer;
UIWindow::OrientationQuery g_orientations;
bool g_keyboardVisible = false;
// Expired means no layout pass is queued.
std::weak_ptr<int> g_layoutPending;
// A finger that moves more than 10 points from its start counts as a drag.
constexpr CGFloat kTouchSlop = 10;
constexpr double kKeyboardDuration = 0.25;

// A tap or long-press recognizer on the view or above it, unless a control takes the touch.
std::shared_ptr<UIGestureRecognizer> recognizerFor(const UIView::Ptr &view, UIGestureRecognizer::Kind kind)
{
    // When the touched view is a control, only its own recognizers are considered. Otherwise the
    // walk goes up through the ancestors, and the first enabled recognizer of the kind wins, in
    // each view's own order.
    const bool control = dynamic_cast<UIControl *>(view.get()) != nullptr;
    for (UIView::Ptr v = view; v; v = v->superview()) {
        for (auto &g : v->gestureRecognizers())
            if (g->kind() == kind && g->isEnabled())
                return g;
        if (control)
            break;
    }
    return nullptr;
}
} // namespace

UIWindow::UIWindow(const CGRect &frame) : UIView(frame)
{
    // A window is its own window_, so subviews added to it pick it up through attachSubview.
    window_ = this;
    registry().push_back(this);
}

UIWindow::UIWindow() : UIWindow(UIScreen::mainScreen().bounds()) {}

UIWindow::~UIWindow()
{
    auto &r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController> &controller)
{
    auto old = root_;
    root_ = controller;
    // The installer is optional and receives both the old and the new controller.
    if (g_installer)
        g_installer(*this, old, controller);
    setNeedsLayout();
}

void UIWindow::setRootInstaller(RootInstaller installer)
{
    g_installer = std::move(installer);
}

void UIWindow::makeKeyAndVisible()
{
    setHidden(false);
    makeKeyWindow();
}

void UIWindow::makeKeyWindow()
{
    // Replacing the key window gives no callback to the previous one.
    g_key = std::static_pointer_cast<UIWindow>(shared_from_this());
    UIDisplay::setNeedsRedraw();
}

bool UIWindow::isKeyWindow() const
{
    return g_key.lock().get() == this;
}

UIWindow::Ptr UIWindow::keyWindow()
{
    return g_key.lock();
}

std::vector<UIWindow::Ptr> UIWindow::allWindows()
{
    std::vector<Ptr> out;
    for (UIWindow *w : registry())
        if (auto p = std::dynamic_pointer_cast<UIWindow>(w->weak_from_this().lock()))
            out.push_back(p);
    return out;
}

void UIWindow::scheduleLayoutPass()
{
    // However many times this is called in a turn, only one pass is queued.
    if (!g_layoutPending.expired())
        return;
    // The token dies with the block, so a run loop reset that drops the block also clears it.
    auto token = std::make_shared<int>(0);
    g_layoutPending = token;
    NSRunLoop::mainRunLoop().performAtEndOfTurn([token] {
        // Cleared before the layout runs, so layout during the pass can queue another pass for a
        // later turn.
        g_layoutPending.reset();
        for (auto &w : allWindows())
            w->layoutIfNeeded();
    });
}

// Input -----------------------------------------------------------------------------------------

UIView::Ptr UIWindow::scrollTargetFor(const UIView::Ptr &view) const
{
    // Returns the nearest ancestor scroll view, the view itself included, that is enabled and has
    // room to scroll.
    for (UIView::Ptr v = view; v; v = v->superview())
        if (auto s = std::dynamic_pointer_cast<UIScrollView>(v))
            if (s->isScrollEnabled() && (s->canScrollVertically() || s->canScrollHorizontally()))
                return s;
    return nullptr;
}

void UIWindow::sendTouch(UITouchPhase phase, CGPoint point)
{
    // Keeps the window alive while handlers run, even if they drop the last outside reference.
    auto keep = shared_from_this();
    deliver(phase, point);
}

void UIWindow::deliver(UITouchPhase phase, CGPoint point)
{
    MIRVO_ASSERT_MAIN_THREAD();
    const double now = NSRunLoop::mainRunLoop().now();
    UIEvent event;
    event.timestamp = now;
    if (phase == UITouchPhase::began) {
        // A new began while a touch is active first cancels the old touch at its last location.
        if (touchView_)
            deliver(UITouchPhase::cancelled, touch_ ? touch_->location_ : point);
        touchView_ = hitTest(point, &event);
        // With no hit no touch state is created, so later phases return at the check below.
        if (!touchView_)
            return;
        touch_ = std::make_shared<UITouch>();
        touch_->view_ = touchView_;
        touch_->window_ = std::static_pointer_cast<UIWindow>(shared_from_this());
        touch_->location_ = touch_->previousLocation_ = point;
        touch_->timestamp_ = now;
        touchStart_ = point;
        touchStartTime_ = now;
        touchMovedFar_ = false;
        touchStoppedGlide_ = false;
        // Touching a gliding scroll view stops the glide and marks the touch as swallowed. The
        // view then gets no began, moved or ended callbacks, no long press and no tap, though
        // dragging past the slop still hands the touch to a scroll view.
        for (UIView::Ptr v = touchView_; v; v = v->superview())
            if (auto s = std::dynamic_pointer_cast<UIScrollView>(v); s && s->isDecelerating()) {
                s->stopGlide();
                touchStoppedGlide_ = true;
            }
        dragScroller_.reset();
        cancelPressTimer();
        pressFired_ = false;
        press_ = touchStoppedGlide_ ? nullptr : recognizerFor(touchView_, UIGestureRecognizer::Kind::longPress);
        if (press_) {
            std::weak_ptr<UIView> weakSelf = sharedAs<UIView>();
            // The timer holds only a weak reference, so a destroyed window is not called.
            pressTimer_ = NSTimer::timerWithTimeInterval(
                press_->minimumPressDuration(), false, [weakSelf](NSTimer &) {
                    if (auto self = weakSelf.lock())
                        static_cast<UIWindow &>(*self).pressHeld();
                });
            NSRunLoop::mainRunLoop().addTimer(pressTimer_, NSRunLoopCommonModes);
        }
    }
    if (!touchView_ || !touch_)
        return;
    // The touched view stays alive for the whole dispatch, whatever the handlers remove.
    UIView::Ptr view = touchView_;
    std::shared_ptr<UITouch> touch = touch_;
    // The previous location is shifted before the new point is stored.
    touch->previousLocation_ = touch->location_;
    touch->location_ = point;
    touch->phase_ = phase;
    touch->timestamp_ = now;
    event.allTouches = {touch};
    const UITouchSet set{touch};

    switch (phase) {
    case UITouchPhase::began:
        if (!touchStoppedGlide_)
            view->touchesBegan(set, &event);
        return;
    case UITouchPhase::moved:
    case UITouchPhase::stationary: {
        if (pressFired_)
            return; // the long press owns the touch now
        // Example: from a start of (0,0), the point (6,8) is exactly 10 away and is not a drag,
        // while (6,9), about 10.8 away, is. The scroll view then takes over from the original
        // start point and time, so the drag includes the slop distance.
        if (!touchMovedFar_ && std::hypot(point.x - touchStart_.x, point.y - touchStart_.y) > kTouchSlop) {
            touchMovedFar_ = true;
            cancelPressTimer();
            if (auto scroller = std::static_pointer_cast<UIScrollView>(scrollTargetFor(view))) {
                touch->phase_ = UITouchPhase::cancelled;
                if (!touchStoppedGlide_)
                    view->touchesCancelled(set, &event);
                dragScroller_ = scroller;
                scroller->beginDrag(touchStart_, touchStartTime_);
            }
        }
        // After the hand-off, every move goes to the scroll view and none to the touched view.
        if (dragScroller_)
            std::static_pointer_cast<UIScrollView>(dragScroller_)->dragTo(point, now);
        else if (!touchStoppedGlide_)
            view->touchesMoved(set, &event);
        return;
    }
    case UITouchPhase::ended: {
        UIView::Ptr dragged;
        // releaseTouch clears the touch state before any handler runs, so a handler that starts a
        // new touch sees a clean window.
        if (releaseTouch(point, true, dragged))
            return;
        if (auto scroller = std::static_pointer_cast<UIScrollView>(dragged)) {
            scroller->dragTo(point, now);
            scroller->endDrag(now);
            return;
        }
        if (touchStoppedGlide_)
            return;
        // A tap needs the finger to stay within the slop. The recognizer decides whether the view
        // sees ended or cancelled, and it fires after the view's callback.
        if (!touchMovedFar_) {
            if (auto tap = recognizerFor(view, UIGestureRecognizer::Kind::tap)) {
                if (tap->cancelsTouchesInView()) {
                    touch->phase_ = UITouchPhase::cancelled;
                    view->touchesCancelled(set, &event);
                } else {
                    view->touchesEnded(set, &event);
                }
                tap->fire(UIGestureRecognizerState::ended, point);
                return;
            }
        }
        // Reached with no tap recognizer, or after a move past the slop with no scroll view to
        // take it.
        view->touchesEnded(set, &event);
        return;
    }
    case UITouchPhase::cancelled: {
        UIView::Ptr dragged;
        if (releaseTouch(point, false, dragged))
            return;
        if (auto scroller = std::static_pointer_cast<UIScrollView>(dragged))
            scroller->cancelDrag();
        else if (!touchStoppedGlide_)
            view->touchesCancelled(set, &event);
        return;
    }
    }
}

// The touch is over, lifted or cancelled: the window lets go of it and of its long press. A long
// press that had fired gets the end (ended when lifted) and nothing else does: true. Otherwise
// `scroller` is the scroll view the touch was dragging, if any, for the caller to finish.
bool UIWindow::releaseTouch(CGPoint point, bool lifted, UIView::Ptr &scroller)
{
    // Each std::exchange reads a field and clears it in one step.
    scroller = std::exchange(dragScroller_, nullptr);
    touchView_.reset();
    touch_.reset();
    cancelPressTimer();
    auto press = std::exchange(press_, nullptr);
    // pressFired_ is cleared either way; only a press that had fired gets an end.
    if (!std::exchange(pressFired_, false))
        return false;
    if (press)
        press->fire(lifted ? UIGestureRecognizerState::ended : UIGestureRecognizerState::cancelled, point);
    return true;
}

void UIWindow::cancelPressTimer()
{
    if (pressTimer_)
        pressTimer_->invalidate();
    pressTimer_.reset();
}

void UIWindow::pressHeld()
{
    // The timer has fired, so there is nothing to invalidate.
    pressTimer_.reset();
    auto keep = shared_from_this();
    // The touch may have ended, been cancelled or moved past the slop since the timer was set.
    if (!touchView_ || !touch_ || touchMovedFar_ || !press_)
        return;
    pressFired_ = true;
    // The view under the finger no longer gets this touch: a held press is not a tap.
    UIEvent event;
    event.timestamp = NSRunLoop::mainRunLoop().now();
    touch_->phase_ = UITouchPhase::cancelled;
    event.allTouches = {touch_};
    UIView::Ptr view = touchView_;
    view->touchesCancelled(UITouchSet{touch_}, &event);
    // A local copy keeps the recognizer alive if its handler ends the touch and clears press_.
    auto press = press_;
    press->fire(UIGestureRecognizerState::began, touch_->location_);
}

void UIWindow::tapAt(CGPoint point)
{
    // Runs the full delivery, so tap recognizers or touchesEnded fire just as for a real finger,
    // and the long-press timer is cancelled on ended.
    sendTouch(UITouchPhase::began, point);
    sendTouch(UITouchPhase::ended, point);
}

void UIWindow::tapView(const UIView::Ptr &view)
{
    if (!view)
        return;
    // Lays out first, so the view's bounds and the conversion use current geometry.
    layoutIfNeeded();
    const CGRect b = view->bounds();
    tapAt(view->convertPointToView({b.midX(), b.midY()}, this));
}

void UIWindow::longPressAt(CGPoint point)
{
    auto keep = shared_from_this();
    UIEvent event;
    auto hit = hitTest(point, &event);
    // Fires the recognizer directly, with no touch callbacks to views and no wait.
    if (auto press = recognizerFor(hit, UIGestureRecognizer::Kind::longPress)) {
        press->fire(UIGestureRecognizerState::began, point);
        press->fire(UIGestureRecognizerState::ended, point);
    }
}

void UIWindow::dragFrom(CGPoint from, CGPoint to, int steps, double secondsPerStep, double holdSeconds)
{
    auto keep = shared_from_this();
    // At least one step, which also prevents a division by zero below.
    steps = std::max(1, steps);
    auto &loop = NSRunLoop::mainRunLoop();
    // With a virtual clock, time advances on every step, so scroll velocity is worked out from
    // spaced timestamps. Example: 4 steps from (0,0) to (0,-200) send moves at y -50, -100, -150
    // and -200, each secondsPerStep apart. With any other clock the moves come without waiting.
    auto *virtualClock = dynamic_cast<VirtualClock *>(&loop.clock());
    sendTouch(UITouchPhase::began, from);
    for (int i = 1; i <= steps; ++i) {
        if (virtualClock)
            virtualClock->advance(secondsPerStep);
        const double f = double(i) / steps;
        sendTouch(UITouchPhase::moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    // The hold advances the clock before the lift, so the release comes later than the last move.
    if (virtualClock && holdSeconds > 0)
        virtualClock->advance(holdSeconds);
    sendTouch(UITouchPhase::ended, to);
}

void UIWindow::sendWheel(CGPoint point, CGFloat dx, CGFloat dy)
{
    auto keep = shared_from_this();
    UIEvent event;
    auto hit = hitTest(point, &event);
    // Casting a null pointer gives null, so nothing scrolls when there is no hit or no scrollable
    // ancestor.
    if (auto scroller = std::static_pointer_cast<UIScrollView>(scrollTargetFor(hit)))
        scroller->scrollByWheel(dx, dy);
}

void UIWindow::sendText(const QString &text)
{
    if (auto first = UIResponder::currentFirstResponder())
        first->insertText(text);
}

void UIWindow::sendKey(UIKeyCommand key)
{
    // Floating views are asked newest first; the first interceptor that returns true consumes the
    // key, and the first responder never sees it.
    for (auto it = floating_.rbegin(); it != floating_.rend(); ++it)
        if (auto *interceptor = dynamic_cast<UIKeyInterceptor *>(it->lock().get()))
            if (interceptor->interceptKey(key))
                return;
    if (auto first = UIResponder::currentFirstResponder())
        first->handleKeyCommand(key);
}

// Keyboard --------------------------------------------------------------------------------------

CGRect UIWindow::keyboardFrame() const
{
    // A hardware keyboard is attached: the on-screen one stays below the screen's bottom edge.
    const CGRect s = UIScreen::mainScreen().bounds();
    // The origin sits at the screen's height, for example (0, 844) on an 844-point-tall screen, so
    // the frame lies just below the visible area.
    return {{0, s.size.height}, {s.size.width, keyboardHeight}};
}

void UIWindow::firstResponderChanged(const std::shared_ptr<UIResponder> &,
                                     const std::shared_ptr<UIResponder> &newResponder)
{
    // Only the new responder's wantsKeyboard matters; the old responder is ignored.
    const bool wants = newResponder && newResponder->wantsKeyboard();
    const CGRect s = UIScreen::mainScreen().bounds();
    auto &center = NSNotificationCenter::defaultCenter();
    // As on a phone with a hardware keyboard: the notifications come as usual, with the keyboard's
    // frame below the screen, so whoever moves out of its way has nothing to avoid.
    const QRectF end(0, s.size.height, s.size.width, keyboardHeight);
    if (wants) {
        // Also posted again when focus moves between fields, as the platform does.
        g_keyboardVisible = true;
        center.postNotificationName(UIKeyboardWillShowNotification, nullptr,
                                    {{UIKeyboardFrameEndUserInfoKey, end},
                                     {UIKeyboardAnimationDurationUserInfoKey, kKeyboardDuration}});
        center.postNotificationName(UIKeyboardDidShowNotification, nullptr,
                                    {{UIKeyboardFrameEndUserInfoKey, end}});
    } else if (g_keyboardVisible) {
        g_keyboardVisible = false;
        center.postNotificationName(UIKeyboardWillHideNotification, nullptr,
                                    {{UIKeyboardFrameEndUserInfoKey, end},
                                     {UIKeyboardAnimationDurationUserInfoKey, kKeyboardDuration}});
        center.postNotificationName(UIKeyboardDidHideNotification, nullptr,
                                    {{UIKeyboardFrameEndUserInfoKey, end}});
    }
}

bool UIWindow::isKeyboardVisible()
{
    return g_keyboardVisible;
}

// Orientation -----------------------------------------------------------------------------------

void UIWindow::setSupportedOrientationsQuery(OrientationQuery query)
{
    g_orientations = std::move(query);
}

unsigned UIWindow::supportedOrientations()
{
    // Without a query, every orientation but upside-down is allowed.
    return g_orientations ? g_orientations(*this) : unsigned(UIInterfaceOrientationMaskAllButUpsideDown);
}

bool UIWindow::rotate()
{
    UIScreen &screen = UIScreen::mainScreen();
    // Toggles between portrait and landscape. When the target family is not in the mask, the
    // screen is left as it was and the result is false.
    const bool toLandscape = !screen.isLandscape();
    const unsigned mask = supportedOrientations();
    const bool allowed = toLandscape ? (mask & UIInterfaceOrientationMaskLandscape) != 0
                                     : (mask & UIInterfaceOrientationMaskPortrait) != 0;
    if (!allowed)
        return false;
    screen.setLandscape(toLandscape);
    // Every live window is resized to the new screen bounds.
    for (auto &w : allWindows())
        w->setFrame(screen.bounds());
    return true;
}

void UIWindow::addFloatingSubview(const UIView::Ptr &view)
{
    if (!view)
        return;
    // Drops expired entries and any earlier entry for the same view, so the view moves to the end
    // of the list, which is frontmost.
    std::erase_if(floating_, [&](const auto &w) { return w.expired() || w.lock() == view; });
    floating_.push_back(view);
    // addSubview ends in didAddSubview, which keeps floating views on top.
    addSubview(view);
}

void UIWindow::didAddSubview(UIView *subview)
{
    UIView::didAddSubview(subview);
    // Forgets floating entries whose view has died or left this window.
    std::erase_if(floating_, [this](const auto &w) {
        auto v = w.lock();
        return !v || v->superview().get() != this;
    });
    // bringSubviewToFront re-enters this method through attachSubview, and stopping when the added
    // view is itself floating ends that recursion.
    for (const auto &w : floating_)
        if (w.lock().get() == subview)
            return; // raising a floating view adds it again: stop there
    // Iterates over a copy because the re-entrant calls erase from floating_. Raising in list
    // order leaves the last floating view frontmost.
    for (const auto &w : std::vector<std::weak_ptr<UIView>>(floating_))
        if (auto v = w.lock())
            bringSubviewToFront(v);
}

void UIWindow::resetForTesting()
{
    // Clears the key window, the keyboard flag, the first responder, the screens and the display,
    // and turns animations back on.
    g_key.reset();
    g_keyboardVisible = false;
    UIResponder::resetFirstResponder();
    UIScreen::mainScreen().reset();
    UIScreen::detachExternalScreens();
    UIDisplay::reset();
    AnimationContext::setEnabled(true);
}
