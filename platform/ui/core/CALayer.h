#pragma once

#include "CATransform3D.h"
#include "UIColor.h"
#include "UIImage.h"
#include "LayerAnimation.h"

#include <QBrush>
#include <QPainterPath>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CALayer;
class QPainter;
class UIView;


// How contents (an image) fill the bounds; a view's content mode sets its layer's.
enum class UIViewContentMode {
    scaleToFill, scaleAspectFit, scaleAspectFill, redraw, center, top, bottom, left, right,
    topLeft, topRight, bottomLeft, bottomRight
};

// A layer class, as `layerClass` answers: a name and a factory.
struct CALayerClass {
    const char *name;
    std::shared_ptr<CALayer> (*make)();
};

// The painted node of the tree. A view owns its layer; the layer's sublayers are its view's
// subviews' layers in subview order, plus any extra layers added to it (player, gradient).
// Setters change the model value at once; inside a view animation block the change is also
// animated, and the presentation values follow the run loop's clock.
class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    using Ptr = std::shared_ptr<CALayer>;

    CALayer();
    virtual ~CALayer();
    static Ptr layer() { return std::make_shared<CALayer>(); }
    static CALayerClass layerClass();

    // Geometry (model values).
    CGRect bounds() const { return bounds_; }
    void setBounds(const CGRect &b);
    CGPoint position() const { return position_; }
    void setPosition(CGPoint p);
    CGPoint anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(CGPoint p);
    // The untransformed frame in the superlayer's coordinates.
    CGRect frame() const;
    void setFrame(const CGRect &f);
    CGFloat zPosition() const { return zPosition_; }
    void setZPosition(CGFloat z) { zPosition_ = z; changed(); }
    const CATransform3D &transform() const { return transform_; }
    void setTransform(const CATransform3D &t);

    // Look.
    float opacity() const { return opacity_; }
    void setOpacity(float o);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    const std::optional<CGColor> &backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const std::optional<CGColor> &c);
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat r) { cornerRadius_ = r; changed(); }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m) { masksToBounds_ = m; changed(); }
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat w) { borderWidth_ = w; changed(); }
    const CGColor &borderColor() const { return borderColor_; }
    void setBorderColor(const CGColor &c) { borderColor_ = c; changed(); }

    // Shadow: painted under the layer's shape (or its path) when the opacity is above zero.
    const CGColor &shadowColor() const { return shadowColor_; }
    void setShadowColor(const CGColor &c) { shadowColor_ = c; changed(); }
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float o) { shadowOpacity_ = o; changed(); }
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize s) { shadowOffset_ = s; changed(); }
    CGFloat shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(CGFloat r) { shadowRadius_ = r; changed(); }
    const std::optional<QPainterPath> &shadowPath() const { return shadowPath_; }
    void setShadowPath(const std::optional<QPainterPath> &p) { shadowPath_ = p; changed(); }

    // Contents: an image drawn over the bounds (a view's own drawing lands here).
    const UIImage::Ptr &contents() const { return contents_; }
    void setContents(const UIImage::Ptr &image) { contents_ = image; changed(); }
    UIViewContentMode contentsGravity() const { return gravity_; }
    void setContentsGravity(UIViewContentMode g) { gravity_ = g; changed(); }
    // Colour painted through template contents (a template image takes the view's tint).
    const std::optional<QColor> &contentsTint() const { return contentsTint_; }
    void setContentsTint(const std::optional<QColor> &c) { contentsTint_ = c; changed(); }
    // A layer whose alpha shapes this one (only its own bounds and opacity count).
    const Ptr &mask() const { return mask_; }
    void setMask(const Ptr &m) { mask_ = m; changed(); }
    const QString &name() const { return name_; }
    void setName(const QString &n) { name_ = n; }

    // Tree.
    const std::vector<Ptr> &sublayers() const { return sublayers_; }
    Ptr superlayer() const;
    void addSublayer(const Ptr &layer);
    void insertSublayer(const Ptr &layer, size_t index);
    void insertSublayerBelow(const Ptr &layer, const Ptr &sibling);
    void insertSublayerAbove(const Ptr &layer, const Ptr &sibling);
    void removeFromSuperlayer();

    // Own drawing: a view-backed layer asks its view (drawRect) in the next drawing pass.
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    // The view this layer backs, if any.
    UIView *delegateView() const { return view_; }

    // Presentation values: what is on screen now, animations applied at the run loop's time.
    CGRect presentationBounds() const;
    CGPoint presentationPosition() const;
    float presentationOpacity() const;
    CATransform3D presentationTransform() const;
    std::optional<CGColor> presentationBackgroundColor() const;
    // A detached copy holding the presentation values (no sublayers).
    Ptr presentationLayer() const;
    bool hasAnimations() const { return !animations_.empty(); }
    void removeAllAnimations();

    // Painting hook for layers that paint by themselves (gradient, video frames): called in the
    // contents step with the painter in this layer's coordinates (points).
    virtual void paintContents(QPainter &painter) const;

    // Implementation details of the view tree and animations.
    void setDelegateView(UIView *view) { view_ = view; }
    void addAnimation(LayerAnimation animation);
    void dropFinishedAnimations(double now);
    void markDisplayed() { needsDisplay_ = false; }

