#pragma once

class QScreen;
class UIScreen;

// The desktop's displays as the platform's screen list: every display but the primary one (where
// the app's window lives) is an external screen, attached and detached as displays come and go.
namespace DesktopScreens {
// Starts following the desktop's displays (once; the app, not tests).
void follow();
// The desktop display behind an external screen; null for a screen that has none.
QScreen *displayFor(const UIScreen *screen);
} // namespace DesktopScreens
