// What only the hosted protocol can get wrong: the request's form, credentials, and the
// service's refusals and failures, none of which may call a completion or leak the token.
#include "DatabaseTestSupport.h"

#include "components/database/DatabaseQueryParams.h"
#include "components/database/EmbeddedStore.h"
#include "components/database/HostedBackend.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/foundation/RunLoop.h"

#include <QJsonObject>

namespace {

// Posts the completion to the main queue, so the token always arrives asynchronously. The token is
// copied when fetchIDToken is called, so changing it affects only later fetches.
class TokenSource final : public DatabaseTokenSource {
public:
    QString token;
    void fetchIDToken(std::function<void(const QString &)> completion) override
    {
        NSRunLoop::dispatchMain([completion, t = token] { completion(t); });
    }
};

class HostedBackendTest : public DatabaseTestCase {
protected:
    void SetUp() override
    {
        DatabaseTestCase::SetUp();
        fake = std::make_unique<FakeHostedDatabase>(home() + "/fake");
        QString error;
        // The fake serves its own store, seeded with Banner/apk set to true, and requires this
        // token.
        ASSERT_TRUE(fake->store().write({"Banner"}, QJsonObject{{"apk", true}}, &error));
        fake->setRequiredToken("secret-token");
        ASSERT_TRUE(fake->start());
        tokens = std::make_shared<TokenSource>();
        tokens->token = "secret-token";
        DatabaseSettings settings;
        settings.backend = DatabaseSettings::Backend::hosted;
        // The trailing slash must not give a doubled slash: the request log below expects
        // /Banner/apk.json.
        settings.hostedURL = fake->url() + "/";
        Database::configure(settings, tokens);
        root = Database::database()->reference();
    }
    void TearDown() override
    {
        // The database is reset and the fake is stopped before the token check, so lines logged
        // while either shuts down are included.
        Database::resetForTesting();
        fake.reset();
        EXPECT_TRUE(log.lines().filter("secret-token").isEmpty()) << "the token reached the log";
        DatabaseTestCase::TearDown();
    }
    // Starts a read that must fail, waits for its log line and checks nothing was delivered.
    void expectFailure(const DatabaseQuery &query, const QString &logged)
    {
        bool called = false;
        // The count of earlier matching lines lets repeated calls with the same text each wait for
        // a new line.
        const qsizetype before = log.lines().filter(logged).size();
        query.observeSingleEventOfType(DataEventType::value, [&](const DataSnapshot &) {
            called = true;
        });
        EXPECT_TRUE(waitFor([&] { return log.lines().filter(logged).size() > before; }))
            << log.lines().join('\n').toStdString();
        // Draining the main queue gives any wrongly posted completion a chance to run before
        // called is checked.
        NSRunLoop::mainRunLoop().drainMainQueue();
        EXPECT_FALSE(called);
    }

