#pragma once

#include <QByteArray>
#include <QString>

// What a served channel file points at: one absolute http(s) URL, the file URL of a sample file
// (isAllowedLocalURL), or neither (an HLS playlist, a list of several lines, text).
struct StreamLink {
    enum class Kind { none, web, localFile };
    Kind kind = Kind::none;
    QString text; // web: the URL as it may go into a Location field (ASCII); localFile: the file URL

    static StreamLink in(const QByteArray &content);
};
