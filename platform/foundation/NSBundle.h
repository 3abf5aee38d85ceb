#pragma once

#include "platform/foundation/NSURL.h"

#include <QString>

#include <optional>

// The app bundle: the resources compiled into the program (resources/ in the source tree). Their
// URLs have the "qrc" scheme; NSFileManager::contentsOfURL reads them.
class NSBundle final {
public:
    static NSBundle &mainBundle();

    // name may carry its extension itself (ext empty). None when the bundle has no such resource.
    std::optional<NSURL> URLForResource(const QString &name, const QString &ext = QString()) const;
    std::optional<QString> pathForResource(const QString &name, const QString &ext = QString()) const;
    // The text the bundle's string table ("Localizable.json": an object of key to text, in the
    // app's language) holds for key; value when the table has no text for it.
    QString localizedStringForKey(const QString &key, const QString &value) const;
    // The same from another string table of the bundle (such as a component's ":/casting/
    // Localizable.json"), read once.
    static QString localizedStringFromTable(const QString &tablePath, const QString &key,
                                            const QString &value);

private:
    NSBundle() = default;
};
