#pragma once

#include "platform/ui/core/UIWindow.h"

// Values shared by the application object, windows and view controllers. Raw values are the
// platform's own: stored masks and logged numbers keep their meaning.

enum UIStatusBarStyle : long {
    UIStatusBarStyleDefault = 0,      // dark text
    UIStatusBarStyleLightContent = 1, // light text, for dark backgrounds
};

enum UIInterfaceOrientation : long {
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

// The orientation masks (UIInterfaceOrientationMask) come with the window.
// Whether an orientation is one the mask allows.
inline bool UIInterfaceOrientationMaskAllows(unsigned mask,
                                             UIInterfaceOrientation orientation)
{
    return orientation != UIInterfaceOrientationUnknown && (mask & (1ul << orientation)) != 0;
}

enum UIApplicationState : long {
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};
