/*
 * Mirrors the desktop's non-primary displays into the platform's external screen list. A single
 * static map ties each QScreen to the UIScreen made for it. follow() fills the map from the
 * current displays and then keeps it current through the application's screen-added and
 * screen-removed signals. displayFor() searches the map in the other direction, from screen to
 * display.
 */
#include "DesktopScreens.h"

#include "platform/ui/core/UIScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <map>

namespace {
std::map<QScreen *, UIScreen *> &attached()
{
    static std::map<QScreen *, UIScreen *> m;
    return m;
}

void attach(QScreen *display)
{
    // Null, the primary display and a display already attached are skipped, so a display gets at
    // most one external screen.
    if (!display || display == QGuiApplication::primaryScreen() || attached().count(display))
        return;
    const QSize size = display->geometry().size();
    // The screen is sized from the display's geometry at the moment of attaching; later resizes of
    // the display are not followed here.
    attached()[display] = UIScreen::attachExternalScreen(CGSize{CGFloat(size.width()), CGFloat(size.height())});
}

void detach(QScreen *display)
{
    auto it = attached().find(display);
    if (it == attached().end())
        return;
    UIScreen *screen = it->second;
    // The entry is erased before the screen is detached, so displayFor no longer finds the display
    // while its screen goes away.
    attached().erase(it);
    UIScreen::detachExternalScreen(screen);
}
} // namespace

namespace DesktopScreens {
void follow()
{
    static bool following = false;
    // Only the first call that finds a QGuiApplication starts following; a call made before one
    // exists does nothing and leaves a later call free to start.
    if (following || !qGuiApp)
        return;
    following = true;
    for (QScreen *display : QGuiApplication::screens())
        attach(display);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp, [](QScreen *display) { attach(display); });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, qGuiApp, [](QScreen *display) { detach(display); });
}

QScreen *displayFor(const UIScreen *screen)
{
    for (auto &[display, s] : attached())
        if (s == screen)
            return display;
    return nullptr;
}
} // namespace DesktopScreens
