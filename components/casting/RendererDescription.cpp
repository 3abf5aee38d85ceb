/*
 * Reads a renderer's device description and fetches it over http. `parse` checks the size and the
 * http location, then reads the XML through CastXml. It picks the device with the announced UDN,
 * or a root MediaRenderer, and settles on a printable name and a base URL on the description's
 * host. The returned object owns the libxml document, and its services are looked up there on
 * demand. Services are kept only when their control URL resolves to http on that same host.
 * `DescriptionFetch` is the GET that supplies the XML; its `alive_` flag stops the callback once
 * it is cancelled or destroyed.
 */
#include "RendererDescription.h"

#include "CastXml.h"
#include "components/backend/BackendConfiguration.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {
using CastXml::child;
using CastXml::childText;
using CastXml::named;

// The device with this UDN, depth first through embedded devices (a few levels at most).
xmlNode *findDevice(xmlNode *device, const QString &udn, int depth)
{
    // The root device is depth 0, so devices nested more than four levels below it are not
    // searched.
    if (!device || depth > 4)
        return nullptr;
    if (childText(device, "UDN") == udn)
        return device;
    // Siblings that are not device elements are skipped, and a match deeper in one branch wins
    // over a later sibling.
    for (xmlNode *d = child(child(device, "deviceList"), "device"); d; d = d->next)
        if (named(d, "device"))
            if (auto found = findDevice(d, udn, depth + 1))
                return found;
    return nullptr;
}

bool sameHost(const QUrl &a, const QUrl &b)
{
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

QString printable(QString s)
{
    // Control characters are removed before the cut to 128 characters, and trimming comes after
    // it, so the result can be shorter than 128.
    s.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    return s.left(RendererDescription::maxNameLength).trimmed();
}
} // namespace

std::shared_ptr<RendererDescription> RendererDescription::parse(const QByteArray &xml, const QUrl &location,
                                                                const QString &udn, QString *why)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return nullptr;
    };
    // The size is checked here as well as in DescriptionFetch, because parse is also called on
    // bodies obtained some other way.
    if (xml.size() > maxBytes)
        return fail(QStringLiteral("description too large"));
    if (location.scheme() != QLatin1String("http") || location.host().isEmpty())
        return fail(QStringLiteral("description not on http"));
    QString invalid;
    xmlDoc *doc = CastXml::read(xml, location.toEncoded(), &invalid);
    if (!doc)
        return fail(QStringLiteral("description ") + invalid);
    std::shared_ptr<RendererDescription> d(new RendererDescription);
    d->doc_ = doc; // freed with the description from here on
    xmlNode *root = xmlDocGetRootElement(doc);
    // The document element must be named root and hold a device element.
    xmlNode *rootDevice = named(root, "root") ? child(root, "device") : nullptr;
    if (!rootDevice)
        return fail(QStringLiteral("description has no device"));
    // When no device carries the UDN, the root is used only if its own type is a MediaRenderer of
    // any version.
    d->device_ = findDevice(rootDevice, udn, 0);
    if (!d->device_) {
        if (!childText(rootDevice, "deviceType").startsWith(QLatin1String("urn:schemas-upnp-org:device:MediaRenderer:")))
            return fail(QStringLiteral("no media renderer in the description"));
        d->device_ = rootDevice;
    }
    d->location_ = location;
    // The description's own UDN is kept; the announced one is used only when the chosen device has
    // none.
    d->udn_ = childText(d->device_, "UDN");
    if (d->udn_.isEmpty())
        d->udn_ = udn;
    // The name falls back from friendlyName to modelName to the location's host.
    d->friendlyName_ = printable(childText(d->device_, "friendlyName"));
    if (d->friendlyName_.isEmpty())
        d->friendlyName_ = printable(childText(d->device_, "modelName"));
    if (d->friendlyName_.isEmpty())
        d->friendlyName_ = location.host();
    // A URL base on another host is ignored: relative URLs then resolve against the location.
    const QUrl base(childText(root, "URLBase"));
    d->base_ = base.isValid() && !base.isRelative() && sameHost(base, location) ? base : location;
    return d;
}

RendererDescription::~RendererDescription()
{
    if (doc_)
        xmlFreeDoc(doc_);
}

xmlNode *RendererDescription::serviceElement(const char *typePrefix) const
{
    // An empty controlURL is skipped, since resolving it would yield the base itself. Resolution
    // uses base_, and the host is checked against location_.
    for (xmlNode *s = child(child(device_, "serviceList"), "service"); s; s = s->next) {
        if (!named(s, "service") || !childText(s, "serviceType").startsWith(QLatin1String(typePrefix)))
            continue;
        const QString control = childText(s, "controlURL");
        const QUrl resolved = base_.resolved(QUrl(control));
        if (control.isEmpty() || !resolved.isValid() || resolved.scheme() != QLatin1String("http") ||
            !sameHost(resolved, location_))
            continue;
        return s;
    }
    return nullptr;
}

std::optional<RendererService> RendererDescription::service(const char *typePrefix) const
{
    xmlNode *element = serviceElement(typePrefix);
    if (!element)
        return std::nullopt;
    // The control URL is resolved again here the same way, so it matches the one serviceElement
    // checked.
    return RendererService{childText(element, "serviceType"), base_.resolved(QUrl(childText(element, "controlURL")))};
}

DescriptionFetch::DescriptionFetch(QNetworkAccessManager &network, const QUrl &url, Done done)
    : DescriptionFetch(network, url, std::move(done), BackendConfiguration::shared().castReplyLimits())
{
}

// A non-http URL never sends a request. The failure is queued on the network manager's thread, so
// done never runs inside the constructor, and it does not run if the fetch is cancelled first.
DescriptionFetch::DescriptionFetch(QNetworkAccessManager &network, const QUrl &url, Done done,
                                   const HostedReplyLimits &limits)
    : alive_(std::make_shared<bool>(true))
{
    auto alive = alive_;
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        QMetaObject::invokeMethod(&network, [alive, done] {
            if (*alive)
                done({}, QStringLiteral("description not on http"));
        }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // Redirects are not followed, so a 3xx answer ends as "HTTP 301" and the like, below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    HostedReply::prepare(request, limits);
    reply_ = network.get(request);
    HostedReply::collect(reply_, limits, [alive, done](const HostedReplyResult &result) {
        if (!*alive)
            return;
        // Failure text from the reply comes first, then any status other than 200, then a body
        // over maxBytes; only then is the body passed on with an empty error.
        if (!result.failure.isEmpty())
            done({}, QStringLiteral("description fetch failed: ") + result.failure);
        else if (result.status != 200)
            done({}, QStringLiteral("description fetch failed: HTTP %1").arg(result.status));
        else if (result.body.size() > RendererDescription::maxBytes)
            done({}, QStringLiteral("description too large"));
        else
            done(result.body, {});
    });
}

DescriptionFetch::~DescriptionFetch()
{
    cancel();
}

void DescriptionFetch::cancel()
{
    *alive_ = false;
    if (QNetworkReply *r = reply_.data()) {
        reply_ = nullptr;
        r->abort();
    }
}
