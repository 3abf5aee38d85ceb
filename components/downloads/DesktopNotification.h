#pragma once

#include <QString>

// A notification on the desktop: the freedesktop notification service over the session bus where
// there is one, else a console line. It also reaches the platform's user-notification centre, so
// the app's delegate sees it as the phone would show it. The bus is talked to on a thread of its
// own: show() returns at once, and the console line of a notification the bus did not take comes
// on a later turn of the main loop (at once when there is no session bus at all).
namespace DesktopNotification {
void show(const QString &action, const QString &body);
// Tests: whether the last notification that has settled went over the bus.
bool lastWentOverBus();
} // namespace DesktopNotification
