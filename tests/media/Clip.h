#pragma once

#include <QUrl>

// A 0.6 s, 64x48 H.264 test-pattern clip kept beside the media tests.
inline QUrl clipURL()
{
    return QUrl::fromLocalFile(QStringLiteral(MIRVO_TEST_DIR "/tiny.mp4"));
}
