#pragma once

#include "platform/ui/core/UIView.h"

// Shows an image as its layer's contents, placed by the content mode; a template image takes
// the tint colour.
class UIImageView : public UIView {
public:
    explicit UIImageView(const CGRect &frame = CGRectZero);
    explicit UIImageView(const UIImage::Ptr &image);
    static std::shared_ptr<UIImageView> make(const UIImage::Ptr &image = nullptr)
    {
        return std::make_shared<UIImageView>(image);
    }

    const UIImage::Ptr &image() const { return image_; }
    void setImage(const UIImage::Ptr &image);
    const UIImage::Ptr &highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const UIImage::Ptr &image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h);

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void tintColorDidChange() override;

private:
    void refresh();
    UIImage::Ptr image_;
    UIImage::Ptr highlightedImage_;
    bool highlighted_ = false;
};
