#pragma once

#include "platform/ui/core/UIWindow.h"

class UIViewController;
class UIViewControllerPreviewing;

// The peek of a previewing context: the previewed controller's view in a rounded card over a dim
// window, as tall as the controller's preferred content height (0.75 of the screen when it gives
// none) and at most as wide as the window less a margin (or its preferred width). The screen is
// laid out at the size it has when opened (that of the screen it is peeked from) and drawn scaled
// down to the card, which takes its proportions: the card holds the whole screen, whatever fixed
// frames its views have. It stays after the
// press is released; a click on the card commits (the delegate's commit), a click beside it or
// Escape dismisses it. The previewed controller appears with the peek and disappears when it goes.
class UIPreviewPeek final : public UIView, public UIKeyInterceptor {
public:
    UIPreviewPeek(const std::shared_ptr<UIViewControllerPreviewing> &context,
                  const std::shared_ptr<UIViewController> &preview, const CGRect &frame);
    ~UIPreviewPeek() override;

    // Shows the peek in the key window (one at a time: an earlier one is dismissed).
    static std::shared_ptr<UIPreviewPeek> show(const std::shared_ptr<UIViewControllerPreviewing> &context,
                                               const std::shared_ptr<UIViewController> &preview);
    // The peek on screen, if any.
    static std::shared_ptr<UIPreviewPeek> current();

    CGRect cardFrame() const;
    const std::shared_ptr<UIViewController> &previewController() const { return preview_; }
    void commit();
    void dismiss();

    bool interceptKey(UIKeyCommand key) override;
    void layoutSubviews() override;

    static constexpr CGFloat margin = 12;
    static constexpr double defaultHeightFraction = 0.75;

private:
    void tapped(CGPoint point);
    // The size the previewed screen is laid out at.
    CGSize screenSize() const;
    // The card's largest frame (the preferred size, fitted to the window), before the screen's
    // proportions are taken.
    CGRect cardBox() const;
    void leave(bool disappear);

    std::weak_ptr<UIViewControllerPreviewing> context_;
    std::shared_ptr<UIViewController> preview_;
    std::shared_ptr<UIView> card_;
    bool done_ = false;
};
