#pragma once

#include "AppTestCase.h"

#include <memory>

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

    std::shared_ptr<UIWindow> window;
};
