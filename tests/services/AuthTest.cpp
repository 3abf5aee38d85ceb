/*
 * Tests the sign-in service against a fake REST server. Without a hosted backend the user is local
 * at once and has no token. With one, the ID token is refreshed a margin before expiry or when a
 * request finds it about to expire, and token requests made during sign-in wait for it. Failed
 * sign-ins leave no user, and a refused sign-in is retried with doubling waits capped at 60 s
 * until sign-out. Auth is reset before and after each test, so no account or timer carries over.
 */
#include "AppTestCase.h"
#include "fixtures/AuthFakeServer.h"

#include "components/auth/Auth.h"
#include "platform/foundation/Console.h"

#include <QRegularExpression>

class AuthTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        Auth::resetForTesting();
    }
    void TearDown() override
    {
        Auth::resetForTesting();
        AppTestCase::TearDown();
    }
    // Turns on the hosted backend, with base for both URLs the configuration takes and the fake
    // server's API key.
    std::shared_ptr<Auth> hosted(const QString &base)
    {
        auto auth = Auth::auth();
        auth->configure({true, base, base, server.apiKey});
        return auth;
    }
    QString token(Auth &auth)
    {
        // The sentinel differs from every real answer, the empty string included, so the wait can
        // tell "no token" apart from "not answered yet".
        QString result = "(none)";
        auth.fetchIDToken([&](const QString &t) { result = t; });
        EXPECT_TRUE(waitFor([&] { return result != "(none)"; }));
        return result;
    }
    AuthFakeServer server;
};

TEST_F(AuthTest, WithoutHostedBackendTheUserIsLocalAtOnceAndHasNoToken)
{
    auto auth = Auth::auth();
    auth->configure({});
    // Without a hosted backend sign-in completes before it returns, which is why the user is
    // checked on the next line with no wait.
    auth->signInWithEmail("a@b.c", "pw");
    ASSERT_TRUE(auth->currentUser());
    EXPECT_TRUE(auth->currentUser()->isLocal);
    EXPECT_EQ(token(*auth), "");
}

TEST_F(AuthTest, SignsInOverRestAndRefreshesTheTokenBeforeItExpires)
{
    auto auth = hosted(server.baseURL());
    bool done = false;
    auth->signInWithEmail(server.email, server.password,
                          [&](const std::optional<AuthUser> &user, const std::optional<NSError> &error) {
                              EXPECT_TRUE(user);
                              EXPECT_FALSE(error);
                              done = true;
                          });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The REST sign-in body must ask the server for a secure token.
    EXPECT_EQ(server.lastSignInBody.value("returnSecureToken").toBool(), true);
    EXPECT_EQ(auth->currentUser()->uid, "uid-1");
    EXPECT_EQ(token(*auth), "id-1");

    advance(3600 - Auth::refreshMargin + 1); // the refresh timer fires a minute before expiry
    ASSERT_TRUE(waitFor([&] { return server.refreshes == 1; }));
    EXPECT_EQ(server.lastRefreshToken, "refresh-1");
    EXPECT_EQ(token(*auth), "id-2");
    // Scans every console line for a token or the password.
    for (const QString &line : Console::lines())
        EXPECT_FALSE(line.contains("id-") || line.contains(server.password)) << "no secret is printed";
}

TEST_F(AuthTest, TokenRequestsMadeDuringSignInWaitForIt)
{
    auto auth = hosted(server.baseURL());
    auth->signInWithEmail(server.email, server.password); // no completion: the launch does not wait
    EXPECT_EQ(token(*auth), "id-1") << "a request made at launch carries the account's token";
}

TEST_F(AuthTest, AnExpiringTokenIsRefreshedWhenARequestAsksForIt)
{
    server.expiresIn = 30; // shorter than the margin: every ask finds it about to expire
    auto auth = hosted(server.baseURL());
    auth->signInWithEmail(server.email, server.password);
    ASSERT_TRUE(waitFor([&] { return auth->currentUser().has_value(); }));
    // The id-1 token from sign-in is already inside the refresh margin, so asking for it first
    // refreshes it once and returns id-2.
    EXPECT_EQ(token(*auth), "id-2");
    EXPECT_EQ(server.refreshes, 1);
}

TEST_F(AuthTest, FailedSignInsLeaveNoUser)
{
    struct Case { const char *name; QString base; QString password; };
    // Only the first case reaches the fake server. The second has nothing listening. The third
    // sends credentials over plain http to a non-local host and must be refused before any
    // connection.
    const std::vector<Case> cases = {
        {"wrong password", server.baseURL(), "nope"},
        {"nothing listening", "http://127.0.0.1:1/v1", server.password},
        {"credentials over plain http to another host", "http://example.invalid/v1", server.password},
    };
    for (const auto &c : cases) {
        auto auth = hosted(c.base);
        std::optional<NSError> failure;
        bool done = false;
        auth->signInWithEmail(server.email, c.password,
                              [&](const std::optional<AuthUser> &, const std::optional<NSError> &e) {
                                  failure = e;
                                  done = true;
                              });
        ASSERT_TRUE(waitFor([&] { return done; })) << c.name;
        EXPECT_TRUE(failure) << c.name;
        EXPECT_FALSE(auth->currentUser()) << c.name;
        EXPECT_EQ(token(*auth), "") << c.name;
    }
    EXPECT_EQ(server.signIns, 1) << "the unsafe endpoint was never contacted";
}

TEST_F(AuthTest, AFailedSignInIsTriedAgainWithAGrowingCappedWaitUntilSignedOut)
{
    auto auth = hosted(server.baseURL());
    auth->signInWithEmail(server.email, "nope");
    // Each failed attempt prints one line starting "Sign-in failed ", so counting these lines
    // counts the attempts the client has finished.
    const auto lines = [] { return Console::lines().filter(QRegularExpression("^Sign-in failed ")); };
    ASSERT_TRUE(waitFor([&] { return lines().size() == 1; }));
    // A refused account, as the virtual clock passes: each attempt comes only when its wait is over.
    const double expected[] = {2, 4, 8, 16, 32, 60, 60, 60};
    for (int i = 0; i < 8; ++i) {
        // Stops half a second short of the wait and checks for 50 ms of real time that attempt i +
        // 2 has not started. The remaining half second must then bring its failure line.
        advance(expected[i] - 0.5);
        EXPECT_FALSE(waitFor([&] { return server.signIns > i + 1; }, 0.05)) << "attempt " << i + 2 << " early";
        advance(0.5);
        ASSERT_TRUE(waitFor([&] { return lines().size() == i + 2; })) << i;
    }
    // Keeps only the N of each line's " in N s" ending.
    const QStringList waits = lines().replaceInStrings(QRegularExpression(".* in (\\d+) s$"), "\\1");
    EXPECT_EQ(waits.mid(0, 8), (QStringList{"2", "4", "8", "16", "32", "60", "60", "60"}))
        << lines().join("\n").toStdString();
    EXPECT_EQ(lines().front(), "Sign-in failed (INVALID_PASSWORD); trying again in 2 s");
    // That is the first attempt plus eight retries.
    EXPECT_EQ(server.signIns, 9) << "at 0, 2, 6, 14, 30, 62, 122, 182 and 242 s";
    EXPECT_FALSE(lines().join(' ').contains("nope")) << "the password is never printed";

    auth->signOut();
    // 120 s covers two capped waits, so any retry still scheduled would have shown up.
    advance(120);
    EXPECT_EQ(server.signIns, 9) << "signing out stops the retries";
}
