/*
 * Sends one UPnP SOAP action and turns the answer into results or an `NSError`. `send` posts the
 * envelope built by `envelope` to the service's control URL with the SOAPAction header. `read`
 * then interprets the HTTP status and the body. A UPnP fault with a numeric code becomes an error
 * in `refusedDomain` carrying the device's code. Other bad answers become CastErrorDomain errors
 * with `notUnderstoodCode`, and transport failures with `noAnswerCode`.
 */
#include "SoapAction.h"

#include "CastXml.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
NSError castError(long long code, const QString &text)
{
    // Every message is cut to 512 characters, including text taken from the device.
    return NSError(QStringLiteral("CastErrorDomain"), code, text.left(512));
}

NSError notUnderstood(const QString &action, const QString &why)
{
    return castError(SoapAction::notUnderstoodCode,
                     QStringLiteral("The device's answer to %1 was not understood: %2").arg(action, why));
}

// The first element with this local name under node, depth first.
xmlNode *find(xmlNode *node, const char *name)
{
    // Each child is searched in full before its next sibling, so the first match in document order
    // is returned.
    for (xmlNode *c = node ? node->children : nullptr; c; c = c->next) {
        if (CastXml::named(c, name))
            return c;
        if (xmlNode *found = find(c, name))
            return found;
    }
    return nullptr;
}
} // namespace

// Kept as GUPnP named it, so a refusal reads as it always has.
const QString SoapAction::refusedDomain = QStringLiteral("gupnp-control-error-quark");

QByteArray SoapAction::envelope(const QString &serviceType, const QString &action, const Arguments &in)
{
    QString body;
    // Values are HTML-escaped but names are not; for example InstanceID "0" becomes
    // <InstanceID>0</InstanceID>.
    for (const auto &[name, value] : in)
        body += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                          "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                          "<u:%1 xmlns:u=\"%2\">%3</u:%1></s:Body></s:Envelope>\r\n")
        .arg(action, serviceType.toHtmlEscaped(), body)
        .toUtf8();
}

std::optional<NSError> SoapAction::read(const QString &action, int status, const QByteArray &body, Results *out)
{
    // Any status other than 200 and 500 is reported without reading the body.
    if (status != 200 && status != 500)
        return notUnderstood(action, QStringLiteral("HTTP %1").arg(status));
    QString why;
    xmlDoc *doc = CastXml::read(body, QByteArray(), &why);
    if (!doc)
        return notUnderstood(action, QStringLiteral("reply ") + why);
    std::optional<NSError> error;
    xmlNode *envelope = xmlDocGetRootElement(doc);
    xmlNode *answer = CastXml::named(envelope, "Envelope") ? CastXml::firstElement(CastXml::child(envelope, "Body")) : nullptr;
    // A 200 answer counts only when the first element in Body is named after the action plus
    // "Response". Each child element is stored by name in out; a repeated name keeps the last
    // value.
    if (status == 200 && CastXml::named(answer, (action + QStringLiteral("Response")).toUtf8().constData())) {
        for (xmlNode *c = answer->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && out)
                (*out)[QString::fromUtf8(reinterpret_cast<const char *>(c->name))] = CastXml::text(c);
    } else if (status == 500 && CastXml::named(answer, "Fault") && find(answer, "UPnPError")) {
        xmlNode *upnp = find(answer, "UPnPError");
        bool numeric = false;
        const int code = CastXml::childText(upnp, "errorCode").toInt(&numeric);
        error = numeric ? NSError(refusedDomain, code, CastXml::childText(upnp, "errorDescription").left(512))
                        : notUnderstood(action, QStringLiteral("a fault without its error code"));
    } else {
        error = notUnderstood(action, status == 500 ? QStringLiteral("HTTP 500 without a UPnP fault")
                                                    : QStringLiteral("no %1Response in the reply").arg(action));
    }
    // The document is freed on every path once it has been read.
    xmlFreeDoc(doc);
    return error;
}

QPointer<QNetworkReply> SoapAction::send(QNetworkAccessManager &network, const RendererService &service,
                                         const QString &action, const Arguments &in,
                                         const HostedReplyLimits &limits, Done done)
{
    QNetworkRequest request(service.controlURL);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=\"utf-8\""));
    // For example, the AVTransport:1 Play action is sent with the quoted header
    // "urn:schemas-upnp-org:service:AVTransport:1#Play".
    request.setRawHeader("SOAPAction", ('"' + service.type + '#' + action + '"').toUtf8());
    HostedReply::prepare(request, limits);
    QNetworkReply *reply = network.post(request, envelope(service.type, action, in));
    // Transport failures carry noAnswerCode. When read returns an error, results are emptied, so a
    // caller never sees partial values alongside an error.
    HostedReply::collect(reply, limits, [action, done](const HostedReplyResult &result) {
        if (!result.failure.isEmpty())
            return done({}, castError(noAnswerCode, QStringLiteral("No answer from the device to %1: %2")
                                                        .arg(action, result.failure)));
        Results results;
        const auto error = read(action, result.status, result.body, &results);
        done(error ? Results() : results, error);
    });
    // The returned QPointer becomes null once the reply is deleted, so a caller can check it
    // before aborting.
    return reply;
}
