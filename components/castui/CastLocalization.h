#pragma once

#include <QString>

// The casting client's own texts by key, from the table ":/casting/Localizable.json" (an object
// of key to text) when the bundle has one; otherwise, or for a missing key, the fallback.
QString CastLocalizedString(const QString &key, const QString &fallback);
