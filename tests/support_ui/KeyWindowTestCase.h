#pragma once

#include "AppTestCase.h"

#include <memory>

class UITabBarController;
class UIViewController;
class UIWindow;

// A test that shows screens in the key window. The platform's windows, application and screen
// start clean (the UI layer's reset hooks run in AppTestCase); the window goes before they are
// reset again at the end.
class KeyWindowTestCase : public AppTestCase {
protected:
    void TearDown() override;

    // Makes root the window's root controller (a window of the screen's size is made on first
    // use), the window key and visible, and lets `seconds` of virtual time pass: appearance
    // ends a turn later.
    void showRoot(const std::shared_ptr<UIViewController> &root, double seconds = 0);
    // A layout pass and the end of the turn, as the run loop gives them between frames.
    void settle();
    // The app's tab bar (scene "tabs" of the "Main" storyboard) as the key window's root, the tab
    // at `index` selected before the first layout, then a settle. Null (a failure recorded) when
    // the scene is missing.
    std::shared_ptr<UITabBarController> showAppTabs(long index = 0);

    std::shared_ptr<UIWindow> window;
};
