#pragma once

#include "platform/ui/lists/UICollectionViewCell.h"

#include <QString>

#include <memory>
#include <optional>

class MovieModel;
class StarRatingView;
class UIImageView;
class UILabel;

// The cell that shows one title in the home grid, a category's results and the favourites of the
// downloads screen. Its look comes from the storyboard's prototype cells; the grids fill it from a
// MovieModel with fill().
class MovieCell : public UICollectionViewCell {
public:
    explicit MovieCell(const CGRect &frame = CGRectZero) : UICollectionViewCell(frame) {}

    std::shared_ptr<UIImageView> moviePoster;
    std::shared_ptr<UILabel> movieTitle;
    std::shared_ptr<StarRatingView> movieRating;
    std::weak_ptr<UILabel> tagLabel;

    // Only the home grid shows the tag; the other grids leave the tag label alone.
    enum class Tag { show, leave };
    void fill(const MovieModel &movie, Tag tag);

    // Stars out of five for a rate out of ten: 1.0 unless the whole text reads as a decimal number
    // with a point.
    static double starsForRate(const QString &rate);
};
