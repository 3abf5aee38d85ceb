/*
 * Holds one process-wide notification centre that grants any requested authorisation, records each
 * delivered notification, and lets a weakly held delegate set each entry's presentation options
 * afterwards.
 */
#include "platform/foundation/UNUserNotificationCenter.h"

#include "platform/foundation/RunLoop.h"

UNUserNotificationCenter &UNUserNotificationCenter::currentNotificationCenter()
{
    static UNUserNotificationCenter center;
    return center;
}

void UNUserNotificationCenter::resetForTesting()
{
    auto &c = currentNotificationCenter();
    c.delegate_.reset();
    c.authorized_ = 0;
    c.delivered_.clear();
}

void UNUserNotificationCenter::requestAuthorizationWithOptions(
    unsigned options, std::function<void(bool, const std::optional<NSError> &)> completion)
{
    // Options accumulate by OR: asking for Badge and then Sound leaves 1|2 = 3.
    authorized_ |= options;
    if (completion)
        NSRunLoop::dispatchMain([completion] { completion(true, std::nullopt); });
}

void UNUserNotificationCenter::deliver(const UNNotification &notification)
{
    const size_t index = delivered_.size();
    delivered_.push_back({notification, 0});
    auto d = delegate();
    if (!d)
        return;
    // The completion captures the index rather than a reference, because later deliveries may
    // reallocate the vector. The bound check drops an answer that arrives after resetForTesting
    // cleared the list.
    d->userNotificationCenterWillPresentNotification(*this, notification, [this, index](unsigned options) {
        if (index < delivered_.size())
            delivered_[index].presentationOptions = options;
    });
}
