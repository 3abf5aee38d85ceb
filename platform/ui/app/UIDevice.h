#pragma once

#include "platform/ui/app/UIInterfaceTypes.h"

#include <QString>

enum class UIUserInterfaceIdiom { unspecified = -1, phone = 0, pad = 1 };

// The device the app runs on: this desktop playing a phone.
class UIDevice final {
public:
    static UIDevice &currentDevice();

    QString name() const;          // the computer's host name
    QString model() const { return QStringLiteral("Phone"); }
    QString systemName() const { return QStringLiteral("Mirvo Desktop"); }
    // The platform version the app's branches test (10.3 and 11.0 features are all here).
    QString systemVersion() const { return QStringLiteral("11.0"); }
    UIUserInterfaceIdiom userInterfaceIdiom() const { return UIUserInterfaceIdiom::phone; }
    UIInterfaceOrientation orientation() const;
    // A stable identifier of this installation (kept in the app's library folder).
    QString identifierForVendor() const;
};

// Compares dotted version texts numerically ("10.10" > "10.3"); <0, 0 or >0.
int UIDeviceCompareVersions(const QString &a, const QString &b);
