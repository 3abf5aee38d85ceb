/*
 * Reaches the application delegate through the two holder interfaces with a dynamic cast, so a
 * delegate that implements neither interface is simply skipped.
 */
#include "HelperMethods/AppUtility.h"

#include "platform/ui/app/UIApplication.h"

void AppUtility::lockOrientation(UIInterfaceOrientationMask orientation)
{
    auto delegate = UIApplication::sharedApplication().delegate();
    if (auto holder = dynamic_cast<OrientationLockHolder *>(delegate.get()))
        holder->storeOrientationLock(orientation);
}

std::function<void()> AppUtility::backgroundSessionCompletionHandler()
{
    auto delegate = UIApplication::sharedApplication().delegate();
    if (auto holder = dynamic_cast<BackgroundSessionCompletionHolder *>(delegate.get()))
        return holder->backgroundSessionCompletion();
    // An empty function tells the caller there is no completion to run.
    return {};
}
