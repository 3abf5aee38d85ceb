/*
 * Registers the watch screens' classes with the storyboard's class registry. Each
 * MIRVO_REGISTER_CLASS block names a superclass and maps storyboard outlet and action names to
 * members. registerWatchClasses then lists the classes it covers and registers the banner view
 * directly.
 */
#include "watch/WatchClasses.h"

#include "components/ads/MobileAds.h"
#include "components/spinner/SpinnerButton.h"
#include "components/rating/StarRatingView.h"
#include "components/trailer/TrailerView.h"
#include "platform/ui/controllers/UIBarButtonItem.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/NSLayoutConstraint.h"
#include "platform/ui/lists/UIScrollView.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "watch/HomeDetailViewController.h"

MIRVO_REGISTER_CLASS(HomeDetailViewController, UIViewController)
{
    cls.outlet("bannerView", &HomeDetailViewController::bannerView);
    cls.outlet("shadowView", &HomeDetailViewController::shadowView);
    cls.outlet("ytPlayer", &HomeDetailViewController::ytPlayer);
    cls.outlet("favIcon", &HomeDetailViewController::favIcon);
    cls.outlet("transBt", &HomeDetailViewController::transBt);
    cls.outlet("transBk", &HomeDetailViewController::transBk);
    cls.outlet("moveType", &HomeDetailViewController::moveType);
    cls.outlet("movieYear", &HomeDetailViewController::movieYear);
    cls.outlet("movieRate", &HomeDetailViewController::movieRate);
    cls.outlet("storyHeightConstraint", &HomeDetailViewController::storyHeightConstraint);
    cls.outlet("bgImageView", &HomeDetailViewController::bgImageView);
    cls.outlet("myScrollView", &HomeDetailViewController::myScrollView);
    cls.outlet("movieRating", &HomeDetailViewController::movieRating);
    cls.outlet("moviePoster", &HomeDetailViewController::moviePoster);
    cls.outlet("movieTitle", &HomeDetailViewController::movieTitle);
    cls.outlet("movieDesc", &HomeDetailViewController::movieDesc);
    // Action names end in a colon, the form the storyboard connects them under; each one maps to a
    // member function.
    cls.action("favAc:", &HomeDetailViewController::favAc);
    cls.action("transAk:", &HomeDetailViewController::transAk);
    cls.action("transAc:", &HomeDetailViewController::transAc);
}

// Registered with no outlets or actions: the storyboard only needs these classes by name and
// superclass.
MIRVO_REGISTER_CLASS(SpinnerButton, UIButton) {}

MIRVO_REGISTER_CLASS(TrailerView, UIControl) {}

void registerWatchClasses()
{
    MIRVO_USE_CLASS(HomeDetailViewController);
    MIRVO_USE_CLASS(SpinnerButton);
    MIRVO_USE_CLASS(TrailerView);
    // The banner view lives in the components layer, which registers no classes of its own.
    NSClassBuilder<AdBannerView>("AdBannerView", "UIView");
    // The live-TV screen and its cell, whose outlet registrations are in MyTvViewController.cpp.
    MIRVO_USE_CLASS(MyTvViewController);
    MIRVO_USE_CLASS(channelCell);
}
