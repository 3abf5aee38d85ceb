/*
 * Keeps one process-wide first responder as a weak pointer and moves it between responders,
 * running the resign and become hooks and telling UIWindow about each change. becomeFirstResponder
 * resigns the current holder first and gives up if that holder refuses. While it does so,
 * g_switching suppresses the resign's own report, so the window sees a single old-to-new change.
 * Unhandled touches are forwarded up nextResponder, and UITouch converts its window-coordinate
 * points into a view's space.
 */
#include "UIResponder.h"

#include "UIView.h"
#include "UIWindow.h"

namespace {
// Weak, so a destroyed responder stops being first responder without any resign call.
std::weak_ptr<UIResponder> g_first;
// Set while the old first responder resigns for a new one: the keyboard stays up between fields.
bool g_switching = false;
} // namespace

UIResponder::~UIResponder() = default;

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder()
{
    return g_first.lock();
}

bool UIResponder::isFirstResponder() const
{
    auto f = g_first.lock();
    return f && f.get() == this;
}

bool UIResponder::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto old = g_first.lock();
    if (old) {
        g_switching = true;
        const bool resigned = old->resignFirstResponder();
        g_switching = false;
        if (!resigned)
            return false;
    }
    // shared_from_this needs the responder to be owned by a shared_ptr already, so this cannot run
    // from a constructor.
    auto self = shared_from_this();
    g_first = self;
    didBecomeFirstResponder();
    // old is null when nothing held first-responder status before.
    UIWindow::firstResponderChanged(old, self);
    return true;
}

bool UIResponder::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    if (!canResignFirstResponder())
        return false;
    auto self = shared_from_this();
    // Cleared before the hook runs, so didResignFirstResponder already sees isFirstResponder() as
    // false.
    g_first.reset();
    didResignFirstResponder();
    if (!g_switching)
        UIWindow::firstResponderChanged(self, nullptr);
    return true;
}

void UIResponder::resetFirstResponder()
{
    g_first.reset();
}

void UIResponder::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    if (auto next = nextResponder())
        next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouchSet &touches, const UIEvent *event)
{
    if (auto next = nextResponder())
        next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    if (auto next = nextResponder())
        next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouchSet &touches, const UIEvent *event)
{
    if (auto next = nextResponder())
        next->touchesCancelled(touches, event);
}

void UIResponder::insertText(const QString &) {}

void UIResponder::handleKeyCommand(UIKeyCommand) {}

CGPoint UITouch::locationInView(const std::shared_ptr<UIView> &view) const
{
    // A null view returns window coordinates unchanged; otherwise the point is converted from
    // window space (nullptr source) into the view.
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

CGPoint UITouch::previousLocationInView(const std::shared_ptr<UIView> &view) const
{
    return view ? view->convertPointFromView(previousLocation_, nullptr) : previousLocation_;
}

std::shared_ptr<UIWindow> UITouch::window() const
{
    return window_.lock();
}
