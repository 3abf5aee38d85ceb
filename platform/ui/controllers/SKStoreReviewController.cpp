/*
 * Implements the review prompt. requestReview counts each request and defers the decision to the
 * end of the run-loop turn. There the top controller is checked and the recent prompt dates are
 * read from a JSON file; below the yearly limit the current time is appended and a
 * StoreReviewSheet is presented. The sheet builds a dimmed root with a centred card of five star
 * buttons and a "Not now" button. Choosing stars fills them, waits briefly, dismisses the sheet
 * and then opens the store link from user defaults.
 */
#include "platform/ui/controllers/SKStoreReviewController.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIScreen.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

const QString SKStoreReviewController::storeURLKey = QStringLiteral("Mirvo.storeReviewURL");

namespace {
// Requests made in this run; only resetForTesting sets it back to zero.
int &reviewRequests()
{
    static int n = 0;
    return n;
}

// Seconds since 1970, the unit the dates file holds, taken from the main run loop's clock.
double wallNow()
{
    return NSRunLoop::mainRunLoop().clock().wallTime();
}

// The dates of the prompts shown within the last year. An unreadable file counts as none.
std::vector<double> recentPromptDates()
{
    std::vector<double> dates;
    QFile file(SKStoreReviewController::datesFilePath());
    // A missing file means no prompts have been shown yet.
    if (!file.open(QIODevice::ReadOnly))
        return dates;
    const auto doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray()) {
        qWarning("Review prompt dates unreadable; starting afresh");
        return dates;
    }
    const double now = wallNow();
    // Entries that are not numbers are dropped, and dates a year or more old fall out, so the file
    // shrinks the next time it is stored.
    for (const auto &v : doc.array())
        // A date ahead of now (the clock was set back) still counts, so the limit cannot be
        // dodged by changing the time.
        if (v.isDouble() && now - v.toDouble() < SKStoreReviewController::yearSeconds)
            dates.push_back(v.toDouble());
    return dates;
}

void storePromptDates(const std::vector<double> &dates)
{
    QJsonArray array;
    for (double d : dates)
        array.append(d);
    QString why;
    // Written atomically. On failure the prompt is still shown, but later launches will not count
    // it toward the limit.
    if (!AtomicFile::write(SKStoreReviewController::datesFilePath(),
                           QJsonDocument(array).toJson(QJsonDocument::Compact), &why))
        Console::print(QStringLiteral("Review prompt dates could not be saved: ") + why);
}

std::shared_ptr<UIButton> plainButton()
{
    auto b = UIButton::buttonWithType(UIButtonType::custom);
    b->setTitleColor(UIColor::colorWithRed(0, 0.48, 1, 1), UIControlStateNormal);
    return b;
}
} // namespace

void SKStoreReviewController::requestReview()
{
    // Counted before any check, so requestCount includes requests that end up showing nothing.
    ++reviewRequests();
    // Shown once the current turn ends: a screen may ask while it is itself being loaded or
    // presented, and the prompt belongs above it.
    NSRunLoop::mainRunLoop().performAtEndOfTurn([] {
        auto top = UIApplication::sharedApplication().topViewController();
        // Never over something already asking the user (an alert, another prompt).
        if (!top || std::dynamic_pointer_cast<StoreReviewSheet>(top) ||
            std::dynamic_pointer_cast<UIAlertController>(top))
            return;
        auto dates = recentPromptDates();
        // With maxPromptsPerYear dates already inside the year, the request is dropped and uses no
        // slot.
        if (int(dates.size()) >= maxPromptsPerYear)
            return;
        // The slot is taken before presenting, so it counts even if the sheet is closed at once.
        dates.push_back(wallNow());
        storePromptDates(dates);
        top->presentViewController(std::make_shared<StoreReviewSheet>(), true);
    });
}

int SKStoreReviewController::requestCount()
{
    return reviewRequests();
}

QString SKStoreReviewController::datesFilePath()
{
    return QDir(AppHome::library()).filePath(QStringLiteral("review-prompts.json"));
}

void SKStoreReviewController::resetForTesting()
{
    reviewRequests() = 0;
}

// ---- the sheet ----

namespace {
constexpr CGFloat kCardWidth = 270;
constexpr CGFloat kCardHeight = 180;
constexpr CGFloat kStar = 34;
} // namespace

StoreReviewSheet::StoreReviewSheet()
{
    setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
}

