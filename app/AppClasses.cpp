#include "app/AppDelegate.h"
#include "browse/BrowseClasses.h"

#include "components/tabbar/AnimatedTabBarController.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "views/ViewClasses.h"
#include "watch/DownloadsViewController.h"
#include "watch/WatchClasses.h"

// The storyboard makes controllers by class name; every layer registers its own, and the app
// layer, which sees them all, calls each registration once.
void registerAppClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    registerComponentClasses();
    registerViewClasses();
    registerWatchClasses();
    registerDownloadsClasses();
    registerBrowseClasses();
    NSClassBuilder<AppDelegate>("AppDelegate", "UIResponder");
    MIRVO_USE_CLASS(IntroViewController);
}
