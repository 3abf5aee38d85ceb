#pragma once

#include <QString>

// A notification on the desktop: the freedesktop notification service over the session bus where
// there is one, else a console line. It also reaches the platform's user-notification centre, so
// the app's delegate sees it as the phone would show it.
namespace DesktopNotification {
void show(const QString &action, const QString &body);
// Tests: whether the last notification went over the bus.
bool lastWentOverBus();
} // namespace DesktopNotification
