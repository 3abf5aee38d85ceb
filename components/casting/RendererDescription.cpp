#include "RendererDescription.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace {
bool named(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

xmlNode *child(const xmlNode *node, const char *name)
{
    for (xmlNode *c = node ? node->children : nullptr; c; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

// The element's own text (its text and CDATA children; entity references are not followed).
QString text(const xmlNode *node)
{
    QByteArray bytes;
    for (xmlNode *c = node ? node->children : nullptr; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            bytes += reinterpret_cast<const char *>(c->content);
    return QString::fromUtf8(bytes).trimmed();
}

QString childText(const xmlNode *node, const char *name)
{
    return text(child(node, name));
}

// The device with this UDN, depth first through embedded devices (a few levels at most).
xmlNode *findDevice(xmlNode *device, const QString &udn, int depth)
{
    if (!device || depth > 4)
        return nullptr;
    if (childText(device, "UDN") == udn)
        return device;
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
    if (xml.size() > maxBytes)
        return fail(QStringLiteral("description too large"));
    if (location.scheme() != QLatin1String("http") || location.host().isEmpty())
        return fail(QStringLiteral("description not on http"));
    const QByteArray url = location.toEncoded();
    xmlDoc *doc = xmlReadMemory(xml.constData(), int(xml.size()), url.constData(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return fail(QStringLiteral("description is not well-formed XML"));
    if (doc->intSubset || doc->extSubset) {
        xmlFreeDoc(doc);
        return fail(QStringLiteral("description carries a document type"));
    }
    std::shared_ptr<RendererDescription> d(new RendererDescription);
    d->doc_ = gupnp_xml_doc_new(doc); // owns doc from here on
    xmlNode *root = xmlDocGetRootElement(doc);
    xmlNode *rootDevice = named(root, "root") ? child(root, "device") : nullptr;
    if (!rootDevice)
        return fail(QStringLiteral("description has no device"));
    d->device_ = findDevice(rootDevice, udn, 0);
    if (!d->device_) {
        if (!childText(rootDevice, "deviceType").startsWith(QLatin1String("urn:schemas-upnp-org:device:MediaRenderer:")))
            return fail(QStringLiteral("no media renderer in the description"));
        d->device_ = rootDevice;
    }
    d->location_ = location;
    d->udn_ = childText(d->device_, "UDN");
    if (d->udn_.isEmpty())
        d->udn_ = udn;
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
        g_object_unref(doc_);
}

xmlNode *RendererDescription::serviceElement(const char *typePrefix) const
{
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

GRef<GUPnPServiceProxy> RendererDescription::serviceProxy(GUPnPContext *context, const char *typePrefix) const
{
    xmlNode *element = serviceElement(typePrefix);
    if (!element || !context)
        return {};
    const QByteArray type = childText(element, "serviceType").toUtf8();
    const QByteArray location = location_.toEncoded();
    const QByteArray udn = udn_.toUtf8();
    GUri *base = g_uri_parse(base_.toEncoded().constData(), G_URI_FLAGS_NONE, nullptr);
    if (!base)
        return {};
    auto *proxy = static_cast<GUPnPServiceProxy *>(g_object_new(
        GUPNP_TYPE_SERVICE_PROXY, "context", context, "location", location.constData(), "udn",
        udn.constData(), "service-type", type.constData(), "url-base", base, "document", doc_,
        "element", element, nullptr));
    g_uri_unref(base);
    GRef<GUPnPServiceProxy> ref(proxy);
    // The library resolves the control URL itself: check the URL it will really use.
    char *control = gupnp_service_info_get_control_url(GUPNP_SERVICE_INFO(proxy));
    const QUrl used(QString::fromUtf8(control ? control : ""));
    g_free(control);
    if (!used.isValid() || used.scheme() != QLatin1String("http") || !sameHost(used, location_))
        return {};
    return ref;
}

DescriptionFetch::DescriptionFetch(QNetworkAccessManager &network, const QUrl &url, Done done, int timeoutMs)
    : alive_(std::make_shared<bool>(true))
{
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        auto alive = alive_;
        QMetaObject::invokeMethod(&network, [alive, done] {
            if (*alive)
                done({}, QStringLiteral("description not on http"));
        }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    reply_ = network.get(request);
    QNetworkReply *reply = reply_;
    auto alive = alive_;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > RendererDescription::maxBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > RendererDescription::maxBytes)
            reply->abort();
    });
    // The transfer timeout counts only silence: a device that trickles is cut off here.
    QTimer::singleShot(2 * timeoutMs, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, alive, done] {
        reply->deleteLater();
        if (!*alive)
            return;
        reply_ = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            done({}, reply->error() == QNetworkReply::OperationCanceledError
                         ? QStringLiteral("description too large or too slow")
                         : QStringLiteral("description fetch failed: %1").arg(status ? QString::number(status) : reply->errorString()));
            return;
        }
        const QByteArray body = reply->read(RendererDescription::maxBytes + 1);
        if (body.size() > RendererDescription::maxBytes)
            done({}, QStringLiteral("description too large or too slow"));
        else
            done(body, {});
    });
}

DescriptionFetch::~DescriptionFetch()
{
    cancel();
}

void DescriptionFetch::cancel()
{
    *alive_ = false;
    if (reply_) {
        QNetworkReply *r = std::exchange(reply_, nullptr);
        r->abort();
    }
}
