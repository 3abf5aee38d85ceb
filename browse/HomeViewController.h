#pragma once

#include "HelperMethods/PortraitOnly.h"
#include "components/casting/CastingClient.h"
#include "components/database/Database.h"
#include "components/hud/ScreenHUD.h"
#include "model/MovieModel.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/lists/UICollectionView.h"
#include "platform/foundation/RetryBackoff.h"

#include <QString>

#include <memory>
#include <optional>

class AdBannerView;
class NSNotificationCenter;
class NSTimer;
class UIBarButtonItem;

// The home feed: the catalogue's featured titles, then the newest "Home" titles, in a two-column
// grid that pages back through older titles as the user scrolls. The storyboard's "home" scene
// makes it and connects its outlets; it lives as long as the tab bar.
//
// Loading and paging live in HomeViewController.cpp, the grid (cells, sizes, display triggers,
// opening a title, peek, banner, orientation, status bar) in HomeViewController+Grid.cpp, the
// cast button and device discovery in HomeViewController+Cast.cpp.
class HomeViewController : public PortraitOnly<UIViewController>,
                           public UICollectionViewDataSource,
                           public UICollectionViewDelegateFlowLayout,
                           public UIViewControllerPreviewingDelegate,
                           public CastDevicePickerDelegate,
                           public CastConnectableDeviceDelegate {
public:
    HomeViewController();
    ~HomeViewController() override;

    std::weak_ptr<AdBannerView> bannerView;
    std::optional<DatabaseReference> ref;
    MovieList movieArray;
    MovieList bannerMoviesArray;
    NSNotificationCenter *nc;
    QString keyy;
    std::weak_ptr<UIBarButtonItem> castButton;
    std::weak_ptr<UICollectionView> homeCollectionView;

    // Loading and paging.
    void viewDidLoad() override;
    void getHome();
    void getBanner();
    // The next, older page; asked for by the grid's paging trigger.
    void loadMore();
    void parseHomePage(const DataSnapshot &snapshot);
    void parseNextPage(const DataSnapshot &snapshot);
    void parseBanner(const DataSnapshot &snapshot);

    // Grid data source and layout.
    long numberOfItemsInSection(UICollectionView &, long section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &,
                                                                 const NSIndexPath &) override;
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView &, UICollectionViewFlowLayout &,
                                                 const NSIndexPath &) override;
    void willDisplayCell(UICollectionView &, const std::shared_ptr<UICollectionViewCell> &,
                         const NSIndexPath &) override;

    // Opening a title: tap (segue "movie"), peek and commit.
    void prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &sender) override;
    std::shared_ptr<UIViewController>
    previewingContextViewControllerForLocation(UIViewControllerPreviewing &context,
                                               CGPoint location) override;
    void previewingContextCommitViewController(UIViewControllerPreviewing &context,
                                               std::shared_ptr<UIViewController> vc) override;

    UIStatusBarStyle preferredStatusBarStyle() const override;

    void loadBanner();

    // Whether "Loading...." is up (the first page has not come yet).
    bool isShowingLoadingHUD() const { return loadingHUD_.isVisible(); }

    // The cast button's action and the discovery the screen starts at load.
    void showCast(const std::shared_ptr<UIResponder> &sender);
    // The picked device becomes `selectedDevice` and connects with this screen as its delegate.
    void devicePickerDidSelectDevice(CastDevicePicker &, const std::shared_ptr<CastConnectableDevice> &device) override;
    void connectableDeviceReady(CastConnectableDevice &) override;
    void connectableDeviceConnectionSuccess(CastConnectableDevice &, const QString &service) override;
    // Shows the app's splash image on `selectedDevice`.
    void castSplashImage();

private:
    void registerForPeekIfAvailable();
    void requestReviewIfDue();
    void startCastDiscovery();
    void installGridLayout();
    void installTitleImage();
    void applyCastButtonState();
    // A late "Banner" reply: the featured titles still go in front of a list already shown.
    void mergeLateFeatured();

    // A failed first page or "Banner" is asked for again after a growing wait, until it comes.
    void askAgainLater(const QString &what, const NSError &error, RetryBackoff &backoff,
                       std::shared_ptr<NSTimer> &timer, void (HomeViewController::*read)());

    // "Loading....", drawn in this screen's view only, from the load to the first page.
    ScreenHUD loadingHUD_;
    RetryBackoff homeBackoff_;
    RetryBackoff bannerBackoff_;
    std::shared_ptr<NSTimer> homeRetry_;
    std::shared_ptr<NSTimer> bannerRetry_;
    // Set once the first page has been shown: a "Banner" reply handled after it is merged.
    bool firstPageShown_ = false;
    // The cursor of the further page on its way, if any: a second trigger for the same cursor
    // while it is pending sends nothing (the reply would append the same titles twice).
    std::optional<QString> pendingCursor_;
    double pendingSince_ = 0;
};
