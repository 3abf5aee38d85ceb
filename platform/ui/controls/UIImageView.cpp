/*
 * Shows one of two images as the layer's contents. refresh picks the highlighted image when
 * highlighted and one is set, otherwise the normal image, and re-runs after each setter and tint
 * change. A template image gets the current tint on the layer. Size queries use only the normal
 * image.
 */
#include "UIImageView.h"

UIImageView::UIImageView(const CGRect &frame) : UIView(frame)
{
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(const UIImage::Ptr &image)
    : UIView(image ? CGRect{{0, 0}, image->size()} : CGRectZero)
{
    setUserInteractionEnabled(false);
    setImage(image);
}

void UIImageView::setImage(const UIImage::Ptr &image)
{
    image_ = image;
    refresh();
}

void UIImageView::setHighlightedImage(const UIImage::Ptr &image)
{
    highlightedImage_ = image;
    refresh();
}

void UIImageView::setHighlighted(bool h)
{
    highlighted_ = h;
    refresh();
}

void UIImageView::tintColorDidChange()
{
    refresh();
}

void UIImageView::refresh()
{
    const UIImage::Ptr &shown = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
    layer()->setContents(shown);
    const bool tinted = shown && shown->renderingMode() == UIImageRenderingMode::alwaysTemplate;
    layer()->setContentsTint(tinted ? std::optional<QColor>(tintColor().qColor()) : std::nullopt);
}

CGSize UIImageView::sizeThatFits(CGSize) const
{
    return image_ ? image_->size() : CGSizeZero;
}

CGSize UIImageView::intrinsicContentSize() const
{
    // A -1 by -1 size means no intrinsic size on either axis.
    return image_ ? image_->size() : CGSize{-1, -1};
}
