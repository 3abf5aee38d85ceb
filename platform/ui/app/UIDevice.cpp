/*
 * Reports this desktop as the device: fixed model and version texts, the host name, an orientation
 * read from the main screen, and an installation identifier kept in a file under the library
 * folder.
 */
#include "platform/ui/app/UIDevice.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/ui/core/UIScreen.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QUuid>

#include <algorithm>

UIDevice &UIDevice::currentDevice()
{
    // Created on first use and shared for the rest of the process.
    static UIDevice device;
    return device;
}

QString UIDevice::name() const
{
    return QHostInfo::localHostName();
}

UIInterfaceOrientation UIDevice::orientation() const
{
    // Landscape is always reported as LandscapeLeft; anything else counts as portrait.
    return UIScreen::mainScreen().isLandscape() ? UIInterfaceOrientationLandscapeLeft
                                                : UIInterfaceOrientationPortrait;
}

QString UIDevice::identifierForVendor() const
{
    // An id that is missing or does not parse as a UUID is replaced by a new one, which is written
    // back.
    const QString path = QDir(AppHome::library()).filePath(QStringLiteral("device-id"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QUuid id = QUuid::fromString(QString::fromLatin1(file.readAll().trimmed()));
        if (!id.isNull())
            return id.toString(QUuid::WithoutBraces).toUpper();
    }
    const QUuid id = QUuid::createUuid();
    QString why;
    if (!AtomicFile::write(path, id.toString(QUuid::WithoutBraces).toLatin1(), &why))
        Console::print(QStringLiteral("Device identifier could not be saved: ") + why);
    return id.toString(QUuid::WithoutBraces).toUpper();
}

int UIDeviceCompareVersions(const QString &a, const QString &b)
{
    const auto pa = a.split('.'), pb = b.split('.');
    // Missing parts count as 0, and so do non-numeric parts, which parse to 0. So "11" equals
    // "11.0", and "10.10" beats "10.3" at the second part because 10 > 3.
    for (int i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const int x = i < pa.size() ? pa[i].toInt() : 0, y = i < pb.size() ? pb[i].toInt() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
