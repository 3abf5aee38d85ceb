/*
 * Shows a preview controller's view shrunk into a rounded card on a dimmed overlay that fills the
 * key window. show keeps one peek at a time, tracked by a static weak pointer, and dismisses any
 * earlier one. It fades the new peek in while running the preview's appearance calls. A tap inside
 * the card commits, and a tap outside or Escape dismisses. Both end in leave, which marks the peek
 * done, takes out the preview view and removes the overlay. commit skips the disappearance calls
 * and hands the preview to the context's delegate.
 */
#include "platform/ui/controllers/UIPreviewPeek.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIGestureRecognizer.h"
#include "platform/ui/core/UIScreen.h"

#include <algorithm>

namespace {
std::weak_ptr<UIPreviewPeek> &currentPeek()
{
    // The static pointer is weak, so the overlay is owned only by the view tree and the pointer
    // expires once the overlay is removed and freed.
    static std::weak_ptr<UIPreviewPeek> p;
    return p;
}
} // namespace

UIPreviewPeek::UIPreviewPeek(const std::shared_ptr<UIViewControllerPreviewing> &context,
                             const std::shared_ptr<UIViewController> &preview, const CGRect &frame)
    : UIView(frame), context_(context), preview_(preview)
{
    // This is black at 55% opacity behind the card.
    setBackgroundColor(UIColor::colorWithWhite(0, 0.55));
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setAccessibilityIdentifier(QStringLiteral("peek"));
    card_ = UIView::make();
    card_->setBackgroundColor(UIColor::blackColor());
    card_->layer()->setCornerRadius(14);
    card_->setClipsToBounds(true);
    // The card is looked at, not used: a click on it commits, whatever lies under the pointer.
    card_->setUserInteractionEnabled(false);
    addSubview(card_);
    auto view = preview_->view();
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    card_->addSubview(view);
}

UIPreviewPeek::~UIPreviewPeek() = default;

std::shared_ptr<UIPreviewPeek> UIPreviewPeek::current()
{
    return currentPeek().lock();
}

std::shared_ptr<UIPreviewPeek> UIPreviewPeek::show(const std::shared_ptr<UIViewControllerPreviewing> &context,
                                                   const std::shared_ptr<UIViewController> &preview)
{
    auto window = UIWindow::keyWindow();
    if (!window || !preview)
        return nullptr;
    // Showing a new peek dismisses the one already up, with its disappearance calls.
    if (auto old = current())
        old->dismiss();
    auto peek = std::make_shared<UIPreviewPeek>(context, preview, window->bounds());
    UIPreviewPeek *raw = peek.get(); // the recognizer lives in the peek: it cannot outlive it
    peek->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        [raw](UIGestureRecognizer &g) { raw->tapped(g.locationInView(nullptr)); }));
    currentPeek() = peek;
    // will-appear comes before the view enters the window; the matching end call runs when the
    // fade-in completes.
    preview->beginAppearanceTransition(true, true);
    window->addFloatingSubview(peek);
    // Laying out first sets the card's frame before the scale animation starts from it.
    peek->layoutIfNeeded();
    // It grows out of the press.
    peek->setAlpha(0);
    peek->card_->setTransform(CGAffineTransformMakeScale(0.9, 0.9));
    UIView::animateWithDuration(0.2, [peek] {
        peek->setAlpha(1);
        peek->card_->setTransform(CGAffineTransformIdentity);
    }, [preview](bool) { preview->endAppearanceTransition(); });
    return peek;
}

CGRect UIPreviewPeek::cardBox() const
{
    const CGRect b = bounds();
    const CGSize preferred = preview_->preferredContentSize();
    const CGFloat maxW = b.width() - 2 * margin, maxH = b.height() - 2 * margin;
    // A zero preferred size takes the whole space inside the margins. Height otherwise defaults to
    // a fraction of the screen height, and both are capped by the margins.
    const CGFloat w = preferred.width > 0 ? std::min(preferred.width, maxW) : maxW;
    const CGFloat h = std::min(preferred.height > 0
                                   ? preferred.height
                                   : UIScreen::mainScreen().bounds().height() * defaultHeightFraction,
                               maxH);
    return CGRectMake((b.width() - w) / 2, (b.height() - h) / 2, w, h);
}

