/*
 * Shows a trailer as a clickable still with a play mark. loadWithVideoId accepts only well-formed
 * ids, clears the previous still and starts loading the new one from the shared still URL format.
 * A touch-up inside calls open, which hands the page URL to the application. layoutSubviews fills
 * the view with the still and centres the mark.
 */
#include "components/trailer/TrailerView.h"

#include "components/imageloader/WebImage.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/core/SerialPaint.h"
#include "platform/ui/core/UIGraphics.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The trailer host's addresses for a video id.
const QString kPagePrefix = QStringLiteral("https://www.youtube.com/watch?v=");
// The format is shared by every TrailerView and starts as the default on first use;
// setStillURLFormat replaces it for all later loads.
QString &stillFormat()
{
    static QString format = TrailerView::defaultStillURLFormat();
    return format;
}

// A round dark badge with a white triangle.
class PlayMarkView final : public UIView {
public:
    void drawRect(const CGRect &rect) override
    {
        CGContextRef c = UIGraphicsGetCurrentContext();
        if (!c)
            return;
        QPainter &p = c->painter();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QPainterPath disc;
        disc.addEllipse(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
        // The disc is black at 160 of 255 alpha, so the still shows through it.
        SerialPaint::fillPath(p, disc, QColor(0, 0, 0, 160));
        const qreal w = rect.size.width, h = rect.size.height;
        QPainterPath triangle;
        triangle.moveTo(rect.origin.x + w * 0.40, rect.origin.y + h * 0.30);
        triangle.lineTo(rect.origin.x + w * 0.72, rect.origin.y + h * 0.50);
        triangle.lineTo(rect.origin.x + w * 0.40, rect.origin.y + h * 0.70);
        triangle.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(triangle);
    }
};

} // namespace

TrailerView::TrailerView(const CGRect &frame) : UIControl(frame)
{
    setBackgroundColor(UIColor::colorWithWhite(0.12, 1));
    // Clips the aspect-fill still, which can overflow the view's bounds.
    layer()->setMasksToBounds(true);
    still_ = std::make_shared<UIImageView>();
    still_->setContentMode(UIViewContentMode::scaleAspectFill);
    still_->setUserInteractionEnabled(false);
    addSubview(still_);
    playMark_ = std::make_shared<PlayMarkView>();
    playMark_->setBackgroundColor(UIColor::clearColor());
    playMark_->setUserInteractionEnabled(false);
    playMark_->setHidden(true);
    addSubview(playMark_);
    // The sender is always this TrailerView, so the cast holds and each tap calls open.
    addTarget(nullptr, [](UIControl &sender) { static_cast<TrailerView &>(sender).open(); },
              UIControlEventTouchUpInside);
}

QString TrailerView::defaultStillURLFormat()
{
    return QStringLiteral("https://img.youtube.com/vi/%1/hqdefault.jpg");
}

void TrailerView::setStillURLFormat(const QString &format)
{
    stillFormat() = format;
}

bool TrailerView::isValidVideoId(const QString &videoId)
{
    // A valid id is exactly 11 letters, digits, underscores or hyphens; a 10-character id or one
    // containing a space is rejected.
    static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return id.match(videoId).hasMatch();
}

void TrailerView::loadWithVideoId(const QString &videoId)
{
    // An invalid id is stored as empty, which hides the mark and empties both URLs, so a click
    // does nothing.
    videoId_ = isValidVideoId(videoId) ? videoId : QString();
    playMark_->setHidden(videoId_.isEmpty());
    // Clearing the image first prevents the previous title's still from showing while the new one
    // loads.
    still_->setImage(nullptr);
    // The still comes in when it has loaded; until then (or offline) the dark box and the mark.
    setImageWithURL(still_, stillURL(), nullptr, 0.3);
}

QUrl TrailerView::pageURL() const
{
    return videoId_.isEmpty() ? QUrl() : QUrl(kPagePrefix + videoId_);
}

QUrl TrailerView::stillURL() const
{
    // An empty format yields an empty URL, so no still is requested.
    return videoId_.isEmpty() || stillFormat().isEmpty() ? QUrl() : QUrl(stillFormat().arg(videoId_));
}

void TrailerView::open()
{
    const QUrl url = pageURL();
    auto &app = UIApplication::sharedApplication();
    // Does nothing when there is no valid id or when no application accepts the URL.
    if (url.isValid() && app.canOpenURL(url))
        app.openURL(url);
}

void TrailerView::layoutSubviews()
{
    UIControl::layoutSubviews();
    const CGRect b = bounds();
    still_->setFrame(b);
    // The mark is half the shorter side, capped at 56: a 320 × 180 view gets 56, an 80 × 60 view
    // gets 30.
    const CGFloat side = std::min<CGFloat>(56, std::min(b.size.width, b.size.height) * 0.5);
    playMark_->setFrame({{b.origin.x + (b.size.width - side) / 2, b.origin.y + (b.size.height - side) / 2},
                         {side, side}});
}