protected:
    // Every model change: schedules a repaint.
    void changed();
    // Copies the model values this class adds into a presentation copy.
    virtual Ptr makeCopy() const;
    void copyBaseInto(CALayer &other) const;

private:
    void attach(const Ptr &layer, size_t index);

    CGRect bounds_;
    CGPoint position_;
    CGPoint anchorPoint_{0.5, 0.5};
    CGFloat zPosition_ = 0;
    CATransform3D transform_;
    float opacity_ = 1;
    bool hidden_ = false;
    std::optional<CGColor> backgroundColor_;
    CGFloat cornerRadius_ = 0;
    bool masksToBounds_ = false;
    CGFloat borderWidth_ = 0;
    CGColor borderColor_{QColor(0, 0, 0)};
    CGColor shadowColor_{QColor(0, 0, 0)};
    float shadowOpacity_ = 0;
    CGSize shadowOffset_{0, -3};
    CGFloat shadowRadius_ = 3;
    std::optional<QPainterPath> shadowPath_;
    UIImage::Ptr contents_;
    UIViewContentMode gravity_ = UIViewContentMode::scaleToFill;
    std::optional<QColor> contentsTint_;
    Ptr mask_;
    QString name_;

    std::vector<Ptr> sublayers_;
    CALayer *superlayer_ = nullptr; // weak: cleared when the superlayer goes
    UIView *view_ = nullptr;        // weak: cleared when the view goes
    bool needsDisplay_ = false;
    std::vector<LayerAnimation> animations_;
};

// A layer painting a linear gradient over its bounds. Without locations the colours spread
// evenly. Start and end points are in the unit square (default top centre to bottom centre).
class CAGradientLayer : public CALayer {
public:
    using Ptr = std::shared_ptr<CAGradientLayer>;
    static Ptr layer() { return std::make_shared<CAGradientLayer>(); }
    static CALayerClass layerClass();

    const std::vector<CGColor> &colors() const { return colors_; }
    void setColors(const std::vector<CGColor> &c) { colors_ = c; changed(); }
    const std::vector<double> &locations() const { return locations_; }
    void setLocations(const std::vector<double> &l) { locations_ = l; changed(); }
    CGPoint startPoint() const { return startPoint_; }
    void setStartPoint(CGPoint p) { startPoint_ = p; changed(); }
    CGPoint endPoint() const { return endPoint_; }
    void setEndPoint(CGPoint p) { endPoint_ = p; changed(); }

    void paintContents(QPainter &painter) const override;

protected:
    CALayer::Ptr makeCopy() const override;

private:
    QLinearGradient gradient() const;
    // The gradient as last painted, in device pixels: a full-screen backdrop is one image copy a
    // frame instead of a gradient fill.
    struct Painted {
        std::vector<CGColor> colors;
        std::vector<double> locations;
        CGPoint startPoint, endPoint;
        CGRect bounds;
        QSize pixels;
        QImage image;
    };
    mutable Painted painted_;
    std::vector<CGColor> colors_;
    std::vector<double> locations_;
    CGPoint startPoint_{0.5, 0};
    CGPoint endPoint_{0.5, 1};
};