CGSize UIPreviewPeek::screenSize() const
{
    // The screen the press came from: a commit shows the preview in its place, at its size.
    auto context = context_.lock();
    // The walk climbs from the source view to the first view owned by a view controller, so it
    // measures that controller's view. With no such view, the overlay's own size is used.
    for (auto v = context ? context->sourceView.lock() : nullptr; v; v = v->superview())
        if (std::dynamic_pointer_cast<UIViewController>(v->owningResponder()))
            return v->bounds().size;
    return bounds().size;
}

CGRect UIPreviewPeek::cardFrame() const
{
    const CGRect box = cardBox();
    const CGSize screen = screenSize();
    // An empty size would divide by zero below, so the box is used as it is.
    if (screen.width <= 0 || screen.height <= 0)
        return box;
    // The card keeps the screen's aspect ratio and never scales above 1. For a 300x500 box and a
    // 375x667 screen, scale = min(1, 0.8, 0.7496) = 0.7496, giving a 281.1x500 card centred in the
    // box.
    const CGFloat scale = std::min({CGFloat(1), box.width() / screen.width, box.height() / screen.height});
    const CGFloat w = screen.width * scale, h = screen.height * scale;
    return CGRectMake(box.midX() - w / 2, box.midY() - h / 2, w, h);
}

void UIPreviewPeek::layoutSubviews()
{
    UIView::layoutSubviews();
    const CGRect card = cardFrame();
    card_->setFrame(card);
    auto v = preview_->viewIfLoaded();
    if (!v)
        return;
    const CGSize screen = screenSize();
    // The transform is reset first so the frame is set at full size; the scale is then applied
    // about the centre.
    v->setTransform(CGAffineTransformIdentity);
    v->setFrame(CGRectMake(0, 0, screen.width, screen.height));
    // In the example above this is 281.1 / 375 ≈ 0.75.
    const CGFloat scale = screen.width > 0 ? card.width() / screen.width : 1;
    v->setCenter({card.width() / 2, card.height() / 2});
    v->setTransform(CGAffineTransformMakeScale(scale, scale));
}

void UIPreviewPeek::tapped(CGPoint point)
{
    // The tap point is in window coordinates (no view given), so it is converted into this
    // overlay's coordinates before the hit test.
    if (CGRectContainsPoint(cardFrame(), convertPointFromView(point, nullptr)))
        commit();
    else
        dismiss();
}

bool UIPreviewPeek::interceptKey(UIKeyCommand key)
{
    // Escape is consumed only while the peek is live; other keys pass through.
    if (key != UIKeyCommand::escape || done_)
        return false;
    dismiss();
    return true;
}

void UIPreviewPeek::leave(bool disappear)
{
    // done_ is set first, so a later dismiss or commit, or Escape, does nothing.
    done_ = true;
    // keep holds the peek alive through removeFromSuperview, which may drop its last owner.
    auto keep = sharedAs<UIPreviewPeek>();
    if (currentPeek().lock() == keep)
        currentPeek().reset();
    if (disappear)
        preview_->beginAppearanceTransition(false, false);
    if (auto v = preview_->viewIfLoaded()) {
        v->setTransform(CGAffineTransformIdentity); // a commit shows it at full size
        v->removeFromSuperview();
    }
    removeFromSuperview();
    if (disappear) {
        auto preview = preview_;
        // did-disappear is deferred to the end of the turn, after the view has gone.
        NSRunLoop::mainRunLoop().performAtEndOfTurn([preview] { preview->endAppearanceTransition(); });
    }
}

void UIPreviewPeek::dismiss()
{
    if (done_)
        return;
    leave(true);
}

void UIPreviewPeek::commit()
{
    if (done_)
        return;
    // keep holds the peek alive across leave, because the delegate call still reads preview_
    // afterwards.
    auto keep = sharedAs<UIPreviewPeek>();
    // The controller stays on screen: the commit shows it in its own place.
    leave(false);
    auto context = context_.lock();
    auto delegate = context ? context->delegate.lock() : nullptr;
    if (delegate)
        delegate->previewingContextCommitViewController(*context, preview_);
}
