#include "UIScreen.h"

#include "UIDisplay.h"

#include <memory>

namespace {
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
    return {{0, 0}, {size_.width * scale_, size_.height * scale_}};
}

void UIScreen::configure(CGSize portraitSize, CGFloat scale)
{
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
    size_ = {375, 667};
    scale_ = 2;
    landscape_ = false;
}

void UIScreen::attachExternalScreen(CGSize size)
{
    externals().push_back(std::make_unique<UIScreen>(size, 1));
}

void UIScreen::detachExternalScreens()
{
    externals().clear();
}
