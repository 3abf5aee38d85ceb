#pragma once

#include "platform/ui/core/UIView.h"

#include <memory>
#include <vector>

class UIImageView;

// A row of stars showing a rating with fractions: each star is the empty image with the full
// image over the filled part of its width ("starfull" over "starempty" unless set otherwise).
// Stars are square, as large as the height allows, spread over the width from the left.
class StarRatingView : public UIView {
public:
    explicit StarRatingView(const CGRect &frame = CGRectZero);
    static std::shared_ptr<StarRatingView> make(const CGRect &frame = CGRectZero)
    {
        return std::make_shared<StarRatingView>(frame);
    }

    // Kept within 0...maxRating; a value that is not a number counts as 0.
    double rating() const { return rating_; }
    void setRating(double rating);
    int maxRating() const { return maxRating_; }
    void setMaxRating(int stars);
    CGFloat starSpacing() const { return spacing_; }
    void setStarSpacing(CGFloat spacing);
    void setFullImage(const UIImage::Ptr &image);
    void setEmptyImage(const UIImage::Ptr &image);

    // How much of star i (0-based) is filled, 0...1.
    double fillOfStar(int index) const;

    void layoutSubviews() override;

private:
    struct Star {
        std::shared_ptr<UIImageView> empty;
        std::shared_ptr<UIView> fullClip; // clips the full image to the filled width
        std::shared_ptr<UIImageView> full;
    };
    void rebuildStars();

    double rating_ = 0;
    int maxRating_ = 5;
    CGFloat spacing_ = 2;
    UIImage::Ptr fullImage_;
    UIImage::Ptr emptyImage_;
    std::vector<Star> stars_;
};
