#pragma once

#include "CALayer.h"
#include "UIColor.h"
#include "UIResponder.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NSLayoutConstraint;
class UIWindow;
class UIGestureRecognizer;

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionNone = 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
    UIViewAnimationOptionTransitionCrossDissolve = 5 << 20,
};

enum class UISemanticContentAttribute { unspecified, forceLeftToRight, forceRightToLeft };

// The view tree. A superview holds its subviews strongly, a subview its superview weakly. Own
// drawing (drawRect) runs in the drawing pass after setNeedsDisplay and is kept as the layer's
// contents until the next setNeedsDisplay. Geometry lives in the layer (frame = position and
// bounds, ignoring the transform).
class UIView : public UIResponder {
public:
    using Ptr = std::shared_ptr<UIView>;
    using AnimationBlock = std::function<void()>;
    using CompletionBlock = std::function<void(bool finished)>;

    explicit UIView(const CGRect &frame = CGRectZero);
    ~UIView() override;
    static Ptr make(const CGRect &frame = CGRectZero) { return std::make_shared<UIView>(frame); }

    // Which layer backs the view; consulted once, when the layer is first needed (after
    // construction), so an override takes effect from creation.
    virtual CALayerClass layerClass() const { return CALayer::layerClass(); }
    const CALayer::Ptr &layer() const;

    // Geometry.
    CGRect frame() const;
    void setFrame(const CGRect &frame);
    CGRect bounds() const;
    void setBounds(const CGRect &bounds);
    CGPoint center() const;
    void setCenter(CGPoint center);
    CGAffineTransform transform() const;
    void setTransform(const CGAffineTransform &t);

    // Look and behaviour.
    bool isHidden() const;
    void setHidden(bool hidden);
    CGFloat alpha() const;
    void setAlpha(CGFloat alpha);
    std::optional<UIColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const std::optional<UIColor> &color);
    // The tint: own when set, else the superview's, else the system blue.
    UIColor tintColor() const;
    void setTintColor(const std::optional<UIColor> &color);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    UIEdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(const UIEdgeInsets &m);
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool on) { translatesMask_ = on; }
    UISemanticContentAttribute semanticContentAttribute() const { return semantic_; }
    void setSemanticContentAttribute(UISemanticContentAttribute a) { semantic_ = a; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool on) { multipleTouch_ = on; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }
    // Name the storyboard gives the view (debugging and screenshots).
    const QString &accessibilityIdentifier() const { return identifier_; }
    void setAccessibilityIdentifier(const QString &id) { identifier_ = id; }

    // Hierarchy.
    const std::vector<Ptr> &subviews() const { return subviews_; }
    Ptr superview() const;
    std::shared_ptr<UIWindow> window() const;
    void addSubview(const Ptr &view);
    void insertSubview(const Ptr &view, size_t index);
    void insertSubviewBelow(const Ptr &view, const Ptr &sibling);
    void insertSubviewAbove(const Ptr &view, const Ptr &sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const Ptr &view);
    void sendSubviewToBack(const Ptr &view);
    void exchangeSubviews(size_t a, size_t b);
    Ptr viewWithTag(int tag);
    bool isDescendantOfView(const UIView *view) const;

    // Layout.
    virtual void layoutSubviews();
    virtual void setNeedsLayout();
    virtual void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();
    virtual CGSize intrinsicContentSize() const { return {-1, -1}; }

    // Named constraints whose constants drive frames in the owner's layout (no solver).
    void addConstraint(const std::shared_ptr<NSLayoutConstraint> &c);
    void removeConstraint(const std::shared_ptr<NSLayoutConstraint> &c);
    const std::vector<std::shared_ptr<NSLayoutConstraint>> &constraints() const { return constraints_; }

    // Own drawing.
    virtual void setNeedsDisplay();
    void setNeedsDisplayInRect(const CGRect &) { setNeedsDisplay(); }
    // Draws into the current bitmap context (UIGraphicsGetCurrentContext()), in points.
    virtual void drawRect(const CGRect &rect);

    // Touches.
    virtual std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent *event);
    virtual bool pointInside(CGPoint point, const UIEvent *event) const;
    CGPoint convertPointToView(CGPoint point, const UIView *view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView *view) const;
    CGRect convertRectToView(const CGRect &rect, const UIView *view) const;
    CGRect convertRectFromView(const CGRect &rect, const UIView *view) const;
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer> &g);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer> &g);
    const std::vector<std::shared_ptr<UIGestureRecognizer>> &gestureRecognizers() const { return gestures_; }

    // Notifications about the tree.
    virtual void willMoveToSuperview(UIView *newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(UIWindow *newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(UIView *subview) { (void)subview; }
    virtual void willRemoveSubview(UIView *subview) { (void)subview; }
    virtual void tintColorDidChange() {}

    // The controller whose root view this is (the controller layer sets it); next in the chain.
    void setOwningResponder(const std::weak_ptr<UIResponder> &owner) { owner_ = owner; }
    std::shared_ptr<UIResponder> owningResponder() const { return owner_.lock(); }
    std::shared_ptr<UIResponder> nextResponder() const override;
    bool endEditing(bool force);

    // Animations: model values change at once; presentation values follow on the clock with the
    // default ease-in-ease-out curve. A duration of 0 (or less) jumps. The completion runs when
    // the animation ends (next turn of the loop for a jump).
    static void animateWithDuration(double duration, const AnimationBlock &animations,
                                    const CompletionBlock &completion = nullptr);
    static void animateWithDuration(double duration, double delay, unsigned options,
                                    const AnimationBlock &animations,
                                    const CompletionBlock &completion = nullptr);
    // The spring form (usingSpringWithDamping, initialSpringVelocity).
    static void animateWithDuration(double duration, double delay, CGFloat damping, CGFloat velocity,
                                    unsigned options, const AnimationBlock &animations,
                                    const CompletionBlock &completion = nullptr);
    static void transitionWithView(const Ptr &view, double duration, unsigned options,
                                   const AnimationBlock &animations,
                                   const CompletionBlock &completion = nullptr);
    static void performWithoutAnimation(const AnimationBlock &block);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    // Runs layout passes of the whole tree this view belongs to (drawing pass helper).
    void layoutTreeIfNeeded();
    // Called by the layer when it is painted and marked for display.
    void displayLayer();

protected:
    // For subclasses that build subviews in their constructor: the superview link is a raw
    // pointer, valid while the superview lives.
    UIView *superviewRaw() const { return superview_; }

private:
    void moveToWindow(UIWindow *window);
    void attachSubview(const Ptr &view, size_t index);
    void applyAutoresizing(CGSize oldSize, CGSize newSize);
    void sizeChanged(CGSize oldSize);

    mutable CALayer::Ptr layer_;
    mutable CGRect pendingFrame_;
    UIView *superview_ = nullptr;
    UIWindow *window_ = nullptr;
    std::vector<Ptr> subviews_;
    std::weak_ptr<UIResponder> owner_;
    std::optional<UIColor> backgroundColor_;
    std::optional<UIColor> tintColor_;
    int tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool opaque_ = true;
    bool needsLayout_ = true;
    bool autoresizesSubviews_ = true;
    bool translatesMask_ = true;
    bool multipleTouch_ = false;
    bool exclusiveTouch_ = false;
    bool contentsFromDrawing_ = false;
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
    UIEdgeInsets layoutMargins_{8, 8, 8, 8};
    UISemanticContentAttribute semantic_ = UISemanticContentAttribute::unspecified;
    QString identifier_;
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestures_;

    friend class UIWindow;
};
