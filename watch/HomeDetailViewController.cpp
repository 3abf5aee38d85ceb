/*
 * Sets up and runs the title screen around its watch and download buttons: the constructor fixes
 * the download folder, viewDidLoad logs the record and fills the labels, poster, rating, trailer
 * and scroll size from currentMovie, and the favourite star reads and writes favo through
 * Favourites. Each appearance remembers the tab bar, reshuffles the film links and rereads the
 * favourites; leaving the screen ends the watch button's work unless a screen is presented over
 * it, and so does destruction.
 */
#include "watch/HomeDetailViewController.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/AppUtility.h"
#include "HelperMethods/HelperMethods.h"
#include "components/ads/MobileAds.h"
#include "components/backend/BackendConfiguration.h"
#include "components/crash/CrashReporter.h"
#include "components/hud/HUD.h"
#include "components/imageloader/WebImage.h"
#include "components/rating/StarRatingView.h"
#include "components/spinner/SpinnerButton.h"
#include "components/trailer/TrailerView.h"
#include "model/Favourites.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/media/AVPlayer.h"
#include "platform/ui/controllers/UIBarButtonItem.h"
#include "platform/ui/core/NSLayoutConstraint.h"
#include "platform/ui/core/TextLayout.h"
#include "platform/ui/core/UIFont.h"
#include "platform/ui/core/UIImage.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/lists/UIScrollView.h"
#include "watch/StreamResolver.h"

#include <QDir>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// "The favourite could not be saved", in the language of the screen's own texts.
const char *const kFavouriteNotSaved = "تعذر حفظ المفضلة";

QString quoted(const QString &text)
{
    QString escaped = text;
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslash just added before each quote. Example: a"b\c becomes "a\"b\\c".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A list as the console writes it: ["a", "b"].
QString listLine(const QStringList &list)
{
    QStringList parts;
    for (const QString &text : list)
        parts << quoted(text);
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

// Each inner list is written by listLine, so two episodes give [["a"], ["b", "c"]].
QString listsLine(const QList<QStringList> &lists)
{
    QStringList parts;
    for (const QStringList &list : lists)
        parts << listLine(list);
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

// An image text that makes no URL gives an empty QUrl, so the caller still gets a value to pass
// on.
QUrl posterURL(const MovieModel &movie)
{
    const auto url = NSURL::URLWithString(movie.image);
    return url ? url->qUrl() : QUrl();
}

} // namespace

void dropShadow(UIView &view, const UIColor &color, float opacity, CGSize offset, CGFloat radius)
{
    const auto &layer = view.layer();
    layer->setMasksToBounds(false);
    layer->setShadowColor(color.CGColor());
    layer->setShadowOpacity(opacity);
    layer->setShadowOffset(offset);
    layer->setShadowRadius(radius);
    const CGRect b = view.bounds();
    QPainterPath path;
    path.addRect(QRectF(b.origin.x, b.origin.y, b.size.width, b.size.height));
    layer->setShadowPath(path);
}

CGFloat heightWithConstrainedWidth(const QString &text, CGFloat width, const UIFont &font)
{
    NSStringAttributes attributes;
    attributes.font = font;
    // The box's height is the largest value, so the text wraps by width only; ceil turns 40.3 into
    // 41.
    const CGRect box{{0, 0}, {width, std::numeric_limits<CGFloat>::max()}};
    return std::ceil(layoutText(nullptr, text, box, attributes, 0, 0).height);
}

// cleanPath drops a trailing slash from the documents folder, so "/x/Documents/" gives
// "/x/Documents/My Downloads" with no double slash.
HomeDetailViewController::HomeDetailViewController()
    : myDownloadPath(QDir::cleanPath(AppHome::documents()) + QStringLiteral("/My Downloads"))
{
}

HomeDetailViewController::~HomeDetailViewController()
{
    // Ends the pending watch timers, the resolutions in resolutions_ and the front watch, so none
    // of them is left to act on this screen.
    stopWatching();
}

void HomeDetailViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // currentMovie must be set before the view loads: it is dereferenced here without a check.
    const MovieModel &movie = *currentMovie;
    Console::print(movie.model);
    Console::print(movie.key);
    Console::print(listLine(movie.lnks));
    Console::print(listsLine(movie.epis));
    CrashReporter::shared().setCustomValue(movie.title, QStringLiteral("movie title"));
    loadFavourites();
    // A missing "ads" key or any value but "on" loads no banner.
    if (NSUserDefaults::standardUserDefaults().stringForKey(QStringLiteral("ads")) == QStringLiteral("on"))
        loadBanner();
    favIcon.lock()->setImage(UIImage::imageNamed(isFavourite() ? QStringLiteral("starfull")
                                                               : QStringLiteral("starempty")));
    transBt.lock()->setHidden(!apkEnabled);
    transBk.lock()->setHidden(!apkEnabled);
    dropShadow(*shadowView.lock(), UIColor::whiteColor(), 1.0f, {-1, 1}, 3);
    bool isNumber = false;
    const double rate = movie.rate.toDouble(&isNumber);
    // A rate that is no number shows no stars rather than a made-up score.
    movieRating.lock()->setRating(isNumber ? rate * 0.5 : 0);
    const QUrl poster = posterURL(movie);
    setImageWithURL(moviePoster.lock(), poster, nullptr, 1.0);
    movieTitle.lock()->setText(movie.title);
    movieDesc.lock()->setText(movie.desc);
    movieYear.lock()->setText(movie.year);
    moveType.lock()->setText(movie.type);
    movieRate.lock()->setText(movie.rate + QStringLiteral("/10"));
    setImageWithURL(bgImageView.lock(), poster, nullptr, 1.0);
    ytPlayer.lock()->loadWithVideoId(movie.trail);
    auto desc = movieDesc.lock();
    // The width is the description's width at this point, before the scroll view's layout below.
    storyHeightConstraint.lock()->setConstant(heightWithConstrainedWidth(
        desc->text(), desc->bounds().size.width, UIFont::fontWithName(QStringLiteral("Droid Arabic Kufi"), 13)));
    auto scroll = myScrollView.lock();
    // Lays out now so the description frame read below has the height the constraint just got.
    scroll->layoutIfNeeded();
    scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
    desc->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The scroll content ends below the description, however long it turned out.
    const CGRect descFrame = desc->frame();
    // The content only grows: a description at y 500 with height 120 gives a height of at least
    // 636.
    scroll->setContentSize({scroll->bounds().size.width,
                            std::max(scroll->contentSize().height, descFrame.origin.y + descFrame.size.height + 16)});
}

void HomeDetailViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Kept only when a tab bar is there, so a tab bar remembered earlier is not dropped.
    if (auto t = tabBarController())
        tabs_ = t;
    // press reads movie->lnks when its timer fires, so a film is resolved in this new order, which
    // the opener's shared record sees too.
    shuffle(currentMovie->lnks);
    // isFavourite and favAc work on favo, so it is reread in case the stored favourites changed
    // while the screen was away.
    loadFavourites();
}

