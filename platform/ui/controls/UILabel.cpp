/*
 * Draws and measures label text through layoutText, which only measures when given a null painter
 * and paints when given the context's painter. Setters store the value and ask for a redraw.
 * attributes() builds the style that both paths share. drawTextInRect measures the text, may
 * shrink the font, centres the block vertically and paints an optional shadow pass beneath the
 * text.
 */
#include "UILabel.h"

#include "platform/ui/core/TextLayout.h"

#include <QPainter>

#include <cmath>

UILabel::UILabel(const CGRect &frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
    setContentMode(UIViewContentMode::redraw);
}

// Each generated setter stores the value and asks for a redraw without checking it against the old
// value.
#define MIRVO_LABEL_SETTER(NAME, FIELD, TYPE)                                                      \
    void UILabel::NAME(TYPE value)                                                                 \
    {                                                                                              \
        FIELD = value;                                                                             \
        setNeedsDisplay();                                                                         \
    }

MIRVO_LABEL_SETTER(setText, text_, const QString &)
MIRVO_LABEL_SETTER(setFont, font_, const UIFont &)
MIRVO_LABEL_SETTER(setTextColor, textColor_, const UIColor &)
MIRVO_LABEL_SETTER(setTextAlignment, alignment_, NSTextAlignment)
MIRVO_LABEL_SETTER(setNumberOfLines, lines_, int)
MIRVO_LABEL_SETTER(setLineBreakMode, lineBreak_, NSLineBreakMode)
MIRVO_LABEL_SETTER(setAdjustsFontSizeToFitWidth, adjustsFont_, bool)
MIRVO_LABEL_SETTER(setMinimumScaleFactor, minScale_, CGFloat)
MIRVO_LABEL_SETTER(setShadowColor, shadowColor_, const std::optional<UIColor> &)
MIRVO_LABEL_SETTER(setShadowOffset, shadowOffset_, CGSize)
MIRVO_LABEL_SETTER(setEnabled, enabled_, bool)
#undef MIRVO_LABEL_SETTER

NSStringAttributes UILabel::attributes() const
{
    NSStringAttributes a;
    a.font = font_;
    // Disabled text keeps 45% of its colour's alpha, e.g. an alpha of 1 becomes 0.45.
    a.foregroundColor = enabled_ ? textColor_ : textColor_.colorWithAlphaComponent(textColor_.alpha() * 0.45);
    a.alignment = alignment_;
    a.lineBreakMode = lineBreak_;
    return a;
}

CGRect UILabel::textRectForBounds(const CGRect &bounds, int numberOfLines) const
{
    NSStringAttributes a = attributes();
    const CGSize s = layoutText(nullptr, text_, bounds, a, numberOfLines, bounds.size.height);
    // The size is clamped to bounds, so the rect keeps the bounds origin and never extends past
    // the bounds.
    return {bounds.origin, {std::min(s.width, bounds.size.width), std::min(s.height, bounds.size.height)}};
}

void UILabel::drawTextInRect(const CGRect &rect)
{
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (!c || text_.isEmpty())
        return;
    NSStringAttributes a = attributes();
    // Shrink to fit one line when asked.
    if (adjustsFont_ && lines_ == 1) {
        // Example: natural width 200, rect width 100 and minScale 0.6 give scale max(0.6, 0.5) =
        // 0.6, so a 17pt font becomes floor(10.2) = 10pt; the size never drops below 1pt.
        const CGFloat natural = layoutText(nullptr, text_, {{0, 0}, {0, 0}}, a, 1, 0).width;
        if (natural > rect.size.width && natural > 0) {
            const CGFloat scale = std::max(minScale_ > 0 ? minScale_ : 0.0, rect.size.width / natural);
            a.font = font_.fontWithSize(std::max(1.0, std::floor(font_.pointSize() * scale)));
        }
    }
    // The platform centres the text block vertically in the rect.
    const CGSize used = layoutText(nullptr, text_, rect, a, lines_, rect.size.height);
    // The offset is half the unused height and never negative, so text taller than the rect starts
    // at its top, and the box is capped at the rect height.
    const CGRect box{{rect.origin.x, rect.origin.y + std::max<CGFloat>(0, (rect.size.height - used.height) / 2)},
                     {rect.size.width, std::min(used.height, rect.size.height)}};
    QPainter &p = c->painter();
    // The shadow pass runs first, at the offset, so the text paints over it.
    if (shadowColor_) {
        NSStringAttributes sa = a;
        sa.foregroundColor = *shadowColor_;
        layoutText(&p, text_, CGRectOffset(box, shadowOffset_.width, shadowOffset_.height), sa, lines_,
                   box.size.height);
    }
    layoutText(&p, text_, box, a, lines_, box.size.height);
}

void UILabel::drawRect(const CGRect &rect)
{
    drawTextInRect(rect);
}

CGSize UILabel::sizeThatFits(CGSize size) const
{
    const CGFloat width = size.width > 0 ? size.width : 0;
    // A one-line label measures against zero width so nothing wraps; a multi-line label wraps at
    // the offered width, and a non-positive width becomes 0.
    return layoutText(nullptr, text_, {{0, 0}, {lines_ == 1 ? 0 : width, 0}}, attributes(), lines_, 0);
}

CGSize UILabel::intrinsicContentSize() const
{
    return layoutText(nullptr, text_, {{0, 0}, {0, 0}}, attributes(), lines_ == 1 ? 1 : 0, 0);
}
