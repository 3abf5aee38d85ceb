#pragma once

#include "Geometry.h"

#include <QString>

#include <memory>
#include <set>
#include <vector>

class UIView;
class UIWindow;

enum class UITouchPhase { began, moved, stationary, ended, cancelled };

// One finger (here: the mouse). The window keeps the touched view strongly until the touch ends.
class UITouch final {
public:
    using Ptr = std::shared_ptr<UITouch>;
    CGPoint locationInView(const std::shared_ptr<UIView> &view) const;
    CGPoint previousLocationInView(const std::shared_ptr<UIView> &view) const;
    std::shared_ptr<UIView> view() const { return view_; }
    std::shared_ptr<UIWindow> window() const;
    UITouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }

    // Set by the window while dispatching.
    std::shared_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    CGPoint location_;         // in window coordinates
    CGPoint previousLocation_; // in window coordinates
    UITouchPhase phase_ = UITouchPhase::began;
    int tapCount_ = 1;
    double timestamp_ = 0;
};
using UITouchSet = std::set<UITouch::Ptr>;

class UIEvent final {
public:
    enum class Type { touches, presses };
    Type type = Type::touches;
    double timestamp = 0;
    UITouchSet allTouches;
};

// Keys that reach the first responder besides typed text.
enum class UIKeyCommand { returnKey, backspace, escape, left, right, tab };

// Base of views and controllers: the responder chain, the first responder and touch events.
// Everything derived is owned by std::shared_ptr (made with std::make_shared).
class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    virtual ~UIResponder();

    // A view answers its controller (when it is a controller's root view) or its superview; a
    // controller answers its view's superview; the window answers the application.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<UIResponder> currentFirstResponder();
    // Whether this responder takes text (the window then shows the on-screen keyboard).
    virtual bool wantsKeyboard() const { return false; }

    // Touches go up the responder chain unless a responder handles them.
    virtual void touchesBegan(const UITouchSet &touches, const UIEvent *event);
    virtual void touchesMoved(const UITouchSet &touches, const UIEvent *event);
    virtual void touchesEnded(const UITouchSet &touches, const UIEvent *event);
    virtual void touchesCancelled(const UITouchSet &touches, const UIEvent *event);

    // Text input for the first responder (typed text, input-method commits and special keys).
    virtual void insertText(const QString &text);
    virtual void handleKeyCommand(UIKeyCommand key);

    template <class T> std::shared_ptr<T> sharedAs()
    {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    template <class T> std::shared_ptr<const T> sharedAs() const
    {
        return std::dynamic_pointer_cast<const T>(shared_from_this());
    }

    // Test isolation: forgets the first responder without resign calls.
    static void resetFirstResponder();

protected:
    // Hooks around first-responder changes (the window shows or hides the keyboard).
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};
