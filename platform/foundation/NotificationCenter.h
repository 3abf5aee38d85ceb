#pragma once

#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using NSNotificationName = std::string;

struct NSNotification {
    NSNotificationName name;
    const void *object = nullptr; // identity of the sender; never dereferenced by the centre
    QVariantMap userInfo;
};

// Opaque handle of a block observer; removeObserver(token) ends the observation.
using NSObserverToken = std::shared_ptr<struct NSObserverEntry>;

class NSNotificationCenter final {
public:
    using Handler = std::function<void(const NSNotification &)>;

    static NSNotificationCenter &defaultCenter();

    // Block form: object null observes posts from any sender. The block runs on the posting
    // thread, after the post has released the centre's lock (a block may post or remove).
    NSObserverToken addObserverForName(const NSNotificationName &name, const void *object,
                                       Handler block);
    // Target/selector form: removable with removeObserver(observer[, name]).
    void addObserver(const void *observer, const NSNotificationName &name, const void *object,
                     Handler handler);

    void removeObserver(const NSObserverToken &token);
    void removeObserver(const void *observer);
    void removeObserver(const void *observer, const NSNotificationName &name);

    void postNotification(const NSNotification &notification);
    void postNotificationName(const NSNotificationName &name, const void *object,
                              const QVariantMap &userInfo = {});

    // Test isolation.
    void removeAllObservers();

private:
    std::mutex mutex_;
    std::vector<NSObserverToken> entries_;
};

struct NSObserverEntry {
    const void *observer = nullptr;
    NSNotificationName name;
    const void *object = nullptr;
    NSNotificationCenter::Handler handler;
    // Read by posts on other threads after they have released the centre's lock.
    std::atomic<bool> removed = false;
};
