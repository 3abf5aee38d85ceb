#pragma once

#include "RendererDescription.h"

#include "components/net/HostedReply.h"
#include "platform/foundation/NSError.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// One UPnP control action posted to a renderer's service, and its answer read as outside input:
// within limits (size, silence, whole read), parsed without network access or document types.
// A renderer that refuses the action (a SOAP fault with its UPnP error) fails with the renderer's
// code and text in the UPnP control error domain; a renderer that does not answer in time, answers
// too much or answers something that is no SOAP reply fails with a CastErrorDomain error.
class SoapAction final {
public:
    using Arguments = std::vector<std::pair<QString, QString>>;
    // The action's out arguments by name.
    using Results = std::map<QString, QString>;
    using Done = std::function<void(const Results &, const std::optional<NSError> &)>;

    // The error domain of a refused action (what GUPnP reported it in).
    static const QString refusedDomain;
    // CastErrorDomain codes.
    static constexpr long long noAnswerCode = 5;
    static constexpr long long notUnderstoodCode = 6;

    // Posts the action; done runs once on the main thread, also when the returned reply is
    // aborted (the action then fails as unanswered).
    static QPointer<QNetworkReply> send(QNetworkAccessManager &network, const RendererService &service,
                                        const QString &action, const Arguments &in,
                                        const HostedReplyLimits &limits, Done done);

    // The SOAP envelope of the action, its argument values escaped.
    static QByteArray envelope(const QString &serviceType, const QString &action, const Arguments &in);
    // The answer to action, from the reply's HTTP status and body.
    static std::optional<NSError> read(const QString &action, int status, const QByteArray &body, Results *out);
};
