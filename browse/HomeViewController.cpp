#include "browse/HomeViewController.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/HelperMethods.h"
#include "browse/PrefixQuery.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UIBarButtonItem.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {
// The first page and every further page ask for the last 20 records up to their end.
constexpr int kPageSize = 20;
// A further page that has neither answered nor failed after this long no longer holds back a new
// request for the same cursor (a failure frees it at once; this covers a read the database
// dropped, as when it is closed).
constexpr double kPendingPageExpirySeconds = 15.0;

// The values of "Banner"/"movies": a dictionary of records, or a list when the service turned an
// index-keyed dictionary into one.
std::vector<QJsonValue> featuredRecords(const QJsonValue &movies)
{
    std::vector<QJsonValue> records;
    if (movies.isObject()) {
        const QJsonObject object = movies.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            records.push_back(it.value());
    } else if (movies.isArray()) {
        for (const QJsonValue &value : movies.toArray())
            records.push_back(value);
    }
    return records;
}

QString optionalDescription(const std::optional<QString> &text)
{
    return text ? QStringLiteral("Optional(\"%1\")").arg(*text) : QStringLiteral("nil");
}
} // namespace

HomeViewController::HomeViewController() : nc(&NSNotificationCenter::defaultCenter()) {}

HomeViewController::~HomeViewController()
{
    for (auto *timer : {&homeRetry_, &bannerRetry_})
        if (*timer)
            (*timer)->invalidate();
}

void HomeViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    Console::print(optionalDescription(getWiFiAddress()));
    registerForPeekIfAvailable();
    requestReviewIfDue();
    startCastDiscovery();
    if (NSUserDefaults::standardUserDefaults().stringForKey("ads") == QStringLiteral("on"))
        loadBanner();
    loadingHUD_.showText(view(), QStringLiteral("Loading...."));
    ref = Database::database()->reference();
    installGridLayout();
    installTitleImage();
    getHome();
    getBanner();
}

void HomeViewController::getHome()
{
    std::weak_ptr<HomeViewController> weak = sharedAs<HomeViewController>();
    ref->child(QStringLiteral("Home"))
        .queryLimitedToLast(kPageSize)
        .observeSingleEventOfType(DataEventType::value, [weak](const DataSnapshot &snapshot) {
            if (auto self = weak.lock())
                self->parseHomePage(snapshot);
        }, [weak](const NSError &error) {
            if (auto self = weak.lock())
                self->askAgainLater(QStringLiteral("the first page"), error, self->homeBackoff_,
                                    self->homeRetry_, &HomeViewController::getHome);
        });
}

void HomeViewController::getBanner()
{
    std::weak_ptr<HomeViewController> weak = sharedAs<HomeViewController>();
    ref->child(QStringLiteral("Banner"))
        .observeSingleEventOfType(DataEventType::value, [weak](const DataSnapshot &snapshot) {
            if (auto self = weak.lock())
                self->parseBanner(snapshot);
        }, [weak](const NSError &error) {
            if (auto self = weak.lock())
                self->askAgainLater(QStringLiteral("\"Banner\""), error, self->bannerBackoff_,
                                    self->bannerRetry_, &HomeViewController::getBanner);
        });
}

void HomeViewController::askAgainLater(const QString &what, const NSError &error, RetryBackoff &backoff,
                                       std::shared_ptr<NSTimer> &timer, void (HomeViewController::*read)())
{
    const double wait = backoff.next();
    Console::print(QStringLiteral("Home feed: %1 could not be read (%2); asking again in %3 s")
                       .arg(what, error.localizedDescription())
                       .arg(wait));
    std::weak_ptr<HomeViewController> weak = sharedAs<HomeViewController>();
    if (timer)
        timer->invalidate();
    timer = NSTimer::timerWithTimeInterval(wait, false, [weak, read](NSTimer &) {
        if (auto self = weak.lock())
            ((*self).*read)();
    });
    NSRunLoop::mainRunLoop().addTimer(timer, NSRunLoopCommonModes);
}

