/*
 * Keeps a list of observer entries, each held by a shared pointer that is also the token handed
 * back for block observers. Registration and removal change the list under one non-recursive
 * mutex. Removal first flags each affected entry as removed and then erases it. A post copies the
 * matching entries under the lock and calls their handlers only after releasing it, skipping any
 * entry flagged as removed meanwhile, so handlers may post, add or remove without deadlocking.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

NSNotificationCenter &NSNotificationCenter::defaultCenter()
{
    // The centre is never deleted, so it stays usable for the whole process, including while
    // static objects are being destroyed.
    static NSNotificationCenter *centre = new NSNotificationCenter();
    return *centre;
}

NSObserverToken NSNotificationCenter::addObserverForName(const NSNotificationName &name,
                                                         const void *object, Handler block)
{
    // The returned token is this entry. A caller that keeps it keeps the entry alive even after
    // the entry has left the list.
    auto entry = std::make_shared<NSObserverEntry>();
    entry->name = name;
    entry->object = object;
    entry->handler = std::move(block);
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(entry);
    return entry;
}

void NSNotificationCenter::addObserver(const void *observer, const NSNotificationName &name,
                                       const void *object, Handler handler)
{
    auto entry = std::make_shared<NSObserverEntry>();
    entry->observer = observer;
    entry->name = name;
    entry->object = object;
    entry->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(entry);
}

template <class Pred>
static void removeWhere(std::vector<NSObserverToken> &entries, Pred pred)
{
    // Flagging before erasing matters: a post that has already copied this entry outside the lock
    // checks the flag and skips the handler. A handler that is already running is not stopped.
    for (auto &e : entries)
        if (pred(*e))
            e->removed = true;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const auto &e) { return e->removed.load(); }),
                  entries.end());
}

void NSNotificationCenter::removeObserver(const NSObserverToken &token)
{
    if (!token)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Matches by entry address, so a token ends only its own observation.
    removeWhere(entries_, [&](const NSObserverEntry &e) { return &e == token.get(); });
}

void NSNotificationCenter::removeObserver(const void *observer)
{
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Ends every target/selector registration of this observer under any name. Block entries keep
    // a null observer, and a null argument returns early, so they are never matched here.
    removeWhere(entries_, [&](const NSObserverEntry &e) { return e.observer == observer; });
}

void NSNotificationCenter::removeObserver(const void *observer, const NSNotificationName &name)
{
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    removeWhere(entries_, [&](const NSObserverEntry &e) {
        return e.observer == observer && e.name == name;
    });
}

void NSNotificationCenter::postNotification(const NSNotification &notification)
{
    std::vector<NSObserverToken> matching;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A null entry object matches any sender. Otherwise the pointers must be equal: an entry
        // for p gets posts from p only.
        for (const auto &e : entries_)
            if (e->name == notification.name && (!e->object || e->object == notification.object))
                matching.push_back(e);
    }
    // The flag is checked again for each entry, so an entry removed by an earlier handler of this
    // same post is skipped.
    for (const auto &e : matching)
        if (!e->removed && e->handler)
            e->handler(notification);
}

void NSNotificationCenter::postNotificationName(const NSNotificationName &name, const void *object,
                                                const QVariantMap &userInfo)
{
    postNotification(NSNotification{name, object, userInfo});
}

void NSNotificationCenter::removeAllObservers()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Flags every entry before clearing, so posts already running on other threads skip their
    // copies.
    for (auto &e : entries_)
        e->removed = true;
    entries_.clear();
}
