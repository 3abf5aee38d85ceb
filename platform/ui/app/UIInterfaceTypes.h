#pragma once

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

using UIInterfaceOrientationMask = unsigned long;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskPortrait = 1ul << 1;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskPortraitUpsideDown = 1ul << 2;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskLandscapeRight = 1ul << 3;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskLandscapeLeft = 1ul << 4;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskLandscape =
    UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskAll =
    UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskPortraitUpsideDown |
    UIInterfaceOrientationMaskLandscape;
inline constexpr UIInterfaceOrientationMask UIInterfaceOrientationMaskAllButUpsideDown =
    UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape;

// Whether an orientation is one the mask allows.
inline bool UIInterfaceOrientationMaskAllows(UIInterfaceOrientationMask mask,
                                             UIInterfaceOrientation orientation)
{
    return orientation != UIInterfaceOrientationUnknown && (mask & (1ul << orientation)) != 0;
}

enum UIApplicationState : long {
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};
