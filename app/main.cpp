/*
 * Tunes the allocator and prepares the desktop before registering classes and running the app with
 * AppDelegate.
 */
#include "app/AppDelegate.h"
#include "app/DesktopEnvironment.h"
#include "platform/ui/app/UIApplication.h"

int main(int argc, char **argv)
{
    keepFreedMemoryForReuse();
    prepareDesktopEnvironment();
    registerAppClasses();
    UIApplicationMain(argc, argv, nullptr, "AppDelegate");
    return 0;
}
