#pragma once

#include "Geometry.h"

#include <QColor>

// The drawing-level colour a layer holds (gradient colours, background, border, shadow).
struct CGColor {
    QColor color;
    bool operator==(const CGColor &o) const { return color == o.color; }
};
using CGColorRef = CGColor;

// A colour value. Components outside 0...1 are clamped, as the platform does when drawing.
class UIColor {
public:
    UIColor() = default; // clear
    UIColor(const QColor &c) : color_(c) {}

    static UIColor colorWithRed(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    static UIColor colorWithWhite(CGFloat white, CGFloat a);
    static UIColor colorWithHue(CGFloat h, CGFloat s, CGFloat b, CGFloat a);
    // "#RRGGBB" or "#RRGGBBAA" (storyboard files); anything else gives clear.
    static UIColor fromHexString(const QString &hex);

    static UIColor clearColor();
    static UIColor blackColor();
    static UIColor whiteColor();
    static UIColor redColor();
    static UIColor greenColor();
    static UIColor blueColor();
    static UIColor grayColor();
    static UIColor lightGrayColor();
    static UIColor darkGrayColor();
    static UIColor yellowColor();
    static UIColor orangeColor();
    static UIColor purpleColor();
    static UIColor brownColor();
    static UIColor cyanColor();
    static UIColor magentaColor();
    static UIColor groupTableViewBackgroundColor();

    UIColor colorWithAlphaComponent(CGFloat alpha) const;
    bool getRed(CGFloat *r, CGFloat *g, CGFloat *b, CGFloat *a) const;
    CGFloat alpha() const { return color_.alphaF(); }

    ::CGColor CGColor() const { return {color_}; }
    const QColor &qColor() const { return color_; }

    // Fill and stroke colours of the current bitmap context.
    void setFill() const;
    void setStroke() const;
    void set() const { setFill(); setStroke(); }

    bool operator==(const UIColor &o) const { return color_ == o.color_; }

private:
    QColor color_ = QColor(0, 0, 0, 0);
};
