/*
 * Runs the home screen's grid and what starts from it. The grid's one section shows `movieArray`
 * in order, so after the featured titles are merged in they fill the first rows. Item sizes and
 * the rows that animate, page or post interstitials are decided by `HomeFeedRules`;
 * `willDisplayCell` calls `loadMore` when the paging row shows. A tap (segue "movie") or a peek
 * hands the chosen `movieArray` entry to a `HomeDetailViewController`. The file also sets the
 * layout and title image, asks for a store review, loads the ad banner and sets the status bar
 * style.
 */
#include "browse/HomeFeedRules.h"
#include "browse/HomeViewController.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/AppUtility.h"
#include "components/ads/MobileAds.h"
#include "components/backend/BackendConfiguration.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/app/UIDevice.h"
#include "platform/ui/controllers/UIAlertView.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "views/CellAnimator.h"
#include "views/MovieCell.h"
#include "watch/DownloadsViewController.h"
#include "watch/HomeDetailViewController.h"

namespace {
// Length of the scale animation played on rows that `HomeFeedRules::animatesEntry` picks.
constexpr double kEntryAnimationSeconds = 0.4;
// The segue posts its "Interstitials" notification this long after the segue is prepared, not at
// once.
constexpr double kInterstitialDelaySeconds = 1.0;
} // namespace

void HomeViewController::installGridLayout()
{
    auto layout = UICollectionViewFlowLayout::make();
    layout->sectionInset = {1, 1, 1, 1};
    layout->scrollDirection = UICollectionViewScrollDirection::vertical;
    layout->minimumInteritemSpacing = 3;
    layout->minimumLineSpacing = 3;
    // The grid outlet is weak: if the view is already gone, the layout is built and dropped
    // without being installed.
    if (auto grid = homeCollectionView.lock())
        grid->setCollectionViewLayout(layout);
}

void HomeViewController::installTitleImage()
{
    auto titleImage = std::make_shared<UIImageView>(CGRectMake(0, 0, 100, 100));
    titleImage->setContentMode(UIViewContentMode::scaleAspectFit);
    titleImage->setImage(UIImage::imageNamed(QStringLiteral("icon")));
    navigationItem()->setTitleView(titleImage);
}

long HomeViewController::numberOfItemsInSection(UICollectionView &, long)
{
    // The count is read afresh at each reload, so it takes in every featured title and page
    // already in `movieArray`.
    return long(movieArray.size());
}

std::shared_ptr<UICollectionViewCell>
HomeViewController::cellForItemAtIndexPath(UICollectionView &grid, const NSIndexPath &indexPath)
{
    // A cell that is not a `MovieCell`, or an index past the list's end, is returned unfilled and
    // keeps whatever it showed before it was reused.
    auto cell = grid.dequeueReusableCellWithReuseIdentifier(QStringLiteral("home"), indexPath);
    if (auto movieCell = std::dynamic_pointer_cast<MovieCell>(cell);
        movieCell && indexPath.item < long(movieArray.size()))
        movieCell->fill(*movieArray[size_t(indexPath.item)], MovieCell::Tag::show);
    return cell;
}

std::optional<CGSize> HomeViewController::sizeForItemAtIndexPath(UICollectionView &grid,
                                                                 UICollectionViewFlowLayout &,
                                                                 const NSIndexPath &indexPath)
{
    // Passes the row, the number of featured titles and both the screen and grid sizes to
    // `HomeFeedRules::itemSize`, which picks the size.
    return HomeFeedRules::itemSize(indexPath.item, long(bannerMoviesArray.size()),
                                   UIScreen::mainScreen().bounds().size, grid.bounds().size);
}

void HomeViewController::willDisplayCell(UICollectionView &,
                                         const std::shared_ptr<UICollectionViewCell> &cell,
                                         const NSIndexPath &indexPath)
{
    // The three checks are independent, so one displayed row can animate, page and post a
    // notification at once.
    const long row = indexPath.item;
    if (HomeFeedRules::animatesEntry(row))
        CellAnimator::animate(cell, CellAnimator::scaleTransform(), kEntryAnimationSeconds);
    // `loadMore` returns early when there is no cursor yet or a request for the same cursor is
    // still pending, so showing the trigger row again sends no duplicate request.
    if (HomeFeedRules::isPagingTrigger(row, long(movieArray.size()))) {
        loadMore();
        Console::print(QString::number(row));
        Console::print("req more");
    }
    if (HomeFeedRules::isInterstitialTrigger(row))
        nc->postNotificationName("Interstitials", this);
}

