#include "app/DesktopEnvironment.h"

#include "platform/foundation/AppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <malloc.h>

void prepareDesktopEnvironment()
{
    QCoreApplication::setApplicationName("Mirvo");
    QCoreApplication::setOrganizationDomain("mirvo.app");
    QCoreApplication::setApplicationVersion("1.0.0");
    const bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !hasDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        // Qt warns without one; a private folder inside the app home keeps the console clean and,
        // unlike a fixed name in the shared temporary folder, cannot be planted by another user.
        const QString runtime = AppHome::caches() + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
}

void keepFreedMemoryForReuse()
{
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
}
