#pragma once

#include "components/net/HostedReply.h"

#include <libxml/tree.h>

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// A service of a renderer: its type ("urn:schemas-upnp-org:service:AVTransport:1") and the
// control URL its actions are posted to.
struct RendererService {
    QString type;
    QUrl controlURL;
};

// A media renderer's device description, read from the location its SSDP message gave. The
// description is outside input: it is refused when it is not well-formed, carries a document type
// (entity expansion), or lacks the renderer; a service whose control URL lies on another host than
// the description's is dropped, so a description can only make us contact the host it came from.
class RendererDescription final {
public:
    static constexpr qint64 maxBytes = 256 * 1024;
    static constexpr int maxNameLength = 128;

    // The description of the device `udn` (or the root device when no device has that UDN and the
    // root is a media renderer); null with the reason when it cannot be used.
    static std::shared_ptr<RendererDescription> parse(const QByteArray &xml, const QUrl &location,
                                                      const QString &udn, QString *why = nullptr);

    const QString &friendlyName() const { return friendlyName_; }
    const QString &udn() const { return udn_; }
    const QUrl &location() const { return location_; }
    bool hasService(const char *typePrefix) const { return serviceElement(typePrefix) != nullptr; }
    // The first service whose type begins with typePrefix (any version) and whose control URL
    // lies on the description's host; none when there is no such service.
    std::optional<RendererService> service(const char *typePrefix) const;

    ~RendererDescription();

private:
    RendererDescription() = default;
    xmlNode *serviceElement(const char *typePrefix) const;

    QString friendlyName_;
    QString udn_;
    QUrl location_;
    QUrl base_;
    xmlDoc *doc_ = nullptr;
    xmlNode *device_ = nullptr;
};

// One GET of a description: http only, no redirects, within limits (size, silence, whole read;
// BackendConfiguration::castReplyLimits by default). The callback runs once on the main thread
// (not at all after cancel).
class DescriptionFetch final {
public:
    using Done = std::function<void(const QByteArray &body, const QString &error)>;
    DescriptionFetch(QNetworkAccessManager &network, const QUrl &url, Done done);
    DescriptionFetch(QNetworkAccessManager &network, const QUrl &url, Done done, const HostedReplyLimits &limits);
    ~DescriptionFetch();
    void cancel();

private:
    QPointer<QNetworkReply> reply_;
    std::shared_ptr<bool> alive_;
};
