#pragma once

#include "platform/foundation/NSError.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Raw values are the platform's own.
enum UNAuthorizationOptions : unsigned {
    UNAuthorizationOptionBadge = 1 << 0,
    UNAuthorizationOptionSound = 1 << 1,
    UNAuthorizationOptionAlert = 1 << 2,
};
enum UNNotificationPresentationOptions : unsigned {
    UNNotificationPresentationOptionNone = 0,
    UNNotificationPresentationOptionBadge = 1 << 0,
    UNNotificationPresentationOptionSound = 1 << 1,
    UNNotificationPresentationOptionAlert = 1 << 2,
};

struct UNNotification {
    QString identifier;
    QString title;
    QString body;
    QVariantMap userInfo;
};

class UNUserNotificationCenter;

class UNUserNotificationCenterDelegate {
public:
    virtual ~UNUserNotificationCenterDelegate() = default;
    // A notification arriving while the app is in the foreground: the completion says how to show
    // it. Without a delegate (or without a call) it is not shown.
    virtual void userNotificationCenterWillPresentNotification(
        UNUserNotificationCenter &, const UNNotification &,
        std::function<void(unsigned presentationOptions)> completion)
    {
        completion(UNNotificationPresentationOptionNone);
    }
};

// The user-notification centre. On this desktop the user has nothing to refuse: authorisation is
// granted for the options asked. Notifications that arrive are shown as the delegate decides and
// kept in the delivered list.
class UNUserNotificationCenter final {
public:
    static UNUserNotificationCenter &currentNotificationCenter();
    static void resetForTesting();

    // Held weakly, as the platform does.
    void setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<UNUserNotificationCenterDelegate> delegate() const { return delegate_.lock(); }

    // The completion runs on the main thread, on a later turn.
    void requestAuthorizationWithOptions(unsigned options,
                                         std::function<void(bool granted, const std::optional<NSError> &)> completion);
    unsigned authorizedOptions() const { return authorized_; }

    // A notification arrives (a finished download, a remote notification in the foreground).
    void deliver(const UNNotification &notification);
    struct Delivered {
        UNNotification notification;
        unsigned presentationOptions = 0;
    };
    const std::vector<Delivered> &deliveredNotifications() const { return delivered_; }

private:
    UNUserNotificationCenter() = default;
    std::weak_ptr<UNUserNotificationCenterDelegate> delegate_;
    unsigned authorized_ = 0;
    std::vector<Delivered> delivered_;
};
