#pragma once

#include "GUPnPIncludes.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class DLNADevice;
class DescriptionFetch;

// Finds DLNA media renderers: an SSDP browser (searches and announcements) on every network
// interface that can multicast, as GUPnP's context manager brings them and takes them away. A
// renderer is listed once its description has been read; it is updated when it announces a new
// location and removed when it says goodbye, stops announcing or its interface goes away.
// Changes are told on the main thread.
class DLNADiscovery final {
public:
    static constexpr size_t maxDevices = 64;
    static constexpr size_t maxPendingFetches = 16;

    explicit DLNADiscovery(std::function<void()> changed);
    ~DLNADiscovery();
    DLNADiscovery(const DLNADiscovery &) = delete;
    DLNADiscovery &operator=(const DLNADiscovery &) = delete;

    // Does nothing while network discovery is switched off (tests).
    void start();
    void stop();
    bool isRunning() const { return bool(manager_); }
    const std::vector<std::shared_ptr<DLNADevice>> &devices() const { return devices_; }

    // An announcement of usn at one of locations, heard on context (also how tests feed it).
    void resourceAvailable(GUPnPContext *context, const QString &usn, const QStringList &locations);
    void resourceUnavailable(const QString &usn);

private:
    struct Browser {
        GRef<GUPnPContext> context;
        GRef<GSSDPResourceBrowser> browser;
    };
    struct Pending {
        QUrl location;
        std::unique_ptr<DescriptionFetch> fetch;
    };
    static void onContextAvailable(GUPnPContextManager *, GUPnPContext *context, gpointer self);
    static void onContextUnavailable(GUPnPContextManager *, GUPnPContext *context, gpointer self);
    static void onResourceAvailable(GSSDPResourceBrowser *browser, const char *usn, const GList *locations, gpointer self);
    static void onResourceUnavailable(GSSDPResourceBrowser *browser, const char *usn, gpointer self);
    void described(GUPnPContext *context, const QString &udn, const QUrl &location, const QByteArray &body);
    void remove(const QString &udn);

    std::function<void()> changed_;
    GRef<GUPnPContextManager> manager_;
    std::vector<Browser> browsers_;
    std::map<QString, Pending> pending_;
    std::vector<std::shared_ptr<DLNADevice>> devices_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
