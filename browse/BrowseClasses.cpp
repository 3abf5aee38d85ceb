#include "browse/BrowseClasses.h"

#include "browse/HomeViewController.h"
#include "components/ads/MobileAds.h"
#include "platform/ui/controllers/UIBarButtonItem.h"
#include "platform/ui/storyboard/NSClassRegistry.h"

MIRVO_REGISTER_CLASS(HomeViewController, UIViewController)
{
    cls.outlet("bannerView", &HomeViewController::bannerView);
    cls.outlet("castButton", &HomeViewController::castButton);
    cls.outlet("homeCollectionView", &HomeViewController::homeCollectionView);
    cls.action("showCast:", &HomeViewController::showCast);
}

// Each catalogue screen registers itself with MIRVO_REGISTER_CLASS; this is the one place that
// names them all, so the linker keeps them.
void registerBrowseClasses()
{
    MIRVO_USE_CLASS(HomeViewController);
    MIRVO_USE_CLASS(categCell);
    MIRVO_USE_CLASS(CategViewController);
    MIRVO_USE_CLASS(ResultViewController);
    MIRVO_USE_CLASS(CategDetailViewController);
    MIRVO_USE_CLASS(SearchViewController);
    MIRVO_USE_CLASS(MoreViewController);
}
