#pragma once

#include "UIView.h"

#include <functional>

class UIViewController;
class UIGestureRecognizer;
class NSTimer;

// A floating view (see UIWindow::addFloatingSubview) that wants keys before the first responder
// (a peek closes on Escape).
class UIKeyInterceptor {
public:
    virtual ~UIKeyInterceptor() = default;
    // True when the key was used.
    virtual bool interceptKey(UIKeyCommand key) = 0;
};

enum UIInterfaceOrientationMask : unsigned {
    UIInterfaceOrientationMaskPortrait = 1 << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
    UIInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

extern const char *const UIKeyboardWillShowNotification;
extern const char *const UIKeyboardWillHideNotification;
extern const char *const UIKeyboardDidShowNotification;
extern const char *const UIKeyboardDidHideNotification;
// userInfo key: the keyboard's end frame (QRectF, screen coordinates).
extern const char *const UIKeyboardFrameEndUserInfoKey;
extern const char *const UIKeyboardAnimationDurationUserInfoKey;

// The root of a view tree on the screen. It turns input into touches (hit-testing with model
// values, the touched view held for the whole touch), scrolling (drags and wheel to the scroll
// view under the finger) and text for the first responder. Text comes from the desktop's keyboard,
// as on a phone with a hardware keyboard attached: no on-screen keyboard is drawn, and the
// keyboard notifications report a keyboard frame below the screen.
class UIWindow : public UIView {
public:
    using Ptr = std::shared_ptr<UIWindow>;
    explicit UIWindow(const CGRect &frame);
    UIWindow();
    ~UIWindow() override;
    static Ptr make() { return std::make_shared<UIWindow>(); }

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<UIViewController> &controller);
    // The controller layer installs how a root controller's view enters the window.
    using RootInstaller = std::function<void(UIWindow &window,
                                             const std::shared_ptr<UIViewController> &oldRoot,
                                             const std::shared_ptr<UIViewController> &newRoot)>;
    static void setRootInstaller(RootInstaller installer);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static Ptr keyWindow();
    CGFloat windowLevel() const { return level_; }
    void setWindowLevel(CGFloat l) { level_ = l; }

    // Input (the host and tests): points in window coordinates.
    void sendTouch(UITouchPhase phase, CGPoint point);
    void tapAt(CGPoint point);                  // began + ended
    void longPressAt(CGPoint point);            // a deep press / right click
    // A touch held still (within 10 points) for a long-press recognizer's minimum duration on the
    // touched view or above it fires the recognizer instead of the touch: the view gets
    // touchesCancelled, the release ends the gesture and nothing else (no tap).
    // A drag in even steps; the finger lifts `holdSeconds` after the last move (held still that
    // long, a drag carries no flick).
    void dragFrom(CGPoint from, CGPoint to, int steps = 10, double secondsPerStep = 1.0 / 60,
                  double holdSeconds = 0);
    void sendWheel(CGPoint point, CGFloat dx, CGFloat dy);
    void sendText(const QString &text);
    void sendKey(UIKeyCommand key);
    // A tap on the view's centre, through hit-testing as a finger would.
    void tapView(const UIView::Ptr &view);

    // The keyboard: "visible" while a text-taking responder is first (keys and input-method text
    // go to it); its frame lies below the screen, since the hardware keyboard types.
    static bool isKeyboardVisible();
    CGRect keyboardFrame() const;
    static constexpr CGFloat keyboardHeight = 216;
    // Called when the first responder changes (UIResponder does this).
    static void firstResponderChanged(const std::shared_ptr<UIResponder> &oldResponder,
                                      const std::shared_ptr<UIResponder> &newResponder);

    // Orientation: the application layer answers which orientations the app allows here.
    using OrientationQuery = std::function<unsigned(UIWindow &)>;
    static void setSupportedOrientationsQuery(OrientationQuery query);
    unsigned supportedOrientations();
    // Turns the screen (portrait <-> landscape) when the mask allows; true when it turned.
    bool rotate();

    // Adds a view that stays above every subview added after it (an overlay such as a HUD): the
    // window raises it again whenever something else is added or brought to the front.
    void addFloatingSubview(const UIView::Ptr &view);
    void didAddSubview(UIView *subview) override;

    // Touch tracking state: the view the current touch began on.
    UIView::Ptr trackedView() const { return touchView_; }

    // Lays out every window's tree at the end of the current turn of the run loop.
    static void scheduleLayoutPass();
    static std::vector<Ptr> allWindows();

    // Test isolation: no key window, no keyboard, no handlers.
    static void resetForTesting();

private:
    void deliver(UITouchPhase phase, CGPoint point);
    UIView::Ptr scrollTargetFor(const UIView::Ptr &view) const;

    std::shared_ptr<UIViewController> root_;
    CGFloat level_ = 0;
    std::vector<std::weak_ptr<UIView>> floating_;
    // The current touch.
    UIView::Ptr touchView_;
    std::shared_ptr<UITouch> touch_;
    UIView::Ptr dragScroller_;
    CGPoint touchStart_;
    double touchStartTime_ = 0;
    bool touchMovedFar_ = false;
    // The touch landed on a gliding list and stopped it: it scrolls if it moves, but is no tap.
    bool touchStoppedGlide_ = false;
    // A long press waiting for its time, or under way (fired) for the current touch.
    std::shared_ptr<NSTimer> pressTimer_;
    std::shared_ptr<UIGestureRecognizer> press_;
    bool pressFired_ = false;
    void cancelPressTimer();
    void pressHeld();
    bool releaseTouch(CGPoint point, bool lifted, UIView::Ptr &scroller);
};
