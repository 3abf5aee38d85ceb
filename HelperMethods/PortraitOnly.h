#pragma once

#include "HelperMethods/AppUtility.h"

// A screen shown in portrait only: the interface is locked to portrait while the screen is on
// screen and free to turn again once it goes. Screens derive from PortraitOnly<UIViewController>;
// their own appearance hooks call PortraitOnly's.
template <class Base>
class PortraitOnly : public Base {
public:
    using Base::Base;

    void viewDidAppear(bool animated) override
    {
        Base::viewDidAppear(animated);
        AppUtility::lockOrientation(UIInterfaceOrientationMaskPortrait);
    }
    void viewWillDisappear(bool animated) override
    {
        Base::viewWillDisappear(animated);
        AppUtility::lockOrientation(UIInterfaceOrientationMaskAll);
    }
};
