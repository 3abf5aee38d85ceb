/*
 * Turns a task's status into the text the screens show, and a byte count into a number and unit
 * for sizes and speeds.
 */
#include "components/downloads/DownloadModel.h"

QString DownloadModel::textOf(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::downloading:
        return QStringLiteral("Downloading...");
    case DownloadStatus::paused:
        return QStringLiteral("Paused");
    case DownloadStatus::failed:
        return QStringLiteral("Failed");
    }
    return {};
}

DownloadAmount DownloadModel::amountForBytes(double bytes)
{
    static const char *units[] = {"bytes", "KB", "MB", "GB", "TB"};
    int unit = 0;
    // Units stop at TB, so larger counts stay in TB; 1536 bytes gives 1.5 KB.
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return {static_cast<float>(bytes), QString::fromLatin1(units[unit])};
}
