/*
 * A shared ads client whose application id gates every ad load, plus two ad kinds. An interstitial
 * loads one creative at a time and can be presented once, on its own full-screen controller. A
 * banner numbers its loads, so only the latest load's reply can set the image or call its
 * callbacks.
 */
#include "components/ads/MobileAds.h"

#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/core/UIColor.h"
#include "platform/ui/core/UIImage.h"

MobileAds &MobileAds::sharedInstance()
{
    static MobileAds ads;
    return ads;
}

void MobileAds::resetForTesting()
{
    // Clearing the id makes isConfigured() false, so later loads fail with code 0.
    sharedInstance().applicationID_.clear();
}

void AdInterstitial::loadRequest(const AdRequest &)
{
    // Calls are ignored while a load is running or after the ad has been shown.
    if (loading_ || hasBeenUsed_)
        return;
    loading_ = true;
    loadError_.reset();
    // The weak reference lets an interstitial released before the reply go without an update.
    std::weak_ptr<AdInterstitial> weak = weak_from_this();
    loadAdCreative(adUnitID_, [weak](const std::optional<AdCreative> &creative,
                                     const std::optional<NSError> &error) {
        auto self = weak.lock();
        if (!self)
            return;
        self->loading_ = false;
        // A failed load sets creative_ to empty, so a previously loaded creative is dropped and
        // isReady() turns false.
        self->creative_ = creative;
        self->loadError_ = error;
    });
}

namespace {
// The ad on its own full-screen controller, with a button to close it.
class AdInterstitialViewController final : public UIViewController {
public:
    explicit AdInterstitialViewController(UIImage::Ptr image) : image_(std::move(image)) {}

    void viewDidLoad() override
    {
        UIViewController::viewDidLoad();
        const auto &root = view();
        root->setBackgroundColor(UIColor::blackColor());
        auto imageView = UIImageView::make(image_);
        imageView->setFrame(root->bounds());
        imageView->setContentMode(UIViewContentMode::scaleAspectFit);
        root->addSubview(imageView);
        auto close = UIButton::buttonWithType(UIButtonType::close);
        // The close button is 44 by 44 points, at the top right edge and 20 points down.
        close->setFrame(CGRectMake(root->bounds().size.width - 44, 20, 44, 44));
        std::weak_ptr<UIViewController> weak =
            std::static_pointer_cast<UIViewController>(shared_from_this());
        // The handler holds the controller weakly, so the button does not keep its own controller
        // alive.
        close->addTarget(nullptr, [weak](UIControl &) {
            if (auto self = weak.lock())
                self->dismissViewControllerAnimated(true);
        }, UIControlEventTouchUpInside);
        root->addSubview(close);
    }

private:
    UIImage::Ptr image_;
};
} // namespace

void AdInterstitial::presentFromRootViewController(const std::shared_ptr<UIViewController> &root)
{
    if (!isReady() || !root)
        return;
    auto image = UIImage::imageWithData(creative_->imageData);
    // The ad counts as used before the image is checked, so an undecodable image still uses up the
    // interstitial and presents nothing.
    hasBeenUsed_ = true;
    if (!image)
        return;
    root->presentViewController(std::make_shared<AdInterstitialViewController>(image), true);
}

AdBannerView::AdBannerView(const CGRect &frame) : UIView(frame)
{
}

void AdBannerView::loadRequest(const AdRequest &)
{
    // Each request raises the generation, so replies to earlier requests are dropped.
    const unsigned generation = ++generation_;
    std::weak_ptr<AdBannerView> weak = std::static_pointer_cast<AdBannerView>(shared_from_this());
    loadAdCreative(adUnitID, [weak, generation](const std::optional<AdCreative> &creative,
                                                const std::optional<NSError> &error) {
        auto self = weak.lock();
        if (!self || generation != self->generation_)
            return;
        // A creative that arrives but whose image cannot be decoded has no error, so the failure
        // callback gets code 4.
        auto image = creative ? UIImage::imageWithData(creative->imageData) : nullptr;
        if (!image) {
            if (self->didFailToReceiveAdWithError)
                self->didFailToReceiveAdWithError(*self, error.value_or(NSError("MirvoAdsErrorDomain", 4,
                                                                                "The ad image could not be read.")));
            return;
        }
        // The image view is created on the first success and reused afterwards.
        if (!self->imageView_) {
            self->imageView_ = UIImageView::make();
            self->imageView_->setContentMode(UIViewContentMode::scaleAspectFit);
            self->addSubview(self->imageView_);
        }
        // The frame is taken from the current bounds on every load, following any resize since the
        // last one.
        self->imageView_->setFrame(self->bounds());
        self->imageView_->setImage(image);
        self->hasAd_ = true;
        if (self->adViewDidReceiveAd)
            self->adViewDidReceiveAd(*self);
    });
}