void HomeDetailViewController::viewWillDisappear(bool animated)
{
    PortraitOnly::viewWillDisappear(animated);
    // Leaving the screen ends what its watch button looks for: a player would come up over
    // wherever the user went. A screen presented in front of this one (an ad, a sheet, a player)
    // is not leaving it. Downloads go on either way.
    if (!presentedViewController())
        stopWatching();
}

void HomeDetailViewController::loadFavourites()
{
    Favourites::read(favo);
}

bool HomeDetailViewController::isFavourite() const
{
    // Without a record no title counts as a favourite.
    return currentMovie && Favourites::contains(favo, *currentMovie);
}

void HomeDetailViewController::loadBanner()
{
    auto banner = bannerView.lock();
    banner->adUnitID = BackendConfiguration::shared().value(QStringLiteral("detailBannerUnitId"));
    banner->rootViewController = sharedAs<UIViewController>();
    banner->loadRequest(AdRequest::request());
}

void HomeDetailViewController::favAc(const std::shared_ptr<UIResponder> &)
{
    // The star and the mark follow what was stored: a change the preferences could not keep
    // (a full disk, a folder that cannot be written) is shown as failed and the star stays.
    auto icon = favIcon.lock();
    if (isFavourite()) {
        Console::print("unfavorite");
        // remove takes the record itself; add below takes the shared pointer.
        if (Favourites::remove(favo, *currentMovie))
            icon->setImage(UIImage::imageNamed(QStringLiteral("starempty")));
        else
            ProgressHUD::showError(QString::fromUtf8(kFavouriteNotSaved));
    } else {
        Console::print("favorite");
        if (Favourites::add(favo, currentMovie)) {
            // Only adding shows a success mark; removing just empties the star.
            ProgressHUD::showSuccess();
            icon->setImage(UIImage::imageNamed(QStringLiteral("starfull")));
        } else {
            ProgressHUD::showError(QString::fromUtf8(kFavouriteNotSaved));
        }
    }
}
