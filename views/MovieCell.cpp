#include "views/MovieCell.h"

#include "components/imageloader/WebImage.h"
#include "components/rating/StarRatingView.h"
#include "model/MovieModel.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"

#include <QRegularExpression>

#include <cmath>

namespace {
// Posters fade in over one second; no placeholder is shown before them.
constexpr double kPosterFadeSeconds = 1.0;

std::optional<double> decimalNumber(const QString &text)
{
    // Digits with at most one point, an optional sign and exponent; no spaces, no comma, nothing
    // after the number, and no words such as "inf" or "nan".
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
} // namespace

double MovieCell::starsForRate(const QString &rate)
{
    if (auto value = decimalNumber(rate))
        return *value * 0.5;
    return 1.0;
}

void MovieCell::fill(const MovieModel &movie, Tag tag)
{
    if (movieTitle)
        movieTitle->setText(movie.title);
    if (movieRating)
        movieRating->setRating(starsForRate(movie.rate));
    if (moviePoster) {
        // A text that forms no link leaves the poster empty (and cancels the previous title's).
        const QUrl url(movie.image, QUrl::StrictMode);
        setImageWithURL(moviePoster, url.isValid() ? url : QUrl(), nullptr, kPosterFadeSeconds,
                        WebImageSizing::fittedToView);
    }
    if (tag == Tag::show) {
        if (auto label = tagLabel.lock()) {
            label->setText(movie.tag);
            label->setHidden(label->text().isEmpty());
        }
    }
}
