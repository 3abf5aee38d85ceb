/*
 * Makes colours from components, HSV values, hex strings and named presets, all through clamp01,
 * and sets them as the current context's fill or stroke colour.
 */
#include "UIColor.h"

#include "UIGraphics.h"

#include <algorithm>

namespace {
double clamp01(double v)
{
    // NaN is tested first: std::clamp returns NaN unchanged, because every comparison with it is
    // false.
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}
} // namespace

UIColor UIColor::colorWithRed(CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
    return QColor::fromRgbF(float(clamp01(r)), float(clamp01(g)), float(clamp01(b)), float(clamp01(a)));
}

UIColor UIColor::colorWithWhite(CGFloat white, CGFloat a)
{
    return colorWithRed(white, white, white, a);
}

UIColor UIColor::colorWithHue(CGFloat h, CGFloat s, CGFloat b, CGFloat a)
{
    // Hue is clamped as well, so 1.2 becomes 1 rather than wrapping to 0.2.
    return QColor::fromHsvF(float(clamp01(h)), float(clamp01(s)), float(clamp01(b)), float(clamp01(a)));
}

UIColor UIColor::fromHexString(const QString &hex)
{
    QString h = hex.trimmed();
    if (h.startsWith('#'))
        h = h.mid(1);
    bool ok = false;
    // A non-hex string, or more than eight digits (which overflow uint), fails here and gives
    // clear.
    const uint v = h.toUInt(&ok, 16);
    if (!ok)
        return clearColor();
    // Six digits are opaque; with eight the last byte is alpha, e.g. "#FF000080" is red with alpha
    // 128. Other lengths, such as three, give clear.
    if (h.size() == 6)
        return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    if (h.size() == 8)
        return QColor((v >> 24) & 0xff, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
    return clearColor();
}

UIColor UIColor::clearColor() { return colorWithRed(0, 0, 0, 0); }
UIColor UIColor::blackColor() { return colorWithWhite(0, 1); }
UIColor UIColor::whiteColor() { return colorWithWhite(1, 1); }
UIColor UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
UIColor UIColor::greenColor() { return colorWithRed(0, 1, 0, 1); }
UIColor UIColor::blueColor() { return colorWithRed(0, 0, 1, 1); }
UIColor UIColor::grayColor() { return colorWithWhite(0.5, 1); }
UIColor UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
UIColor UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1); }
UIColor UIColor::yellowColor() { return colorWithRed(1, 1, 0, 1); }
UIColor UIColor::orangeColor() { return colorWithRed(1, 0.5, 0, 1); }
UIColor UIColor::purpleColor() { return colorWithRed(0.5, 0, 0.5, 1); }
UIColor UIColor::brownColor() { return colorWithRed(0.6, 0.4, 0.2, 1); }
UIColor UIColor::cyanColor() { return colorWithRed(0, 1, 1, 1); }
UIColor UIColor::magentaColor() { return colorWithRed(1, 0, 1, 1); }
UIColor UIColor::groupTableViewBackgroundColor()
{
    return colorWithRed(239 / 255.0, 239 / 255.0, 244 / 255.0, 1);
}

UIColor UIColor::colorWithAlphaComponent(CGFloat alpha) const
{
    // Keeps the colour's RGB and replaces only its alpha.
    QColor c = color_;
    c.setAlphaF(float(clamp01(alpha)));
    return c;
}

bool UIColor::getRed(CGFloat *r, CGFloat *g, CGFloat *b, CGFloat *a) const
{
    // Any pointer may be null; the others are still filled, and the answer is always true.
    if (r) *r = color_.redF();
    if (g) *g = color_.greenF();
    if (b) *b = color_.blueF();
    if (a) *a = color_.alphaF();
    return true;
}

void UIColor::setFill() const
{
    // Without a current context nothing is set.
    if (auto *c = UIGraphicsGetCurrentContext())
        c->fillColor = *this;
}

void UIColor::setStroke() const
{
    if (auto *c = UIGraphicsGetCurrentContext())
        c->strokeColor = *this;
}
