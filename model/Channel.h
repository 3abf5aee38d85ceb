/*
 * A plain value for one playlist channel: its name, the URL it plays from, and an icon URL that
 * may be missing.
 */
#pragma once

#include "platform/foundation/NSURL.h"

#include <QString>

#include <optional>

// One live-TV channel of a playlist.
class Channel final {
public:
    Channel() = default;
    Channel(QString name_, NSURL url_, std::optional<NSURL> icon_ = std::nullopt)
        : name(std::move(name_)), url(std::move(url_)), icon(std::move(icon_))
    {
    }

    QString name;
    NSURL url;
    std::optional<NSURL> icon;
};
