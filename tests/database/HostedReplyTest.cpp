// Hosted replies that are too large, cut short or trickled fail once, plainly, within bounds:
// nothing is delivered, nothing waits for ever, and the log names what went wrong.
#include "DatabaseTestSupport.h"

#include "platform/foundation/RunLoop.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// Answers every request with a scripted reply: the head and the body at once, or the body a
// byte at a time (every 20 ms of real time), and the connection closed or kept open.
class ScriptedServer final {
public:
    QByteArray reply;
    bool trickle = false;
    bool closeAfter = true;

    bool start()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    void serve(QTcpSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            if (!request->contains("\r\n\r\n"))
                return;
            if (!trickle) {
                socket->write(reply);
                if (closeAfter)
                    socket->disconnectFromHost();
                return;
            }
            const qsizetype head = reply.indexOf("\r\n\r\n") + 4;
            socket->write(reply.left(head));
            auto timer = new QTimer(socket);
            auto sent = std::make_shared<qsizetype>(head);
            QObject::connect(timer, &QTimer::timeout, socket, [this, socket, sent] {
                if (*sent < reply.size())
                    socket->write(reply.mid((*sent)++, 1));
            });
            timer->start(20);
        });
    }
    QTcpServer server_;
};

QtMessageHandler chained = nullptr;
QStringList *qtMessages = nullptr;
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
        chained = qInstallMessageHandler(recordQt);
    }
    void TearDown() override
    {
        Database::resetForTesting();
        qInstallMessageHandler(chained);
        qtMessages = nullptr;
        DatabaseTestCase::TearDown();
    }
    QStringList messages;
};

QByteArray head(const QByteArray &extra)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + extra + "\r\n";
}

TEST_F(HostedReplyTest, TooLargeCutShortOrTrickledRepliesFailOnceAndPlainly)
{
    const QByteArray big = "[" + QByteArray("1,").repeated(2500) + "1]";
    struct Case {
        const char *name;
        QByteArray reply;
        bool trickle, closeAfter;
        const char *logged;
    };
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
        ScriptedServer server;
        server.reply = c.reply;
        server.trickle = c.trickle;
        server.closeAfter = c.closeAfter;
        ASSERT_TRUE(server.start());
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
            NSRunLoop::mainRunLoop().runUntil([] { return false; }, 0.3); // a few bytes arrive
            advance(121);
        }
        ASSERT_TRUE(waitFor([&] { return log.lines().size() > before; }));
        NSRunLoop::mainRunLoop().runUntil([] { return false; }, 0.1);
        const QStringList said = log.lines().mid(before);
        ASSERT_EQ(said.size(), 1) << said.join("\n").toStdString();
        EXPECT_TRUE(said[0].startsWith("Database read of /Banner failed: ")) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(c.logged)) << said[0].toStdString();
        EXPECT_FALSE(said[0].contains("HTTP 200"));
        EXPECT_FALSE(called);
        Database::resetForTesting();
    }
    EXPECT_TRUE(messages.filter("not open").isEmpty()) << messages.join("\n").toStdString();
}

} // namespace
