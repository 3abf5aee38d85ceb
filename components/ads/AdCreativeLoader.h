#pragma once

#include "platform/foundation/NSError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Fetches one ad for a unit from the configured ad server: GET <adServerURL>/<unit id>.json gives
// {"imageURL": ..., "clickURL": ...}, then the image itself. With no ad server configured or
// reachable, the load fails: there are no made-up ads.
struct AdCreative {
    QByteArray imageData;
    QString clickURL;
};

using AdCreativeCompletion =
    std::function<void(const std::optional<AdCreative> &creative, const std::optional<NSError> &error)>;

// The completion runs on the main thread, once.
void loadAdCreative(const QString &adUnitID, AdCreativeCompletion completion);
