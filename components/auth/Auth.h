#pragma once

#include "components/database/Database.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/RetryBackoff.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NSTimer;
class QNetworkAccessManager;

struct AuthSettings {
    // Hosted: signs in over the service's REST endpoint. Otherwise the user is a local one, at
    // once, and there is no token.
    bool hosted = false;
    // The sign-in endpoint base: POST <authURL>/accounts:signInWithPassword?key=<apiKey>.
    QString authURL;
    // The token endpoint base: POST <tokenURL>/token?key=<apiKey> (refresh-token grant).
    QString tokenURL;
    QString apiKey;
};

struct AuthUser {
    QString uid;
    QString email;
    bool isLocal = false;
};

// The sign-in client. Tokens and passwords live only in memory and are never printed. The ID
// token is refreshed a minute before it expires, and on demand when a request needs it. A sign-in
// that fails (no network yet, the service down, a refusal) is tried again with a growing wait
// (RetryBackoff: 2 s doubling to 60 s), and at once when a request is refused for want of a
// token, but never sooner than minRetrySeconds after the last attempt; each failure is a console
// line. Signing out stops the retries.
class Auth final : public DatabaseTokenSource, public std::enable_shared_from_this<Auth> {
public:
    using SignInCompletion =
        std::function<void(const std::optional<AuthUser> &user, const std::optional<NSError> &error)>;

    static std::shared_ptr<Auth> auth();
    // Replaces the shared client's settings and signs the current user out.
    void configure(const AuthSettings &settings);
    static void resetForTesting();

    // The completion, if any, runs on the main thread.
    void signInWithEmail(const QString &email, const QString &password,
                         SignInCompletion completion = {});
    void signOut();
    std::optional<AuthUser> currentUser() const { return user_; }

    void fetchIDToken(std::function<void(const QString &token)> completion) override;
    void renewIDToken(const QString &rejected, std::function<void(const QString &token)> completion) override;

    // Seconds before expiry at which the token is renewed.
    static constexpr double refreshMargin = 60.0;
    // The shortest time between two sign-in attempts.
    static constexpr double minRetrySeconds = 2.0;

    ~Auth() override;

private:
    Auth() = default;
    void post(const QString &url, const QByteArray &body, const QByteArray &contentType,
              std::function<void(const QJsonObject &reply, const std::optional<NSError> &)> done);
    void refreshToken(std::function<void(bool ok)> done);
    void finishSignIn();
    // One attempt with the remembered account; a failure schedules the next.
    void attemptSignIn(SignInCompletion completion);
    void scheduleSignInRetry(const QString &why);
    void adoptTokens(const QString &idToken, const QString &refreshToken, const QString &expiresIn);
    QString endpoint(const QString &base, const QString &path) const;

    AuthSettings settings_;
    std::optional<AuthUser> user_;
    QString idToken_;
    QString refreshToken_;
    double expiresAt_ = 0;
    unsigned generation_ = 0; // bumped on sign-out, so late replies of an old session are dropped
    std::shared_ptr<NSTimer> refreshTimer_;
    std::vector<std::function<void(bool)>> refreshWaiters_;
    // Token requests made while a sign-in is on its way wait for its answer.
    bool signingIn_ = false;
    std::vector<std::function<void()>> signInWaiters_;
    QNetworkAccessManager *network_ = nullptr;
    // The account signed in with, kept (in memory) to sign in again after a failure.
    QString email_;
    QString password_;
    RetryBackoff signInBackoff_;
    std::shared_ptr<NSTimer> signInRetry_;
    double lastSignInAttempt_ = -1e9;
};
