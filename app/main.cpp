#include "app/AppDelegate.h"
#include "app/DesktopEnvironment.h"
#include "platform/ui/app/UIApplication.h"

#include <malloc.h>

int main(int argc, char **argv)
{
    // Frames, text and views' drawings are bitmaps of a few hundred kilobytes made and dropped
    // many times a second. By default the allocator hands such memory back to the system as soon
    // as it is free and maps large blocks afresh, so each new bitmap faulted its pages in again:
    // on a virtual machine that was most of a redrawn frame's cost. Keep freed memory for reuse.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
    prepareDesktopEnvironment();
    registerAppClasses();
    UIApplicationMain(argc, argv, nullptr, "AppDelegate");
    return 0;
}