void HomeViewController::loadMore()
{
    // No cursor yet (the first page has not come, or held no record): nothing to page from.
    if (keyy.isEmpty() || !ref)
        return;
    const double now = NSRunLoop::mainRunLoop().now();
    if (pendingCursor_ == keyy && now - pendingSince_ < kPendingPageExpirySeconds)
        return;
    pendingCursor_ = keyy;
    pendingSince_ = now;
    Console::print("requested more");
    std::weak_ptr<HomeViewController> weak = sharedAs<HomeViewController>();
    const QString cursor = keyy;
    ref->child(QStringLiteral("Home"))
        .queryOrderedByKey()
        .queryEndingAtValue(cursor)
        .queryLimitedToLast(kPageSize)
        .observeSingleEventOfType(DataEventType::value, [weak, cursor](const DataSnapshot &snapshot) {
            auto self = weak.lock();
            if (!self)
                return;
            if (self->pendingCursor_ == cursor)
                self->pendingCursor_.reset();
            // A reply for a cursor the list has already moved past (an expired request answering
            // late) holds titles the list already has.
            if (cursor != self->keyy)
                return;
            self->parseNextPage(snapshot);
        }, [weak, cursor](const NSError &error) {
            auto self = weak.lock();
            if (!self)
                return;
            // The next display of the trigger row asks again at once.
            if (self->pendingCursor_ == cursor)
                self->pendingCursor_.reset();
            Console::print(QStringLiteral("Home feed: a further page could not be read (%1)")
                               .arg(error.localizedDescription()));
        });
}

void HomeViewController::parseHomePage(const DataSnapshot &snapshot)
{
    MovieList page = moviesOfSnapshot(snapshot);
    const auto children = snapshot.children();
    if (!children.empty())
        keyy = children.front().key();
    std::reverse(page.begin(), page.end());
    movieArray.insert(movieArray.end(), page.begin(), page.end());
    movieArray.insert(movieArray.begin(), bannerMoviesArray.begin(), bannerMoviesArray.end());
    firstPageShown_ = true;
    if (auto grid = homeCollectionView.lock())
        grid->reloadData();
    loadingHUD_.hide();
}

void HomeViewController::parseNextPage(const DataSnapshot &snapshot)
{
    const auto children = snapshot.children();
    if (children.empty())
        return;
    const QString cursor = keyy;
    const size_t before = movieArray.size();
    for (auto &movie : moviesOfSnapshot(snapshot)) {
        // The end bound includes the cursor: its record is already the list's last "Home" title.
        // Matching by key (rather than dropping the page's last title) loses nothing when the
        // cursor's record was removed meanwhile or could not be read.
        if (movie->key == cursor)
            continue;
        movieArray.push_back(std::move(movie));
    }
    keyy = children.front().key();
    // At the oldest record a page brings nothing new. Reloading anyway would display the trigger
    // row again at once and ask for the same page over and over while it stays on screen.
    if (movieArray.size() == before)
        return;
    if (auto grid = homeCollectionView.lock())
        grid->reloadData();
}

void HomeViewController::parseBanner(const DataSnapshot &snapshot)
{
    // A node that is not a dictionary counts as an empty one: switches off, nothing featured.
    const QJsonObject banner = snapshot.value().toObject();
    const QJsonValue apk = banner.value(QStringLiteral("apk"));
    apkEnabled = apk.isBool() && apk.toBool();
    const QJsonValue mkc = banner.value(QStringLiteral("mkc"));
    if (mkc.isString())
        mkcValue = mkc.toString();
    for (const QJsonValue &record : featuredRecords(banner.value(QStringLiteral("movies"))))
        if (auto movie = MovieModel::fromRecord(record, QString()))
            bannerMoviesArray.push_back(std::move(movie));
    shuffle(bannerMoviesArray);
    applyCastButtonState();
    if (firstPageShown_)
        mergeLateFeatured();
}

void HomeViewController::mergeLateFeatured()
{
    if (bannerMoviesArray.empty())
        return;
    movieArray.insert(movieArray.begin(), bannerMoviesArray.begin(), bannerMoviesArray.end());
    if (auto grid = homeCollectionView.lock())
        grid->reloadData();
}

void HomeViewController::applyCastButtonState()
{
    auto button = castButton.lock();
    if (!button)
        return;
    // An enabled button keeps the storyboard's tint; a disabled one is not seen at all.
    button->setEnabled(apkEnabled);
    if (!apkEnabled)
        button->setTintColor(UIColor::clearColor());
}
