/*
 * Holds the main screen as a function-local static and external screens in an owned list, posting
 * connect and disconnect notifications as externals come and go. Configuration setters ignore
 * non-positive input and ask the display to redraw. Pointers returned by screens() or
 * attachExternalScreen stay valid only until that screen is detached.
 */
#include "UIScreen.h"

#include "UIDisplay.h"

#include "platform/foundation/NotificationCenter.h"

#include <memory>

const char *const UIScreenDidConnectNotification = "UIScreenDidConnectNotification";
const char *const UIScreenDidDisconnectNotification = "UIScreenDidDisconnectNotification";

namespace {
// A function-local static, so the list is built on first use regardless of static initialization
// order.
std::vector<std::unique_ptr<UIScreen>> &externals()
{
    static std::vector<std::unique_ptr<UIScreen>> s;
    return s;
}
} // namespace

UIScreen &UIScreen::mainScreen()
{
    static UIScreen screen({375, 667}, 2);
    return screen;
}

std::vector<UIScreen *> UIScreen::screens()
{
    std::vector<UIScreen *> all{&mainScreen()};
    for (auto &s : externals())
        all.push_back(s.get());
    return all;
}

CGRect UIScreen::nativeBounds() const
{
    // Pixel extent of the portrait size, ignoring rotation: 375x667 at scale 2 gives 750x1334.
    return {{0, 0}, {size_.width * scale_, size_.height * scale_}};
}

void UIScreen::configure(CGSize portraitSize, CGFloat scale)
{
    // Non-positive values keep the previous size or scale.
    if (portraitSize.width > 0 && portraitSize.height > 0)
        size_ = portraitSize;
    if (scale > 0)
        scale_ = scale;
    UIDisplay::setNeedsRedraw();
}

void UIScreen::setLandscape(bool landscape)
{
    landscape_ = landscape;
    UIDisplay::setNeedsRedraw();
}

void UIScreen::reset()
{
    // Unlike configure and setLandscape, this requests no redraw.
    size_ = {375, 667};
    scale_ = 2;
    landscape_ = false;
}

UIScreen *UIScreen::attachExternalScreen(CGSize size)
{
    // External screens start at scale 1; the list keeps ownership and the caller gets a borrowed
    // pointer.
    externals().push_back(std::make_unique<UIScreen>(size, 1));
    UIScreen *screen = externals().back().get();
    NSNotificationCenter::defaultCenter().postNotificationName(UIScreenDidConnectNotification, screen);
    return screen;
}

void UIScreen::detachExternalScreen(UIScreen *screen)
{
    auto &all = externals();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->get() == screen) {
            // Observers still see the screen while they hear of its going.
            auto gone = std::move(*it);
            all.erase(it);
            NSNotificationCenter::defaultCenter().postNotificationName(UIScreenDidDisconnectNotification, gone.get());
            return;
        }
}

void UIScreen::detachExternalScreens()
{
    // Destroys every external screen without notifying anyone; pointers handed out earlier become
    // invalid.
    externals().clear();
}
