/*
 * Keeps the app's signed-in user and tokens in one shared Auth. With hosted settings it posts
 * email and password to the sign-in endpoint and refreshes the ID token from the token endpoint,
 * on a timer and on demand. Otherwise it signs in a local user without any network. generation_
 * marks each sign-in and sign-out, so replies to superseded requests are ignored. Calls made
 * during a sign-in or refresh wait in signInWaiters_ or refreshWaiters_, and each list is drained
 * once that request ends. Failed sign-ins retry on a backoff timer while the credentials are held.
 */
#include "components/auth/Auth.h"

#include "components/net/HostedReply.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {
const QString kAuthDomain = QStringLiteral("MirvoAuthErrorDomain");

std::shared_ptr<Auth> &sharedSlot()
{
    static std::shared_ptr<Auth> instance;
    return instance;
}

// Credentials travel only over TLS, or to this machine (tests, local fakes).
bool isSafeEndpoint(const QUrl &url)
{
    // An address must have a host. HTTPS passes; HTTP passes only for a loopback address or
    // "localhost".
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == "https")
        return true;
    const QHostAddress host(url.host());
    return url.scheme() == "http" && (host.isLoopback() || url.host() == "localhost");
}
} // namespace

std::shared_ptr<Auth> Auth::auth()
{
    auto &slot = sharedSlot();
    if (!slot)
        slot.reset(new Auth());
    return slot;
}

void Auth::resetForTesting()
{
    // Signing out first stops the timers and releases every waiter before the shared instance is
    // dropped.
    if (auto &slot = sharedSlot()) {
        slot->signOut();
        slot.reset();
    }
}

Auth::~Auth()
{
    // The timers are invalidated so they do not fire after this object is gone.
    if (refreshTimer_)
        refreshTimer_->invalidate();
    if (signInRetry_)
        signInRetry_->invalidate();
    delete network_;
}

void Auth::configure(const AuthSettings &settings)
{
    // A new configuration signs out first, so tokens from the old settings are never reused.
    signOut();
    settings_ = settings;
}

void Auth::signOut()
{
    // Raising the generation makes in-flight sign-in and refresh replies ignored.
    ++generation_;
    user_.reset();
    idToken_.clear();
    refreshToken_.clear();
    expiresAt_ = 0;
    if (refreshTimer_)
        refreshTimer_->invalidate();
    refreshTimer_.reset();
    email_.clear();
    password_.clear();
    if (signInRetry_)
        signInRetry_->invalidate();
    signInRetry_.reset();
    signInBackoff_.reset();
    // Waiters are moved out before they run, so one that calls refreshToken starts a new list;
    // these all get false.
    auto waiters = std::move(refreshWaiters_);
    refreshWaiters_.clear();
    for (auto &w : waiters)
        w(false);
    // The released sign-in waiters now find the ID token empty, so fetchIDToken gives them an
    // empty token.
    finishSignIn();
}

void Auth::finishSignIn()
{
    signingIn_ = false;
    auto waiters = std::move(signInWaiters_);
    signInWaiters_.clear();
    for (auto &w : waiters)
        w();
}

// Trailing slashes are trimmed, and the API key is percent-encoded. A base ending in "/", path
// "/token" and key "a b" give <base>/token?key=a%20b.
QString Auth::endpoint(const QString &base, const QString &path) const
{
    QString b = base;
    while (b.endsWith('/'))
        b.chop(1);
    return b + path + "?key=" + QString::fromUtf8(QUrl::toPercentEncoding(settings_.apiKey));
}

void Auth::signInWithEmail(const QString &email, const QString &password, SignInCompletion completion)
{
    // Local mode accepts any credentials, but the completion still runs later on the main thread.
    if (!settings_.hosted) {
        user_ = AuthUser{QStringLiteral("local"), email, true};
        if (completion)
            NSRunLoop::dispatchMain([completion, user = user_] { completion(user, std::nullopt); });
        return;
    }
    // The credentials are kept for timed retries and for renewIDToken's fresh sign-in.
    email_ = email;
    password_ = password;
    // Each explicit sign-in restarts the backoff from its first wait.
    signInBackoff_.reset();
    attemptSignIn(std::move(completion));
}

