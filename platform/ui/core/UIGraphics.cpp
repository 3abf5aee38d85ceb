/*
 * Provides a CoreGraphics-style drawing API on QPainter. A CGContext creates a premultiplied ARGB
 * image of size × scale pixels and a painter scaled so that callers draw in points, both on first
 * use. A single stack holds the current context: contexts begun here are owned by their entry and
 * die when it is popped, pushed contexts are borrowed, and a zero size pushes an empty entry so
 * each begin still pairs with one end. Fill colour, stroke colour and line width live on the
 * CGContext, while blend mode, alpha, transforms and clips live in the painter and follow its save
 * and restore.
 */
#include "UIGraphics.h"

#include "SerialPaint.h"
#include "TextLayout.h"
#include "UIScreen.h"

#include <QPainter>

#include <cmath>
#include <utility>
#include <vector>

namespace {
// context is what callers see; owned is set only for contexts begun here, which makes popping
// destroy them and lets the image be taken only from them.
struct Entry {
    CGContext *context;
    std::unique_ptr<CGContext> owned;
};
std::vector<Entry> &stack()
{
    static std::vector<Entry> s;
    return s;
}

// Maps each blend mode to the matching Qt composition mode.
QPainter::CompositionMode compositionFor(CGBlendMode m)
{
    switch (m) {
    case CGBlendMode::normal: return QPainter::CompositionMode_SourceOver;
    case CGBlendMode::multiply: return QPainter::CompositionMode_Multiply;
    case CGBlendMode::screen: return QPainter::CompositionMode_Screen;
    case CGBlendMode::overlay: return QPainter::CompositionMode_Overlay;
    case CGBlendMode::darken: return QPainter::CompositionMode_Darken;
    case CGBlendMode::lighten: return QPainter::CompositionMode_Lighten;
    case CGBlendMode::colorDodge: return QPainter::CompositionMode_ColorDodge;
    case CGBlendMode::colorBurn: return QPainter::CompositionMode_ColorBurn;
    case CGBlendMode::softLight: return QPainter::CompositionMode_SoftLight;
    case CGBlendMode::hardLight: return QPainter::CompositionMode_HardLight;
    case CGBlendMode::difference: return QPainter::CompositionMode_Difference;
    case CGBlendMode::exclusion: return QPainter::CompositionMode_Exclusion;
    case CGBlendMode::clear: return QPainter::CompositionMode_Clear;
    case CGBlendMode::copy: return QPainter::CompositionMode_Source;
    case CGBlendMode::sourceIn: return QPainter::CompositionMode_SourceIn;
    case CGBlendMode::sourceOut: return QPainter::CompositionMode_SourceOut;
    case CGBlendMode::sourceAtop: return QPainter::CompositionMode_SourceAtop;
    case CGBlendMode::destinationOver: return QPainter::CompositionMode_DestinationOver;
    case CGBlendMode::destinationIn: return QPainter::CompositionMode_DestinationIn;
    case CGBlendMode::destinationOut: return QPainter::CompositionMode_DestinationOut;
    case CGBlendMode::destinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case CGBlendMode::xOR: return QPainter::CompositionMode_Xor;
    case CGBlendMode::plusLighter: return QPainter::CompositionMode_Plus;
    }
    // Reached only for values outside the enumerators, which draw as normal.
    return QPainter::CompositionMode_SourceOver;
}
} // namespace

// A zero or negative scale uses the main screen's.
CGContext::CGContext(CGSize size, bool opaque, CGFloat scale)
    : size_(size), opaque_(opaque), scale_(scale > 0 ? scale : UIScreen::mainScreen().scale())
{
    fillColor = UIColor::blackColor();
    strokeColor = UIColor::blackColor();
}

CGContext::~CGContext()
{
    if (painter_)
        painter_->end();
}

QPainter &CGContext::painter()
{
    if (!painter_) {
        // Rounds up to whole pixels, at least 1: 100.5 points at scale 2 gives 201. The 1e-6 stops
        // float error such as 30.000000000004 from rounding up to 31.
        const int w = std::max(1, int(std::ceil(size_.width * scale_ - 1e-6)));
        const int h = std::max(1, int(std::ceil(size_.height * scale_ - 1e-6)));
        image_ = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        // Opaque contexts start black, others transparent.
        image_.fill(opaque_ ? Qt::black : Qt::transparent);
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform);
        painter_->setRenderHint(QPainter::TextAntialiasing);
        painter_->scale(scale_, scale_);
    }
    return *painter_;
}

UIImage::Ptr CGContext::makeImage()
{
    // Making the painter first gives an untouched context its blank bitmap; the copy keeps later
    // drawing out of the returned image.
    painter(); // an untouched context gives its blank bitmap
    return std::make_shared<UIImage>(image_.copy(), scale_);
}

UIImage::Ptr CGContext::takeImage()
{
    painter().end();
    painter_.reset();
    // Leaves image_ null, so a later painter() call starts a fresh blank bitmap.
    return std::make_shared<UIImage>(std::exchange(image_, QImage()), scale_);
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale)
{
    // Written as a negated test so NaN sizes also push an empty entry.
    if (!(size.width > 0 && size.height > 0)) {
        stack().push_back({nullptr, nullptr});
        return;
    }
    auto ctx = std::make_unique<CGContext>(size, opaque, scale);
    CGContext *raw = ctx.get();
    stack().push_back({raw, std::move(ctx)});
}

void UIGraphicsBeginImageContext(CGSize size)
{
    // Not opaque and always at scale 1, not the screen's scale.
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
}

CGContextRef UIGraphicsGetCurrentContext()
{
    // Null for an empty stack and for a zero-size entry.
    return stack().empty() ? nullptr : stack().back().context;
}

