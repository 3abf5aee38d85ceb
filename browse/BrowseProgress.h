#pragma once

// The catalogue screens' progress HUD (shown without text while a read runs, hidden, or ended
// with a success mark). Until the HUD component is part of the build this only keeps the state.
#if __has_include("components/hud/HUD.h")
#include "components/hud/HUD.h"
namespace BrowseProgress {
inline void show() { ProgressHUD::show(); }
inline void hide() { ProgressHUD::hide(); }
inline void showSuccess() { ProgressHUD::showSuccess(); }
inline bool isVisible() { return ProgressHUD::isVisible(); }
} // namespace BrowseProgress
#else
namespace BrowseProgress {
inline bool &visibleFlag()
{
    static bool visible = false;
    return visible;
}
inline void show() { visibleFlag() = true; }
inline void hide() { visibleFlag() = false; }
inline void showSuccess() { visibleFlag() = false; }
inline bool isVisible() { return visibleFlag(); }
} // namespace BrowseProgress
#endif