void Auth::attemptSignIn(SignInCompletion completion)
{
    auto finish = [completion](std::optional<AuthUser> user, std::optional<NSError> error) {
        if (completion)
            NSRunLoop::dispatchMain([completion, user, error] { completion(user, error); });
    };
    // A pending retry is cancelled, because this attempt takes its place.
    if (signInRetry_)
        signInRetry_->invalidate();
    signInRetry_.reset();
    // renewIDToken compares against this time to space sign-ins at least minRetrySeconds apart.
    lastSignInAttempt_ = NSRunLoop::mainRunLoop().now();
    const QJsonObject body{{"email", email_}, {"password", password_}, {"returnSecureToken", true}};
    const unsigned generation = ++generation_;
    signingIn_ = true;
    std::weak_ptr<Auth> weak = weak_from_this();
    post(endpoint(settings_.authURL, "/accounts:signInWithPassword"),
         QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json",
         [weak, generation, finish](const QJsonObject &reply, const std::optional<NSError> &error) {
             auto self = weak.lock();
             if (!self || generation != self->generation_)
                 return;
             const QString idToken = reply.value("idToken").toString();
             // A failure, or a success reply without a token, schedules a retry, releases the
             // waiters and then reports the failure.
             if (error || idToken.isEmpty()) {
                 const NSError failure = error ? *error : NSError(kAuthDomain, 17999, "The sign-in reply holds no token.");
                 self->scheduleSignInRetry(failure.localizedDescription());
                 self->finishSignIn();
                 finish(std::nullopt, failure);
                 return;
             }
             self->signInBackoff_.reset();
             self->user_ = AuthUser{reply.value("localId").toString(), reply.value("email").toString(), false};
             self->adoptTokens(idToken, reply.value("refreshToken").toString(),
                               reply.value("expiresIn").toString());
             self->finishSignIn();
             finish(self->user_, std::nullopt);
         });
}

void Auth::scheduleSignInRetry(const QString &why)
{
    // Each failure makes backoff choose the next wait. The timer retries only while an email is
    // held, which signOut clears.
    const double wait = signInBackoff_.next();
    Console::print(QStringLiteral("Sign-in failed (%1); trying again in %2 s").arg(why).arg(wait));
    std::weak_ptr<Auth> weak = weak_from_this();
    signInRetry_ = NSTimer::timerWithTimeInterval(wait, false, [weak](NSTimer &) {
        if (auto self = weak.lock(); self && !self->email_.isEmpty())
            self->attemptSignIn({});
    });
    NSRunLoop::mainRunLoop().addTimer(signInRetry_, NSRunLoopCommonModes);
}

void Auth::adoptTokens(const QString &idToken, const QString &refreshToken, const QString &expiresIn)
{
    idToken_ = idToken;
    // When the reply carries no refresh token, the previous one is kept.
    if (!refreshToken.isEmpty())
        refreshToken_ = refreshToken;
    bool ok = false;
    double lifetime = expiresIn.toDouble(&ok);
    // A missing, unparsable or non-positive lifetime counts as 3600 seconds.
    if (!ok || lifetime <= 0)
        lifetime = 3600;
    expiresAt_ = NSRunLoop::mainRunLoop().now() + lifetime;
    if (refreshTimer_)
        refreshTimer_->invalidate();
    refreshTimer_.reset();
    if (refreshToken_.isEmpty())
        return;
    std::weak_ptr<Auth> weak = weak_from_this();
    // The refresh runs refreshMargin before expiry, but never sooner than 1 second.
    refreshTimer_ = NSTimer::timerWithTimeInterval(std::max(1.0, lifetime - refreshMargin), false,
                                                   [weak](NSTimer &) {
                                                       if (auto self = weak.lock())
                                                           self->refreshToken([](bool) {});
                                                   });
    NSRunLoop::mainRunLoop().addTimer(refreshTimer_, NSRunLoopCommonModes);
}

void Auth::refreshToken(std::function<void(bool ok)> done)
{
    if (refreshToken_.isEmpty()) {
        done(false);
        return;
    }
    refreshWaiters_.push_back(std::move(done));
    if (refreshWaiters_.size() > 1)
        return; // one refresh at a time; later askers wait for it
    QUrlQuery form;
    form.addQueryItem("grant_type", "refresh_token");
    // Form values are percent-encoded, so the refresh token travels intact.
    form.addQueryItem("refresh_token", QString::fromUtf8(QUrl::toPercentEncoding(refreshToken_)));
    // The generation is only read here, so a refresh does not cancel a sign-in; a sign-in or
    // sign-out makes this reply ignored.
    const unsigned generation = generation_;
    std::weak_ptr<Auth> weak = weak_from_this();
    post(endpoint(settings_.tokenURL, "/token"), form.toString(QUrl::FullyEncoded).toUtf8(),
         "application/x-www-form-urlencoded",
         [weak, generation](const QJsonObject &reply, const std::optional<NSError> &error) {
             auto self = weak.lock();
             if (!self || generation != self->generation_)
                 return;
             const QString idToken = reply.value("id_token").toString();
             const bool ok = !error && !idToken.isEmpty();
             if (ok)
                 self->adoptTokens(idToken, reply.value("refresh_token").toString(),
                                   reply.value("expires_in").toString());
             // Every waiter gets the same outcome from this one request.
             auto waiters = std::move(self->refreshWaiters_);
             self->refreshWaiters_.clear();
             for (auto &w : waiters)
                 w(ok);
         });
}

