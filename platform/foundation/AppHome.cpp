/*
 * Resolves the app's home folder and its fixed subfolders, making each folder on every call. A
 * test override, guarded by homeMutex, wins over the environment, and the lock is released before
 * the environment is read.
 */
#include "platform/foundation/AppHome.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex homeMutex;
QString overridePath;

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}
} // namespace

namespace AppHome {

QString path()
{
    {
        QMutexLocker lock(&homeMutex);
        if (!overridePath.isEmpty())
            return ensured(overridePath);
    }
    const QByteArray home = qgetenv("MIRVO_HOME");
    if (!home.isEmpty())
        return ensured(QDir(QString::fromLocal8Bit(home)).absolutePath());
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return ensured(QString::fromLocal8Bit(xdg) + "/mirvo");
    return ensured(QDir::homePath() + "/.local/share/mirvo");
}

QString documents()
{
    return ensured(path() + "/Documents");
}

QString library()
{
    return ensured(path() + "/Library");
}

QString preferences()
{
    return ensured(path() + "/Library/Preferences");
}

QString caches()
{
    return ensured(path() + "/Library/Caches");
}

void setPathForTesting(const QString &p)
{
    QMutexLocker lock(&homeMutex);
    overridePath = p;
}

} // namespace AppHome
