/*
 * Passes each lookup to the bundle's string table at the casting resource path, together with the
 * caller's fallback.
 */
#include "CastLocalization.h"

#include "platform/foundation/NSBundle.h"

QString CastLocalizedString(const QString &key, const QString &fallback)
{
    return NSBundle::localizedStringFromTable(QStringLiteral(":/casting/Localizable.json"), key, fallback);
}