UIImage::Ptr UIGraphicsGetImageFromCurrentImageContext()
{
    // Borrowed and zero-size entries give no image.
    if (stack().empty() || !stack().back().owned)
        return nullptr;
    return stack().back().owned->makeImage();
}

void UIGraphicsEndImageContext()
{
    // End and pop both remove whatever entry is on top; popping an owned entry destroys its
    // context.
    if (!stack().empty())
        stack().pop_back();
}

void UIGraphicsPushContext(CGContextRef context)
{
    // The caller keeps the context alive until the matching pop.
    stack().push_back({context, nullptr});
}

void UIGraphicsPopContext()
{
    if (!stack().empty())
        stack().pop_back();
}

void CGContextSaveGState(CGContextRef c)
{
    // Saves painter state only; fillColor, strokeColor and lineWidth are not saved or restored.
    if (c)
        c->painter().save();
}

void CGContextRestoreGState(CGContextRef c)
{
    if (c)
        c->painter().restore();
}

void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode)
{
    if (c)
        c->painter().setCompositionMode(compositionFor(mode));
}

void CGContextSetAlpha(CGContextRef c, CGFloat alpha)
{
    // Replaces the painter's opacity; it does not multiply it.
    if (c)
        c->painter().setOpacity(std::clamp(alpha, 0.0, 1.0));
}

void CGContextSetFillColorWithColor(CGContextRef c, const CGColor &color)
{
    if (c)
        c->fillColor = UIColor(color.color);
}

void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColor &color)
{
    if (c)
        c->strokeColor = UIColor(color.color);
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
    if (c)
        c->fillColor = UIColor::colorWithRed(r, g, b, a);
}

void CGContextSetLineWidth(CGContextRef c, CGFloat width)
{
    if (c)
        c->lineWidth = width;
}

void CGContextFillRect(CGContextRef c, const CGRect &rect)
{
    // Uses the painter's current composition mode and opacity.
    if (c)
        c->painter().fillRect(rect.toQt(), c->fillColor.qColor());
}

void CGContextStrokeRect(CGContextRef c, const CGRect &rect)
{
    if (!c)
        return;
    QPainter &p = c->painter();
    p.save();
    // Pen width is in points and centred on the rectangle's edge; save and restore keep this pen
    // and brush from lasting past the call.
    p.setPen(QPen(c->strokeColor.qColor(), c->lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect.toQt());
    p.restore();
}

void CGContextFillEllipseInRect(CGContextRef c, const CGRect &rect)
{
    if (!c)
        return;
    QPainter &p = c->painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c->fillColor.qColor());
    p.drawEllipse(rect.toQt());
    p.restore();
}

void CGContextClearRect(CGContextRef c, const CGRect &rect)
{
    if (!c)
        return;
    QPainter &p = c->painter();
    p.save();
    // Clear mode leaves the pixels transparent whatever the fill colour, even in an opaque
    // context.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(rect.toQt(), Qt::transparent);
    p.restore();
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty)
{
    if (c)
        c->painter().translate(tx, ty);
}

void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy)
{
    if (c)
        c->painter().scale(sx, sy);
}

void CGContextRotateCTM(CGContextRef c, CGFloat angle)
{
    // Qt rotates in degrees: π/2 radians becomes 90.
    if (c)
        c->painter().rotate(angle * 180.0 / M_PI);
}

void CGContextClipToRect(CGContextRef c, const CGRect &rect)
{
    // Intersects with the current clip; only a restore can widen it again.
    if (c)
        c->painter().setClipRect(rect.toQt(), Qt::IntersectClip);
}

void UIRectFill(const CGRect &rect)
{
    CGContextFillRect(UIGraphicsGetCurrentContext(), rect);
}

void UIRectFillUsingBlendMode(const CGRect &rect, CGBlendMode mode)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    QPainter &p = c->painter();
    p.save();
    p.setCompositionMode(compositionFor(mode));
    p.fillRect(rect.toQt(), c->fillColor.qColor());
    p.restore();
}

void UIImage::drawInRect(const CGRect &rect, CGBlendMode mode, CGFloat alpha) const
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || image_.isNull())
        return;
    QPainter &p = c->painter();
    p.save();
    p.setCompositionMode(compositionFor(mode));
    // Multiplies the current opacity, so an alpha set with CGContextSetAlpha still applies.
    p.setOpacity(p.opacity() * std::clamp(alpha, 0.0, 1.0));
    // Normal mode first tries the aligned draw and falls back to drawImage when it returns false;
    // other modes always use drawImage.
    if (mode != CGBlendMode::normal || !SerialPaint::drawImageAligned(p, rect.toQt(), image_, QRectF(image_.rect())))
        p.drawImage(rect.toQt(), image_);
    p.restore();
}

void NSStringDrawInRect(const QString &text, const CGRect &rect, const NSStringAttributes &attrs)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || text.isEmpty())
        return;
    QPainter &p = c->painter();
    p.save();
    // Text beyond the rect is clipped; save and restore confine the clip to this call.
    p.setClipRect(rect.toQt(), Qt::IntersectClip);
    layoutText(&p, text, rect, attrs, 0, rect.size.height);
    p.restore();
}

CGRect NSStringBoundingRect(const QString &text, CGSize size, const NSStringAttributes &attrs)
{
    // Calling layoutText with no painter measures only; the result is placed at the origin.
    const CGSize s = layoutText(nullptr, text, {{0, 0}, size}, attrs, 0, 0);
    return {{0, 0}, s};
}

CGSize NSStringSize(const QString &text, const NSStringAttributes &attrs)
{
    // Measures with a zero-sized rect.
    return layoutText(nullptr, text, {{0, 0}, {0, 0}}, attrs, 1, 0);
}
