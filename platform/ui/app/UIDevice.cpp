#include "platform/ui/app/UIDevice.h"

#include "platform/foundation/AppHome.h"
#include "platform/ui/core/UIScreen.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

UIDevice &UIDevice::currentDevice()
{
    static UIDevice device;
    return device;
}

QString UIDevice::name() const
{
    return QHostInfo::localHostName();
}

UIInterfaceOrientation UIDevice::orientation() const
{
    return UIScreen::mainScreen().isLandscape() ? UIInterfaceOrientationLandscapeLeft
                                                : UIInterfaceOrientationPortrait;
}

QString UIDevice::identifierForVendor() const
{
    const QString path = QDir(AppHome::library()).filePath(QStringLiteral("device-id"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QUuid id = QUuid::fromString(QString::fromLatin1(file.readAll().trimmed()));
        if (!id.isNull())
            return id.toString(QUuid::WithoutBraces).toUpper();
    }
    const QUuid id = QUuid::createUuid();
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(id.toString(QUuid::WithoutBraces).toLatin1());
        out.commit();
    }
    return id.toString(QUuid::WithoutBraces).toUpper();
}

int UIDeviceCompareVersions(const QString &a, const QString &b)
{
    const auto pa = a.split('.'), pb = b.split('.');
    for (int i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const int x = i < pa.size() ? pa[i].toInt() : 0, y = i < pb.size() ? pb[i].toInt() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