void HomeViewController::prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &)
{
    // Other segues get no movie, no download-manager call and no interstitial.
    if (segue.identifier() != QStringLiteral("movie"))
        return;
    // The app's one download manager is made by the downloads screen on first use; opening a
    // title makes sure it exists before the detail screen may start a download.
    if (auto tabs = tabBarController(); tabs && tabs->viewControllers().size() > 3) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[3]);
            nav && !nav->viewControllers().empty()) {
            if (auto downloads =
                    std::dynamic_pointer_cast<DownloadsViewController>(nav->viewControllers().front()))
                (void)downloads->downloadManager();
        }
    }
    // If the grid is gone or nothing is selected, `currentMovie` on the detail screen is left as
    // it was.
    auto grid = homeCollectionView.lock();
    const auto selected = grid ? grid->indexPathsForSelectedItems() : std::vector<NSIndexPath>{};
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(segue.destinationViewController());
    if (detail && !selected.empty() && selected.front().item < long(movieArray.size()))
        detail->currentMovie = movieArray[size_t(selected.front().item)];
    // The timer block holds the centre and this screen as plain pointers, so it does not keep the
    // screen alive.
    NSNotificationCenter *centre = nc;
    const void *sender = this;
    // `false` makes the timer fire once, one second after the segue is prepared.
    NSTimer::scheduledTimerWithTimeInterval(kInterstitialDelaySeconds, false, [centre, sender](NSTimer &) {
        centre->postNotificationName("Interstitials", sender);
    });
    Console::print("moved to next view");
}

void HomeViewController::registerForPeekIfAvailable()
{
    auto grid = homeCollectionView.lock();
    // Peek is registered only while the grid exists and the device reports force touch.
    if (grid && traitCollection().forceTouchCapability == UIForceTouchCapability::available)
        registerForPreviewingWithDelegate(sharedAs<HomeViewController>(), grid);
}

std::shared_ptr<UIViewController>
HomeViewController::previewingContextViewControllerForLocation(UIViewControllerPreviewing &,
                                                               CGPoint location)
{
    auto grid = homeCollectionView.lock();
    if (!grid)
        return nullptr;
    const auto indexPath = grid->indexPathForItemAtPoint(location);
    // No preview when the point hits no item, hits an index past the list, or there is no
    // storyboard.
    if (!indexPath || indexPath->item >= long(movieArray.size()) || !storyboard())
        return nullptr;
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(
        storyboard()->instantiateViewControllerWithIdentifier(QStringLiteral("detail")));
    if (!detail)
        return nullptr;
    detail->currentMovie = movieArray[size_t(indexPath->item)];
    // The preview height is three quarters of the main screen's height; for example, a 640-point
    // screen gives 480.
    detail->setPreferredContentSize({0, 0.75 * UIScreen::mainScreen().bounds().size.height});
    return detail;
}

void HomeViewController::previewingContextCommitViewController(UIViewControllerPreviewing &,
                                                               std::shared_ptr<UIViewController> vc)
{
    // Commit shows the very detail screen built for the peek.
    showViewController(vc, nullptr);
}

void HomeViewController::requestReviewIfDue()
{
    // The review prompt needs two things: `HomeFeedRules` must accept `runCount`, and the system
    // version must compare at least equal to the one named.
    if (HomeFeedRules::asksForReview(runCount)
        && UIDeviceCompareVersions(UIDevice::currentDevice().systemVersion(), QStringLiteral("10.3")) >= 0)
        SKStoreReviewController::requestReview();
}

void HomeViewController::loadBanner()
{
    auto banner = bannerView.lock();
    if (!banner)
        return;
    banner->adUnitID = BackendConfiguration::shared().value("homeBannerUnitId");
    // The banner receives this screen as a shared pointer to present from.
    banner->rootViewController = sharedAs<HomeViewController>();
    banner->loadRequest(AdRequest::request());
}

UIStatusBarStyle HomeViewController::preferredStatusBarStyle() const
{
    return UIStatusBarStyleLightContent;
}