    std::unique_ptr<FakeHostedDatabase> fake;
    std::shared_ptr<TokenSource> tokens;
    std::optional<DatabaseReference> root;
};

TEST_F(HostedBackendTest, RequestsFollowTheServiceSyntaxAndCarryTheToken)
{
    HostedBackend backend("https://mirvo.example", nullptr);
    DatabaseQueryParams params;
    params.order = DatabaseQueryParams::Order::child;
    params.child = "type";
    params.start = QJsonValue("كوم");
    params.end = QJsonValue(QString("كوم") + QChar(0xF8FF));
    params.limitToLast = 30;
    // orderBy, startAt and endAt are sent as percent-encoded JSON texts, and the limit as a bare
    // number.
    EXPECT_EQ(backend.requestURL({"Home"}, params),
              "https://mirvo.example/Home.json?orderBy=%22type%22"
              "&startAt=%22%D9%83%D9%88%D9%85%22&endAt=%22%D9%83%D9%88%D9%85%EF%A3%BF%22"
              "&limitToLast=30");
    // With no order set but a bound given, the request orders by key.
    DatabaseQueryParams page;
    page.end = QJsonValue("-Nabc");
    page.limitToLast = 20;
    EXPECT_EQ(backend.requestURL({"Home"}, page),
              "https://mirvo.example/Home.json?orderBy=%22%24key%22&endAt=%22-Nabc%22&limitToLast=20");
    // The root path becomes /.json. Segments are percent-encoded, so a space or question mark
    // stays inside the path.
    EXPECT_EQ(backend.requestURL({}, DatabaseQueryParams()), "https://mirvo.example/.json");
    EXPECT_EQ(backend.requestURL({"Queries", "a b?"}, DatabaseQueryParams()),
              "https://mirvo.example/Queries/a%20b%3F.json");

    const auto apk = readOnce(root->child("Banner/apk"));
    ASSERT_TRUE(apk);
    EXPECT_EQ(apk->value(), QJsonValue(true));
    ASSERT_EQ(fake->requests().size(), 1);
    // A single read makes exactly one request, and the token travels as the auth query parameter.
    EXPECT_EQ(fake->requests()[0], "GET /Banner/apk.json?auth=secret-token");
}

TEST_F(HostedBackendTest, RefusalsAndOutagesCallNothingBack)
{
    tokens->token.clear(); // signed out: no credentials, the rules refuse
    expectFailure(root->child("Banner"), "Database read of /Banner failed: HTTP 401 Permission denied");
    tokens->token = "secret-token";
    // Ordering by a child the service has no index for is refused, and the service's message must
    // reach the log.
    expectFailure(root->child("Home").queryOrderedByChild("desc").queryLimitedToLast(3),
                  "Index not defined");
    fake->stop();
    // Refused or reset, depending on whether a kept-alive connection was reused.
    expectFailure(root->child("Banner"), "Error");
    // The failure lines may name the path but never the URL with its token.
    EXPECT_FALSE(log.lines().join('\n').contains("secret-token")) << "no URL or token in the log";
}

TEST_F(HostedBackendTest, TheTokenNeverTravelsInTheClearBeyondThisMachine)
{
    DatabaseSettings settings;
    settings.backend = DatabaseSettings::Backend::hosted;
    // A plain-http URL to a non-loopback host is refused before any request is sent. The read and
    // the write both log the https rule, and the fake receives nothing.
    settings.hostedURL = "http://mirvo.example";
    Database::configure(settings, tokens);
    expectFailure(Database::database()->reference().child("Banner"), "must use https");
    Database::database()->reference().child("Queries/x").setValue("y");
    EXPECT_TRUE(waitForLog("Database write of /Queries/x failed: the database URL must use https"));
    EXPECT_TRUE(fake->requests().isEmpty());
}

TEST_F(HostedBackendTest, MalformedRepliesAreRejected)
{
    // Truncated JSON, HTML, an empty body, two objects and two comma-separated values must each be
    // rejected.
    for (const QByteArray &body : {QByteArray("{\"apk\": tru"), QByteArray("<html>busy</html>"),
                                  QByteArray(""), QByteArray("{} {}"), QByteArray("1, 2")}) {
        SCOPED_TRACE(body.toStdString());
        fake->setCannedReply(200, body);
        const int before = int(log.lines().size());
        expectFailure(root->child("Banner"), "malformed reply");
        // Each bad reply adds exactly one log line, so the failure is not logged twice along the
        // way.
        EXPECT_EQ(log.lines().size(), before + 1) << "logged once";
    }
}

TEST_F(HostedBackendTest, AFailedWriteIsLoggedOnceWithItsPath)
{
    fake->setCannedReply(401, "{\"error\" : \"Permission denied\"}");
    // childByAutoId gives a fresh key, which the expected log path uses.
    const DatabaseReference entry = root->child("Queries").childByAutoId();
    entry.child("a").setValue("hello");
    ASSERT_TRUE(waitForLog("Database write of /Queries/" + entry.key() + "/a failed"));

    fake->clearCannedReply();
    entry.child("token").setValue("t");
    // A second request means the next write went out. The log then holds the single failed write
    // and no retry.
    ASSERT_TRUE(waitFor([&] { return fake->requests().size() == 2; }));
    // The next write went out after the failed one was dealt with, and the failure was not retried.
    EXPECT_EQ(log.lines().filter("write").size(), 1);
    const auto stored = readOnce(root->child("Queries"));
    ASSERT_TRUE(stored);
    // Only token is stored, because the refused write of a never reached the service's store.
    EXPECT_EQ(stored->childSnapshotForPath(entry.key()).value(), QJsonValue(QJsonObject{{"token", "t"}}));
}

} // namespace
