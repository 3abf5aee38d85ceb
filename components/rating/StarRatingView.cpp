/*
 * Builds, per star, an empty image view and a clipping view holding the full image, and places
 * them in layoutSubviews from the rating. Setters clamp their input and either rebuild the star
 * views (max rating) or only request a layout; rebuildStars runs in the constructor, so stars_
 * holds maxRating_ stars before any layout.
 */
#include "components/rating/StarRatingView.h"

#include "platform/ui/controls/UIImageView.h"

#include <algorithm>
#include <cmath>

StarRatingView::StarRatingView(const CGRect &frame)
    : UIView(frame),
      fullImage_(UIImage::imageNamed(QStringLiteral("starfull"))),
      emptyImage_(UIImage::imageNamed(QStringLiteral("starempty")))
{
    setOpaque(false);
    rebuildStars();
}

void StarRatingView::setRating(double rating)
{
    if (std::isnan(rating))
        rating = 0;
    // Seven with five stars becomes 5; a negative rating becomes 0.
    rating_ = std::clamp(rating, 0.0, double(maxRating_));
    setNeedsLayout();
}

void StarRatingView::setMaxRating(int stars)
{
    // At least one star, so layout never divides by a star count of zero.
    maxRating_ = std::max(1, stars);
    rating_ = std::min(rating_, double(maxRating_));
    rebuildStars();
}

void StarRatingView::setStarSpacing(CGFloat spacing)
{
    spacing_ = std::max<CGFloat>(0, spacing);
    setNeedsLayout();
}

void StarRatingView::setFullImage(const UIImage::Ptr &image)
{
    fullImage_ = image;
    for (Star &s : stars_)
        s.full->setImage(image);
}

void StarRatingView::setEmptyImage(const UIImage::Ptr &image)
{
    emptyImage_ = image;
    for (Star &s : stars_)
        s.empty->setImage(image);
}

double StarRatingView::fillOfStar(int index) const
{
    // Rating 3.4: stars 0 to 2 give 1, star 3 gives 0.4, star 4 gives -0.6 clamped to 0.
    return std::clamp(rating_ - index, 0.0, 1.0);
}

void StarRatingView::rebuildStars()
{
    for (Star &s : stars_) {
        s.empty->removeFromSuperview();
        s.fullClip->removeFromSuperview();
    }
    stars_.clear();
    for (int i = 0; i < maxRating_; ++i) {
        Star s{UIImageView::make(emptyImage_), UIView::make(), UIImageView::make(fullImage_)};
        for (const auto &v : {std::static_pointer_cast<UIView>(s.empty), s.fullClip,
                              std::static_pointer_cast<UIView>(s.full)}) {
            v->setOpaque(false);
            v->setUserInteractionEnabled(false);
        }
        s.empty->setContentMode(UIViewContentMode::scaleAspectFit);
        s.full->setContentMode(UIViewContentMode::scaleAspectFit);
        s.fullClip->setClipsToBounds(true);
        s.fullClip->addSubview(s.full);
        // The clip is added after the empty image, so the full image is drawn over it.
        addSubview(s.empty);
        addSubview(s.fullClip);
        stars_.push_back(std::move(s));
    }
    setNeedsLayout();
}

void StarRatingView::layoutSubviews()
{
    const CGRect b = bounds();
    const int n = int(stars_.size());
    // Width 100, height 30, spacing 2, five stars: (100 - 8) / 5 = 18.4, below the height, so side
    // is 18.4 and y is 5.8.
    const CGFloat side = std::max<CGFloat>(
        0, std::min(b.size.height, (b.size.width - spacing_ * (n - 1)) / n));
    const CGFloat y = (b.size.height - side) / 2;
    for (int i = 0; i < n; ++i) {
        const CGRect star = CGRectMake(i * (side + spacing_), y, side, side);
        stars_[i].empty->setFrame(star);
        stars_[i].fullClip->setFrame(CGRectMake(star.origin.x, y, side * fillOfStar(i), side));
        // The full image keeps the whole star size inside its clip, so a narrower clip shows only
        // its left part.
        stars_[i].full->setFrame(CGRectMake(0, 0, side, side));
    }
}
