#include "watch/WatchClasses.h"

#include "platform/ui/storyboard/NSClassRegistry.h"
#include "watch/HomeDetailViewController.h"

MIRVO_REGISTER_CLASS(HomeDetailViewController, UIViewController) {}

void registerWatchClasses()
{
    MIRVO_USE_CLASS(HomeDetailViewController);
}
