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

private:
    NSBundle() = default;
};
