/*
 * Per-state maps of titles, title colours, images and background images are resolved against the
 * control's current state and pushed into three subviews: a background image view, an image view
 * and a title label. Each setter, and each state or tint change, calls refresh, which writes the
 * resolved values and then asks for layout. layoutSubviews places image and title side by side
 * inside the content insets, following the horizontal alignment. The background view always spans
 * the full bounds and is hidden whenever the current state resolves to no background image.
 */
#include "UIButton.h"

#include <algorithm>

// refresh at the end makes a new button show its normal state's values at once.
UIButton::UIButton(const CGRect &frame) : UIControl(frame)
{
    backgroundView_ = std::make_shared<UIImageView>(CGRectZero);
    backgroundView_->setHidden(true);
    imageView_ = std::make_shared<UIImageView>(CGRectZero);
    titleLabel_ = std::make_shared<UILabel>(CGRectZero);
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    titleLabel_->setLineBreakMode(NSLineBreakMode::byTruncatingMiddle);
    addSubview(backgroundView_);
    addSubview(imageView_);
    addSubview(titleLabel_);
    refresh();
}

// The type is set after construction, so refresh must run again: a system button's title colour
// and image rendering depend on it.
std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    auto b = std::make_shared<UIButton>(CGRectZero);
    b->type_ = type;
    b->refresh();
    return b;
}

// Example, state Highlighted|Selected (5): key 5 is tried first, then Disabled (2) is skipped as
// not in the state, then Highlighted (1), then Selected (4), then Normal (0), then the fallback.
// Disabled is checked before Highlighted, so a disabled and highlighted state prefers the disabled
// value.
template <class T>
T UIButton::lookup(const std::map<unsigned, T> &m, unsigned state, T fallback)
{
    // The exact state, then the most telling single state in it, then normal.
    if (auto it = m.find(state); it != m.end())
        return it->second;
    for (unsigned s : {unsigned(UIControlStateDisabled), unsigned(UIControlStateHighlighted),
                       unsigned(UIControlStateSelected)})
        if (state & s)
            if (auto it = m.find(s); it != m.end())
                return it->second;
    if (auto it = m.find(UIControlStateNormal); it != m.end())
        return it->second;
    return fallback;
}

void UIButton::setTitle(const QString &title, unsigned state)
{
    titles_[state] = title;
    refresh();
}

QString UIButton::titleForState(unsigned state) const
{
    return lookup(titles_, state, QString());
}

void UIButton::setTitleColor(const UIColor &color, unsigned state)
{
    titleColors_[state] = color;
    refresh();
}

UIColor UIButton::titleColorForState(unsigned state) const
{
    // Used only when neither the state, its single parts nor normal has a colour: system buttons
    // take the tint, all others white.
    const UIColor fallback = type_ == UIButtonType::system ? tintColor() : UIColor::whiteColor();
    UIColor c = lookup(titleColors_, state, fallback);
    // Dims only when no colour is stored for this exact mask. With only a normal colour at alpha
    // 1, state 1 gives alpha 0.2; a colour stored for key 1 shows as is in state 1, but state 5
    // still dims it because key 5 is missing.
    if (type_ == UIButtonType::system && (state & UIControlStateHighlighted) && !titleColors_.count(state))
        c = c.colorWithAlphaComponent(c.alpha() * 0.2);
    return c;
}

void UIButton::setImage(const UIImage::Ptr &image, unsigned state)
{
    images_[state] = image;
    refresh();
}

UIImage::Ptr UIButton::imageForState(unsigned state) const
{
    return lookup(images_, state, UIImage::Ptr());
}

void UIButton::setBackgroundImage(const UIImage::Ptr &image, unsigned state)
{
    backgrounds_[state] = image;
    refresh();
}

UIImage::Ptr UIButton::backgroundImageForState(unsigned state) const
{
    return lookup(backgrounds_, state, UIImage::Ptr());
}

void UIButton::stateDidChange()
{
    refresh();
}

void UIButton::tintColorDidChange()
{
    refresh();
}

void UIButton::refresh()
{
    const unsigned s = state();
    titleLabel_->setText(titleForState(s));
    titleLabel_->setTextColor(titleColorForState(s));
    UIImage::Ptr image = imageForState(s);
    // System buttons turn automatic-mode images into templates so they take the tint set just
    // below; images with an explicit rendering mode are left alone.
    if (image && type_ == UIButtonType::system && image->renderingMode() == UIImageRenderingMode::automatic)
        image = image->imageWithRenderingMode(UIImageRenderingMode::alwaysTemplate);
    imageView_->setImage(image);
    imageView_->setTintColor(tintColor());
    // The 0.6 dimming applies only while highlighted and only if adjustsImageWhenHighlighted is
    // on.
    imageView_->setAlpha(isHighlighted() && adjustsImage_ ? 0.6 : 1.0);
    const UIImage::Ptr bg = backgroundImageForState(s);
    backgroundView_->setImage(bg);
    backgroundView_->setHidden(!bg);
    // Title or image size may have changed, so frames are recomputed on the next layout pass.
    setNeedsLayout();
}

// An empty title adds nothing even if the label would report a height. Example: a 50x18 title and
// a 20x20 image with no insets give 70x30, since 30 is the minimum height.
CGSize UIButton::intrinsicContentSize() const
{
    const CGSize t = titleLabel_->text().isEmpty() ? CGSizeZero : titleLabel_->intrinsicContentSize();
    const CGSize i = imageView_->image() ? imageView_->image()->size() : CGSizeZero;
    return {t.width + i.width + contentInsets_.left + contentInsets_.right,
            std::max({t.height, i.height, 30.0}) + contentInsets_.top + contentInsets_.bottom};
}

// The proposed size is ignored.
CGSize UIButton::sizeThatFits(CGSize) const
{
    return intrinsicContentSize();
}

void UIButton::layoutSubviews()
{
    const CGRect content = UIEdgeInsetsInsetRect(bounds(), contentInsets_);
    backgroundView_->setFrame(bounds());
    const CGSize i = imageView_->image() ? imageView_->image()->size() : CGSizeZero;
    CGSize t = titleLabel_->text().isEmpty() ? CGSizeZero : titleLabel_->intrinsicContentSize();
    // The title is clipped to the width the image leaves, never below zero: content 100 wide,
    // image 20, title 120 gives a title 80 wide.
    t.width = std::min(t.width, std::max<CGFloat>(0, content.size.width - i.width));
    const CGFloat total = i.width + t.width;
    CGFloat x;
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignment::left:
    case UIControlContentHorizontalAlignment::leading:
        x = content.minX();
        break;
    case UIControlContentHorizontalAlignment::right:
    case UIControlContentHorizontalAlignment::trailing:
        x = content.maxX() - total;
        break;
    // center and fill both centre the image-plus-title pair here.
    default:
        x = content.minX() + (content.size.width - total) / 2;
    }
    const CGFloat midY = content.midY();
    // Both frames are centred on the content rect's vertical midline; the image and title insets
    // then shrink each frame after placement.
    imageView_->setFrame(UIEdgeInsetsInsetRect({{x, midY - i.height / 2}, i}, imageInsets_));
    // For fill, the title is widened to all the content width left after the image, starting from
    // the x computed above.
    if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::fill)
        t.width = std::max<CGFloat>(0, content.size.width - i.width);
    titleLabel_->setFrame(UIEdgeInsetsInsetRect({{x + i.width, midY - t.height / 2}, t}, titleInsets_));
}