std::shared_ptr<UIButton> StoreReviewSheet::starButton(int index) const
{
    // The index is 0-based, so star 1 is index 0. An index out of range, or a call before
    // loadView, gives null.
    return index >= 0 && size_t(index) < stars_.size() ? stars_[size_t(index)] : nullptr;
}

void StoreReviewSheet::loadView()
{
    auto root = makeRootView(UIScreen::mainScreen().bounds());
    root->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    const CGRect b = root->bounds();
    // The card is centred, and the flexible margins keep it centred when the root resizes.
    auto card = UIView::make(CGRectMake((b.width() - kCardWidth) / 2, (b.height() - kCardHeight) / 2,
                                        kCardWidth, kCardHeight));
    card->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                              UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    card->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    card->layer()->setCornerRadius(13);
    card->setClipsToBounds(true);
    card->setAccessibilityIdentifier(QStringLiteral("reviewCard"));
    root->addSubview(card);

    auto title = UILabel::make(CGRectMake(12, 14, kCardWidth - 24, 22));
    title->setText(QStringLiteral("Enjoying Mirvo?"));
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextAlignment(NSTextAlignment::center);
    card->addSubview(title);
    auto message = UILabel::make(CGRectMake(12, 38, kCardWidth - 24, 18));
    message->setText(QStringLiteral("Tap a star to rate it."));
    message->setFont(UIFont::systemFontOfSize(13));
    message->setTextAlignment(NSTextAlignment::center);
    card->addSubview(message);

    const auto empty = UIImage::imageNamed(QStringLiteral("starempty"));
    const auto full = UIImage::imageNamed(QStringLiteral("starfull"));
    // Five 34-point stars with 6-point gaps span 194 points. On the 270-point card each side keeps
    // (270 - 194) / 2 = 38, and star i starts at 38 + 40·i.
    const CGFloat rowX = (kCardWidth - 5 * kStar - 4 * 6) / 2;
    for (int i = 0; i < 5; ++i) {
        auto star = UIButton::buttonWithType(UIButtonType::custom);
        star->setFrame(CGRectMake(rowX + i * (kStar + 6), 70, kStar, kStar));
        star->setImage(empty, UIControlStateNormal);
        // The selected state shows the full star; choose selects the first N buttons.
        star->setImage(full, UIControlStateSelected);
        star->setAccessibilityIdentifier(QStringLiteral("star%1").arg(i + 1));
        const int stars = i + 1;
        // Each button reports its 1-based count, so the fourth star rates 4.
        star->addTarget(nullptr, [this, stars](UIControl &) { choose(stars); }, UIControlEventTouchUpInside);
        card->addSubview(star);
        stars_.push_back(star);
    }

    auto line = UIView::make(CGRectMake(0, kCardHeight - 45, kCardWidth, 0.5));
    line->setBackgroundColor(UIColor::colorWithWhite(0.7, 1));
    card->addSubview(line);
    notNow_ = plainButton();
    notNow_->setFrame(CGRectMake(0, kCardHeight - 44, kCardWidth, 44));
    notNow_->setTitle(QStringLiteral("Not now"), UIControlStateNormal);
    notNow_->addTarget(nullptr, [this](UIControl &) {
        // Once a rating is chosen this button does nothing; the rating's timer closes the sheet.
        if (rating_ == 0)
            dismissViewControllerAnimated(true);
    }, UIControlEventTouchUpInside);
    card->addSubview(notNow_);
    setView(root);
}

void StoreReviewSheet::choose(int stars)
{
    if (rating_ != 0)
        return; // one rating per prompt
    rating_ = stars;
    // For stars = 3, buttons 0 to 2 become selected and buttons 3 and 4 stay empty.
    for (size_t i = 0; i < stars_.size(); ++i)
        stars_[i]->setSelected(int(i) < stars);
    // The timer holds only a weak reference, so a sheet that is already gone when it fires is left
    // alone.
    std::weak_ptr<UIViewController> weakSelf =
        std::static_pointer_cast<UIViewController>(shared_from_this());
    NSTimer::scheduledTimerWithTimeInterval(ratingPauseSeconds, false, [weakSelf](NSTimer &) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // The link opens only after the dismissal finishes. An unset, blank or invalid link just
        // leaves the sheet closed.
        self->dismissViewControllerAnimated(true, [] {
            const auto link = NSUserDefaults::standardUserDefaults().stringForKey(
                SKStoreReviewController::storeURLKey);
            if (!link || link->trimmed().isEmpty())
                return;
            const QUrl url(link->trimmed());
            if (url.isValid())
                UIApplication::sharedApplication().openURL(url);
        });
    });
}
