// Hosted replies that are too large, cut short or trickled fail once, plainly, within bounds:
// nothing is delivered, nothing waits for ever, and the log names what went wrong.
#include "DatabaseTestSupport.h"
#include "fixtures/LoopbackHttpServer.h"

#include "platform/foundation/RunLoop.h"


namespace {

QtMessageHandler chained = nullptr;
QStringList *qtMessages = nullptr;
// Collects Qt's own messages and passes each one on to the handler it replaced, so the test can
// look for warnings that contain "not open".
void recordQt(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qtMessages)
        qtMessages->append(message);
    if (chained)
        chained(type, context, message);
}

class HostedReplyTest : public DatabaseTestCase {
protected:
    void SetUp() override
    {
        DatabaseTestCase::SetUp();
        qtMessages = &messages;
        // The log capture's handler is installed when the fixture is built, so it is the one
        // chained here. Messages reach this list first and then the capture. TearDown restores it
        // before the capture is destroyed.
        chained = qInstallMessageHandler(recordQt);
    }
    void TearDown() override
    {
        // The reset comes first, so messages from closing connections are still recorded.
        Database::resetForTesting();
        qInstallMessageHandler(chained);
        qtMessages = nullptr;
        DatabaseTestCase::TearDown();
    }
    QStringList messages;
};

QByteArray head(const QByteArray &extra)
{
    // Builds the status line and headers of a 200 JSON reply. extra supplies more header lines,
    // and the final CRLF ends the headers.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra + "\r\n";
}

TEST_F(HostedReplyTest, TooLargeCutShortOrTrickledRepliesFailOnceAndPlainly)
{
    // 2500 copies of "1," inside brackets make 5003 bytes, above the 1000-byte limit set below.
    const QByteArray big = "[" + QByteArray("1,").repeated(2500) + "1]";
    struct Case {
        const char *name;
        QByteArray reply;
        bool trickle, closeAfter;
        const char *logged;
    };
    // The chunked case gives no length up front, so only counting received bytes can catch it. The
    // cut-short case announces 900 bytes, sends 10 and closes. The trickled case sends 900 spaces
    // one byte at a time and never closes, so only the 120 s limit can end the read.
    const Case cases[] = {
        {"announced too large", head("Content-Length: " + QByteArray::number(big.size()) + "\r\n") + big,
         false, true, "reply larger than 1000 bytes"},
        {"too large, no length given",
         head("Transfer-Encoding: chunked\r\n") + QByteArray::number(big.size(), 16) + "\r\n" + big
             + "\r\n0\r\n\r\n",
         false, true, "reply larger than 1000 bytes"},
        {"cut short", head("Content-Length: 900\r\n") + "{\"apk\": tr", false, true, "RemoteHostClosedError"},
        {"trickled", head("Content-Length: 900\r\n") + QByteArray(900, ' '), true, false,
         "no complete reply within 120 s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server;
        server.fallback = c.trickle ? LoopbackHttpServer::byteByByte(c.reply, c.closeAfter)
                                    : LoopbackHttpServer::Reply(c.reply);
        server.fallback.close = c.closeAfter;
        DatabaseSettings settings;
        settings.backend = DatabaseSettings::Backend::hosted;
        settings.hostedURL = server.url();
        settings.replyLimits.maxBytes = 1000;
        settings.replyLimits.idleSeconds = 2; // real time: the trickle keeps it from firing
        Database::configure(settings);

        const qsizetype before = log.lines().size();
        bool called = false;
        Database::database()->reference().child("Banner").observeSingleEventOfType(
            DataEventType::value, [&](const DataSnapshot &) { called = true; });
        if (c.trickle) {
            ASSERT_TRUE(waitFor([&] { return server.requests.size() == 1; })); // the trickle has begun
            // After the first request arrives, the test clock jumps past the 120 s limit while the
            // trickle is still running.
            advance(121);
        }
        ASSERT_TRUE(waitFor([&] { return log.lines().size() > before; }));
        // The client has let go of the connection: the read is over, and everything it had to say said.
        ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; }));
        const QStringList said = log.lines().mid(before);
        // Each failure must produce exactly one log line, prefixed with the read's path.
        ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
        EXPECT_TRUE(said[0].startsWith("Database read of /Banner failed: ")) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(c.logged)) << said[0].toStdString();
        // The 200 status must not appear as the reason for the failure.
        EXPECT_FALSE(said[0].contains("HTTP 200"));
        EXPECT_FALSE(called);
        // The reset inside the loop means each case configures a fresh client against its own
        // server, which goes away at the end of the iteration.
        Database::resetForTesting();
    }
    EXPECT_TRUE(messages.filter("not open").isEmpty()) << messages.join("\n").toStdString();
}

} // namespace
