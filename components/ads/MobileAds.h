#pragma once

#include "components/ads/AdCreativeLoader.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/core/UIView.h"

#include <QString>

#include <functional>
#include <memory>

class UIImageView;

// The mobile-ads client: configured once with the app's ad application id; banners and
// interstitials load their ad from the configured ad server by unit id.
class MobileAds final {
public:
    static MobileAds &sharedInstance();
    void configureWithApplicationID(const QString &applicationID) { applicationID_ = applicationID; }
    bool isConfigured() const { return !applicationID_.isEmpty(); }
    const QString &applicationID() const { return applicationID_; }
    static void resetForTesting();

private:
    MobileAds() = default;
    QString applicationID_;
};

// A fresh ad request (nothing to set in this client).
struct AdRequest {
    static AdRequest request() { return {}; }
};

// A full-screen ad. Ready once its ad has loaded; presenting one that is not ready does nothing
// visible. An interstitial shows once.
class AdInterstitial final : public std::enable_shared_from_this<AdInterstitial> {
public:
    explicit AdInterstitial(QString adUnitID = QString()) : adUnitID_(std::move(adUnitID)) {}

    const QString &adUnitID() const { return adUnitID_; }
    void loadRequest(const AdRequest &request);
    bool isReady() const { return creative_.has_value() && !hasBeenUsed_; }
    bool hasBeenUsed() const { return hasBeenUsed_; }
    bool isLoading() const { return loading_; }
    // The last load's failure, if it failed.
    const std::optional<NSError> &loadError() const { return loadError_; }
    void presentFromRootViewController(const std::shared_ptr<UIViewController> &root);

private:
    QString adUnitID_;
    std::optional<AdCreative> creative_;
    std::optional<NSError> loadError_;
    bool loading_ = false;
    bool hasBeenUsed_ = false;
};

// A banner: empty until its ad loads, then shows the ad's image.
class AdBannerView final : public UIView {
public:
    explicit AdBannerView(const CGRect &frame = CGRectZero);

    QString adUnitID;
    std::weak_ptr<UIViewController> rootViewController;
    std::function<void(AdBannerView &)> adViewDidReceiveAd;
    std::function<void(AdBannerView &, const NSError &)> didFailToReceiveAdWithError;

    void loadRequest(const AdRequest &request);
    bool hasAd() const { return hasAd_; }

private:
    std::shared_ptr<UIImageView> imageView_;
    bool hasAd_ = false;
    unsigned generation_ = 0;
};
