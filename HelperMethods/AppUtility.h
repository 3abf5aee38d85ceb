#pragma once

#include "platform/ui/app/UIInterfaceTypes.h"

#include <functional>

// What the screens reach of the application delegate, without knowing its class (it lives in the
// app layer above them). The app's delegate implements both.
class OrientationLockHolder {
public:
    virtual ~OrientationLockHolder() = default;
    virtual void storeOrientationLock(UIInterfaceOrientationMask mask) = 0;
};

class BackgroundSessionCompletionHolder {
public:
    virtual ~BackgroundSessionCompletionHolder() = default;
    // Empty until the platform hands one over.
    virtual std::function<void()> backgroundSessionCompletion() const = 0;
};

struct AppUtility {
    // Stores the mask in the application delegate's orientation lock when the delegate keeps one;
    // otherwise does nothing. The interface turns the next time the platform asks the delegate.
    static void lockOrientation(UIInterfaceOrientationMask orientation);
    // The delegate's background-session completion (empty when there is none).
    static std::function<void()> backgroundSessionCompletionHandler();
};
