#pragma once

#include <memory>

class UIView;

// Tells the window how root controllers enter it and where to ask for orientations. Controllers
// install this when they are made (the window's hooks survive test resets that way).
void installControllerWindowHooks();
// A deep press (long press, right click) on the view peeks and commits through previewing.
void attachDeepPress(const std::shared_ptr<UIView> &sourceView);
