#include "app/DesktopEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

void prepareDesktopEnvironment()
{
    QCoreApplication::setApplicationName("Mirvo");
    QCoreApplication::setOrganizationDomain("mirvo.app");
    QCoreApplication::setApplicationVersion("1.0.0");
    const bool hasDisplay = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !hasDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        // Qt warns without one; a private folder of our own keeps the console clean.
        const QString runtime = QDir::tempPath() + "/mirvo-runtime-" + QString::number(qint64(getuid()));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
}
