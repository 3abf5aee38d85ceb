#pragma once

#include "Geometry.h"

#include <memory>
#include <vector>

// Posted on the main thread with the screen as object when an external screen is attached or
// detached (a desktop display plugged in, or a test's).
extern const char *const UIScreenDidConnectNotification;
extern const char *const UIScreenDidDisconnectNotification;

// The phone's screen: 375 x 667 points at scale 2 unless configured. Rotating swaps the bounds.
class UIScreen final {
public:
    static UIScreen &mainScreen();
    // Extra screens (a mirroring target); empty unless the casting layer attaches one.
    static std::vector<UIScreen *> screens();

    CGRect bounds() const { return {{0, 0}, landscape_ ? CGSize{size_.height, size_.width} : size_}; }
    CGFloat scale() const { return scale_; }
    CGRect nativeBounds() const;
    bool isLandscape() const { return landscape_; }

    // Configuration (app start-up, tests).
    void configure(CGSize portraitSize, CGFloat scale);
    void setLandscape(bool landscape);
    void reset(); // back to 375 x 667 at 2, portrait

    static UIScreen *attachExternalScreen(CGSize size);
    static void detachExternalScreen(UIScreen *screen);
    // Tests: all at once, telling no one.
    static void detachExternalScreens();

    UIScreen(CGSize size, CGFloat scale) : size_(size), scale_(scale) {}

private:
    CGSize size_{375, 667};
    CGFloat scale_ = 2;
    bool landscape_ = false;
};
