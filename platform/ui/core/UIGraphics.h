#pragma once

#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"

#include <QString>

#include <memory>
#include <optional>

class QPainter;

// A drawing destination: a bitmap at a scale, drawn in points. Contexts form a stack; drawing
// calls (UIImage::drawInRect, UIRectFill, text drawing, UIColor::setFill) go to the top one.
class CGContext final {
public:
    CGContext(CGSize size, bool opaque, CGFloat scale);
    ~CGContext();
    CGContext(const CGContext &) = delete;
    CGContext &operator=(const CGContext &) = delete;

    CGSize size() const { return size_; }
    CGFloat scale() const { return scale_; }
    // The painter, in points (created on first use; a drawRect that asks for nothing costs nothing).
    QPainter &painter();
    bool wasUsed() const { return painter_ != nullptr; }
    // A copy of the bitmap so far; drawing may go on.
    UIImage::Ptr makeImage();
    // The bitmap itself, without a copy, for a context about to go: drawing again starts afresh.
    UIImage::Ptr takeImage();

    UIColor fillColor;
    UIColor strokeColor;
    CGFloat lineWidth = 1;

private:
    CGSize size_;
    bool opaque_;
    CGFloat scale_;
    QImage image_;
    std::unique_ptr<QPainter> painter_;
};
using CGContextRef = CGContext *;

// Bitmap contexts. A scale of 0 means the main screen's. A zero size gives no context (the calls
// that follow draw nothing and the image is null).
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale);
void UIGraphicsBeginImageContext(CGSize size);
CGContextRef UIGraphicsGetCurrentContext();
UIImage::Ptr UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
// Pushes a context made elsewhere (a view's drawing pass) / pops it.
void UIGraphicsPushContext(CGContextRef context);
void UIGraphicsPopContext();

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode);
void CGContextSetAlpha(CGContextRef c, CGFloat alpha);
void CGContextSetFillColorWithColor(CGContextRef c, const CGColor &color);
void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColor &color);
// Components as given; the context clamps them to 0...1 as the platform does.
void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a);
void CGContextSetLineWidth(CGContextRef c, CGFloat width);
void CGContextFillRect(CGContextRef c, const CGRect &rect);
void CGContextStrokeRect(CGContextRef c, const CGRect &rect);
void CGContextFillEllipseInRect(CGContextRef c, const CGRect &rect);
void CGContextClearRect(CGContextRef c, const CGRect &rect);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef c, CGFloat angle);
void CGContextClipToRect(CGContextRef c, const CGRect &rect);

// Fill with the current context's fill colour.
void UIRectFill(const CGRect &rect);
void UIRectFillUsingBlendMode(const CGRect &rect, CGBlendMode mode);

enum class NSTextAlignment { left = 0, center = 1, right = 2, justified = 3, natural = 4 };
enum class NSLineBreakMode { byWordWrapping, byCharWrapping, byClipping, byTruncatingHead,
                             byTruncatingTail, byTruncatingMiddle };

// Text attributes of the string drawing calls (the ones this app uses).
struct NSStringAttributes {
    std::optional<UIFont> font;            // default: system font 12
    std::optional<UIColor> foregroundColor; // default: black
    std::optional<NSTextAlignment> alignment; // default: natural
    NSLineBreakMode lineBreakMode = NSLineBreakMode::byWordWrapping;
};

// Draws text into the current context, wrapping at the rect's width, from its top left (or the
// alignment's side); right-to-left text is shaped and ordered as such.
void NSStringDrawInRect(const QString &text, const CGRect &rect, const NSStringAttributes &attrs);
// The size text takes when wrapped at size.width (lines limited by size.height).
CGRect NSStringBoundingRect(const QString &text, CGSize size, const NSStringAttributes &attrs);
CGSize NSStringSize(const QString &text, const NSStringAttributes &attrs);
