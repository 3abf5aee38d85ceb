#pragma once

#include <QDir>
#include <QFileInfo>
#include <QUrl>

// A 0.6 s, 64x48 H.264 test-pattern clip kept beside the media tests.
inline QUrl clipURL()
{
    return QUrl::fromLocalFile(QFileInfo(QStringLiteral(__FILE__)).dir().filePath("tiny.mp4"));
}
