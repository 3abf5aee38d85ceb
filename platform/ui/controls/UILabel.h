/*
 * Declares a label view whose text style lives in private fields with getter and setter pairs.
 * Drawing and layout go through drawTextInRect and textRectForBounds, which subclasses may
 * override. attributes() gives subclasses the same font, colour, alignment and line-break settings
 * that drawing uses.
 */
#pragma once

#include "platform/ui/core/UIGraphics.h"
#include "platform/ui/core/UIView.h"

// A label: text drawn by drawTextInRect (the step subclasses replace), vertically centred,
// wrapped when numberOfLines is not 1 (0 = as many as fit), truncated at the tail otherwise.
class UILabel : public UIView {
public:
    explicit UILabel(const CGRect &frame = CGRectZero);
    static std::shared_ptr<UILabel> make(const CGRect &frame = CGRectZero)
    {
        return std::make_shared<UILabel>(frame);
    }

    const QString &text() const { return text_; }
    void setText(const QString &text);
    const UIFont &font() const { return font_; }
    void setFont(const UIFont &font);
    const UIColor &textColor() const { return textColor_; }
    void setTextColor(const UIColor &color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment a);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int n);
    NSLineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(NSLineBreakMode m);
    bool adjustsFontSizeToFitWidth() const { return adjustsFont_; }
    void setAdjustsFontSizeToFitWidth(bool on);
    CGFloat minimumScaleFactor() const { return minScale_; }
    void setMinimumScaleFactor(CGFloat f);
    std::optional<UIColor> shadowColor() const { return shadowColor_; }
    void setShadowColor(const std::optional<UIColor> &c);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize s);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);

    // The text-drawing step: draws the text in rect of the current context.
    virtual void drawTextInRect(const CGRect &rect);
    // Returns the rect the text would take within bounds; it starts at the bounds origin and is no
    // larger than bounds.
    virtual CGRect textRectForBounds(const CGRect &bounds, int numberOfLines) const;
    void drawRect(const CGRect &rect) override;
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

protected:
    // Dims the text colour when the label is disabled.
    NSStringAttributes attributes() const;

private:
    QString text_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment alignment_ = NSTextAlignment::natural;
    // This also decides how the size queries measure: a value of 1 ignores the offered width.
    int lines_ = 1;
    NSLineBreakMode lineBreak_ = NSLineBreakMode::byTruncatingTail;
    bool adjustsFont_ = false;
    // A value of 0 or less sets no lower bound, so the font can shrink down to 1pt; it applies
    // only when adjustsFont_ is on and lines_ is 1.
    CGFloat minScale_ = 0;
    std::optional<UIColor> shadowColor_;
    // Used only when shadowColor_ is set; the default shifts the shadow by -1 in y.
    CGSize shadowOffset_{0, -1};
    bool enabled_ = true;
};
