#include "AppTestCase.h"

#include "components/httpserver/EmbeddedHttpServer.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <thread>

namespace {
const QByteArray kPlaylistType = "application/vnd.apple.mpegurl";

class EmbeddedHttpServerTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        file = home() + "/channel";
        write("http://tv.example/one.m3u8");
        server = std::make_unique<EmbeddedHttpServer>();
        server->shareFile("/mirvo.m3u8", file, kPlaylistType);
        ASSERT_TRUE(server->startOn(QHostAddress::LocalHost, 0));
    }
    void TearDown() override
    {
        server.reset();
        AppTestCase::TearDown();
    }
    void write(const QByteArray &bytes)
    {
        ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(bytes, file));
    }
    // Sends raw bytes and returns everything the server sends back before it closes or goes quiet.
    QByteArray exchange(const QByteArray &request, int quietMilliseconds = 300)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(request);
        socket.waitForBytesWritten(2000);
        QByteArray reply;
        while (socket.waitForReadyRead(quietMilliseconds))
            reply += socket.readAll();
        return reply + socket.readAll();
    }

    QString file;
    std::unique_ptr<EmbeddedHttpServer> server;
};
} // namespace

TEST_F(EmbeddedHttpServerTest, ARealClientGetsTheFileAsItIsAtEachRequest)
{
    QNetworkAccessManager manager;
    const QUrl url(QString("http://127.0.0.1:%1/mirvo.m3u8?t=1").arg(server->port()));
    const auto get = [&] {
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), kPlaylistType);
        return reply->readAll();
    };
    EXPECT_EQ(get(), "http://tv.example/one.m3u8");
    write("http://tv.example/2");
    EXPECT_EQ(get(), "http://tv.example/2");
}

TEST_F(EmbeddedHttpServerTest, EveryOtherRequestGetsACleanErrorAndNothingElse)
{
    struct Case {
        std::string request;
        const char *statusLine;
    };
    const Case cases[] = {
        {"GET /other HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404"},
        {"GET /mirvo.m3u8/../../../etc/passwd HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404"},
        {"GET /..%2F..%2Fetc%2Fpasswd HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404"},
        {"GET /channel HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 404"},
        {"POST /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405"},
        {"DELETE /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\n\r\n", "HTTP/1.1 405"},
        {"this is not http\r\n\r\n", "HTTP/1.1 400"},
        {"GET /mirvo.m3u8 HTTP/1.1\r\nBroken header line\r\n\r\n", "HTTP/1.1 400"},
        {"GET /mirvo.m3u8 HTTP/1.1\r\nContent-Length: -4\r\n\r\n", "HTTP/1.1 400"},
        {"GET /mirvo.m3u8 HTTP/1.1\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", "HTTP/1.1 400"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        const QByteArray reply = exchange(QByteArray::fromStdString(c.request));
        EXPECT_TRUE(reply.startsWith(c.statusLine)) << reply.toStdString();
        EXPECT_FALSE(reply.contains("tv.example")) << reply.toStdString();
    }
    // Garbage after a good request on a kept-alive connection.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("GET /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(socket.waitForReadyRead(2000));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 200"));
    socket.write("\x01\x02\x03\r\n\r\n");
    ASSERT_TRUE(socket.waitForReadyRead(2000));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 400"));
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(2000));

    const QByteArray head = exchange("HEAD /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200")) << head.toStdString();
    EXPECT_TRUE(head.contains("Content-Length: 26")) << head.toStdString();
    EXPECT_TRUE(head.endsWith("\r\n\r\n")) << head.toStdString();
}

TEST_F(EmbeddedHttpServerTest, IdleAndSlowClientsAreClosed)
{
    server->setIdleTimeoutMilliseconds(200);
    ASSERT_TRUE(server->startOn(QHostAddress::LocalHost, 0));
    for (const QByteArray &partial : {QByteArray(), QByteArray("GET /mirvo.m3u8 HTTP/1.1\r\nHo")}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(partial);
        EXPECT_TRUE(socket.waitForDisconnected(3000)) << partial.toStdString();
    }
}

TEST_F(EmbeddedHttpServerTest, ATakenPortFailsTheStartWithItsReason)
{
    EmbeddedHttpServer second;
    NSError error;
    EXPECT_FALSE(second.startOn(QHostAddress::LocalHost, server->port(), &error));
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(error.code(), EADDRINUSE);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // Letting a server go frees its port.
    const quint16 port = server->port();
    server.reset();
    EXPECT_TRUE(second.startOn(QHostAddress::LocalHost, port, &error));
}

// A writer swaps a long and a short URL while clients read: every reply is one of them whole.
TEST_F(EmbeddedHttpServerTest, RepliesAreNeverTornWhileTheFileIsReplaced)
{
    const QByteArray longURL = "http://tv.example/" + QByteArray(4000, 'a') + ".m3u8";
    const QByteArray shortURL = "http://tv.example/b";
    std::atomic<bool> done{false};
    write(shortURL);
    std::thread writer([&] {
        for (int i = 0; !done; ++i)
            NSFileManager::defaultManager().writeDataAtomically(i % 2 ? longURL : shortURL, file);
    });
    // Until both have been read back (a busy machine may starve the writer for a while).
    bool sawLong = false, sawShort = false;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; (i < 150 || !(sawLong && sawShort)) && clock.elapsed() < 20000; ++i) {
        const QByteArray reply = exchange("GET /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 2000);
        const QByteArray body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
        EXPECT_TRUE(body == longURL || body == shortURL) << body.left(80).toStdString();
        sawLong = sawLong || body == longURL;
        sawShort = sawShort || body == shortURL;
    }
    done = true;
    writer.join();
    EXPECT_TRUE(sawLong && sawShort);
}