void Auth::fetchIDToken(std::function<void(const QString &token)> completion)
{
    if (!completion)
        return;
    // During a sign-in, the call is queued and repeated once it ends, so it sees the new token.
    if (signingIn_) {
        std::weak_ptr<Auth> weak = weak_from_this();
        signInWaiters_.push_back([weak, completion] {
            if (auto self = weak.lock())
                self->fetchIDToken(completion);
            else
                completion(QString());
        });
        return;
    }
    // A token counts as fresh until refreshMargin before its expiry.
    const bool fresh = !idToken_.isEmpty() && NSRunLoop::mainRunLoop().now() < expiresAt_ - refreshMargin;
    // A fresh token, an empty one or one that cannot be refreshed is returned as it stands.
    if (fresh || idToken_.isEmpty() || refreshToken_.isEmpty()) {
        const QString token = idToken_;
        NSRunLoop::dispatchMain([completion, token] { completion(token); });
        return;
    }
    std::weak_ptr<Auth> weak = weak_from_this();
    // The refresh outcome is ignored; the caller gets whatever token is held afterwards, the old
    // one if the refresh failed.
    refreshToken([weak, completion](bool) {
        auto self = weak.lock();
        const QString token = self ? self->idToken_ : QString();
        NSRunLoop::dispatchMain([completion, token] { completion(token); });
    });
}

void Auth::renewIDToken(const QString &rejected, std::function<void(const QString &token)> completion)
{
    if (!completion)
        return;
    std::weak_ptr<Auth> weak = weak_from_this();
    const auto afterSignIn = [weak, completion] {
        auto self = weak.lock();
        const QString token = self ? self->idToken_ : QString();
        NSRunLoop::dispatchMain([completion, token] { completion(token); });
    };
    if (signingIn_) {
        signInWaiters_.push_back(afterSignIn);
        return;
    }
    // Someone renewed it meanwhile.
    if (!idToken_.isEmpty() && idToken_ != rejected) {
        afterSignIn();
        return;
    }
    // A new sign-in needs stored credentials and at least minRetrySeconds since the last attempt,
    // so repeated rejections cannot flood the service.
    const bool mayAttempt = !email_.isEmpty()
        && NSRunLoop::mainRunLoop().now() - lastSignInAttempt_ >= minRetrySeconds;
    if (!refreshToken_.isEmpty()) {
        // A refresh is tried first; only when it fails, and the throttle allows it, is a full
        // sign-in started.
        refreshToken([weak, afterSignIn, mayAttempt](bool ok) {
            auto self = weak.lock();
            if (ok || !self || !mayAttempt) {
                afterSignIn();
                return;
            }
            self->attemptSignIn({});
            // The waiter is queued after attemptSignIn has set signingIn_; finishSignIn runs it
            // when the reply arrives.
            self->signInWaiters_.push_back(afterSignIn);
        });
        return;
    }
    if (!mayAttempt) {
        afterSignIn();
        return;
    }
    attemptSignIn({});
    signInWaiters_.push_back(afterSignIn);
}

void Auth::post(const QString &url, const QByteArray &body, const QByteArray &contentType,
                std::function<void(const QJsonObject &, const std::optional<NSError> &)> done)
{
    const QUrl target(url);
    // Only addresses that isSafeEndpoint accepts are contacted; any other fails with code 17020
    // and nothing is sent.
    if (!isSafeEndpoint(target)) {
        NSRunLoop::dispatchMain([done] {
            done({}, NSError(kAuthDomain, 17020,
                             "The sign-in endpoint must use https (or be on this machine)."));
        });
        return;
    }
    // The manager is created on first use and deleted in the destructor.
    if (!network_)
        network_ = new QNetworkAccessManager();
    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Sign-in answers are a few hundred bytes: a larger one is not the service's.
    HostedReplyLimits limits;
    limits.maxBytes = 1024 * 1024;
    limits.deadlineSeconds = 60;
    HostedReply::prepare(request, limits);
    HostedReply::collect(network_->post(request, body), limits, [done](const HostedReplyResult &reply) {
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
        const QJsonObject object = doc.isObject() ? doc.object() : QJsonObject();
        // A transport failure, any status other than 200, or a body that is not a JSON object
        // counts as failed.
        if (!reply.failure.isEmpty() || reply.status != 200 || !doc.isObject()) {
            // The service names the failure (e.g. INVALID_PASSWORD) in error.message; Qt's own
            // error texts are not used, since they quote the URL and its key.
            QString why = object.value("error").toObject().value("message").toString();
            // Without a service message, the reason is the transport failure, then the HTTP
            // status, then "malformed reply".
            if (why.isEmpty())
                why = !reply.failure.isEmpty() ? reply.failure
                    : reply.status != 200    ? QStringLiteral("HTTP %1").arg(reply.status)
                                             : QStringLiteral("malformed reply");
            // The error code is the reply's HTTP status.
            done({}, NSError(kAuthDomain, reply.status, why));
            return;
        }
        done(object, std::nullopt);
    });
}
