/*
 * Records that the app launched, counts activations and keeps the main run loop's time of the
 * last; resetForTesting replaces the shared instance with a fresh one.
 */
#include "components/social/SocialLaunchHook.h"

#include "platform/foundation/RunLoop.h"

SocialLaunchHook &SocialLaunchHook::shared()
{
    static SocialLaunchHook hook;
    return hook;
}

void SocialLaunchHook::resetForTesting()
{
    shared() = SocialLaunchHook();
}

bool SocialLaunchHook::applicationDidFinishLaunching(const QVariantMap &)
{
    launched_ = true;
    return true;
}

void SocialLaunchHook::activateApp()
{
    ++activations_;
    lastActivation_ = NSRunLoop::mainRunLoop().now();
}
