/*
 * Tests the embedded HTTP server that shares files under fixed paths. Setup writes the home
 * channel file, shares it as /mirvo.m3u8 with the playlist type, and starts the server on a
 * loopback port that the system picks. Requests come from Qt's network client or as raw bytes
 * through RawHttp. They check that each reply shows the file as it is at that moment, even while
 * it is rewritten. They also check that other paths, methods, malformed or oversized heads and
 * request bodies get error statuses and never the file's content. Idle clients must be closed, a
 * taken port must be reported, and a file holding one link can be answered with a redirect.
 */
#include "AppTestCase.h"
#include "RawHttp.h"

#include "components/database/SampleCatalogue.h"
#include "components/httpserver/CastFileServer.h"
#include "components/httpserver/EmbeddedHttpServer.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <thread>

namespace {
// This type is given to every share and expected back in the Content-Type field.
const QByteArray kPlaylistType = "application/vnd.apple.mpegurl";

class EmbeddedHttpServerTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        file = home() + "/channel";
        // The file exists before it is shared, so the first request already has content to serve.
        write("http://tv.example/one.m3u8");
        server = std::make_unique<EmbeddedHttpServer>();
        server->shareFile("/mirvo.m3u8", file, kPlaylistType);
        // Port 0 lets the system choose a free port. Tests read the chosen one back through
        // server->port().
        ASSERT_TRUE(server->startOn(QHostAddress::LocalHost, 0));
    }
    void TearDown() override
    {
        // The server is destroyed before the base teardown, so it is gone before the fixture's own
        // cleanup runs.
        server.reset();
        AppTestCase::TearDown();
    }
    void write(const QByteArray &bytes)
    {
        // Atomic writing means replacing the file by rename. The in-place test contrasts this with
        // rewriting the same file.
        ASSERT_TRUE(NSFileManager::defaultManager().writeDataAtomically(bytes, file));
    }
    // Sends raw bytes and returns everything the server sends back before it closes or goes quiet.
    QByteArray exchange(const QByteArray &request, int quietMilliseconds = 300)
    {
        return RawHttp::exchange(server->port(), request, quietMilliseconds);
    }

    QString file;
    std::unique_ptr<EmbeddedHttpServer> server;
};
} // namespace

TEST_F(EmbeddedHttpServerTest, ARealClientGetsTheFileAsItIsAtEachRequest)
{
    QNetworkAccessManager manager;
    // The query string must be ignored when the path is matched to the share.
    const QUrl url(QString("http://127.0.0.1:%1/mirvo.m3u8?t=1").arg(server->port()));
    const auto get = [&] {
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only compile in
        // functions that return void, and this lambda returns the body.
        EXPECT_TRUE(waitFor([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), kPlaylistType);
        return reply->readAll();
    };
    EXPECT_EQ(get(), "http://tv.example/one.m3u8");
    // Rewriting between the two requests checks that the second reply shows the new content.
    write("http://tv.example/2");
    EXPECT_EQ(get(), "http://tv.example/2");
}

TEST_F(EmbeddedHttpServerTest, EveryOtherRequestGetsACleanErrorAndNothingElse)
{
    struct Case {
        std::string request;
        const char *statusLine;
    };
    // The shared file's own name, /channel, is not served, because only the share path is. A
    // 20000-byte field gives 431 rather than 400.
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
        {"GET /mirvo.m3u8 HTTP/1.1\r\nX: " + std::string(20000, 'x') + "\r\n\r\n", "HTTP/1.1 431"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        const QByteArray reply = exchange(QByteArray::fromStdString(c.request));
        EXPECT_TRUE(reply.startsWith(c.statusLine)) << reply.toStdString();
        // No error reply may carry the file's content.
        EXPECT_FALSE(reply.contains("tv.example")) << reply.toStdString();
    }
    // Garbage after a good request on a kept-alive connection.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("GET /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_TRUE(socket.waitForReadyRead(2000));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 200"));
    // The connection was kept alive after the 200, so this garbage is read as a second request. It
    // must get a 400, after which the server closes.
    socket.write("\x01\x02\x03\r\n\r\n");
    ASSERT_TRUE(socket.waitForReadyRead(2000));
    EXPECT_TRUE(socket.readAll().startsWith("HTTP/1.1 400"));
    // The state check accepts a close that has already happened before waitForDisconnected is
    // called.
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(2000));

    const QByteArray head = exchange("HEAD /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\n\r\n");
    EXPECT_TRUE(head.startsWith("HTTP/1.1 200")) << head.toStdString();
    EXPECT_TRUE(head.contains("Content-Length: 26")) << head.toStdString();
    // A HEAD reply must end with its blank line and carry no body.
    EXPECT_TRUE(head.endsWith("\r\n\r\n")) << head.toStdString();
}

TEST_F(EmbeddedHttpServerTest, IdleAndSlowClientsAreClosed)
{
    server->setIdleTimeoutMilliseconds(200);
    // startOn is called again after the timeout is set, and the test then connects to whatever
    // port it reports.
    ASSERT_TRUE(server->startOn(QHostAddress::LocalHost, 0));
    // Two cases: a client that sends nothing, and one that stops partway through a field name.
    // Both must be dropped within 3 s, well beyond the 200 ms timeout.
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
    // Binding a second server to the first one's port must fail, leave it stopped, and report
    // EADDRINUSE with a description.
    EXPECT_FALSE(second.startOn(QHostAddress::LocalHost, server->port(), &error));
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(error.code(), EADDRINUSE);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // Letting a server go frees its port.
    const quint16 port = server->port();
    // Destroying the first server must release the port, so the second one can bind to it.
    server.reset();
    EXPECT_TRUE(second.startOn(QHostAddress::LocalHost, port, &error));
}

// A writer swaps a long and a short URL while clients read: every reply is one of them whole.
TEST_F(EmbeddedHttpServerTest, RepliesAreNeverTornWhileTheFileIsReplaced)
{
    // The long URL is thousands of bytes and the short one is a few dozen, so a torn reply cannot
    // equal either one.
    const QByteArray longURL = "http://tv.example/" + QByteArray(4000, 'a') + ".m3u8";
    const QByteArray shortURL = "http://tv.example/b";
    std::atomic<bool> done{false};
    write(shortURL);
    // The writer alternates the two contents until done is set.
    std::thread writer([&] {
        for (int i = 0; !done; ++i)
            NSFileManager::defaultManager().writeDataAtomically(i % 2 ? longURL : shortURL, file);
    });
    // Until both have been read back (a busy machine may starve the writer for a while).
    bool sawLong = false, sawShort = false;
    QElapsedTimer clock;
    clock.start();
    // At least 150 requests are made, and more until both contents have been seen, capped at 20
    // seconds in all.
    for (int i = 0; (i < 150 || !(sawLong && sawShort)) && clock.elapsed() < 20000; ++i) {
        // Connection: close and a two-second quiet period make each exchange end when the server
        // closes.
        const QByteArray reply = exchange("GET /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 2000);
        // If a reply had no blank line, indexOf would give -1 and the body would start at offset
        // 3. That matches neither URL, so the check would fail.
        const QByteArray body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
        EXPECT_TRUE(body == longURL || body == shortURL) << body.left(80).toStdString();
        sawLong = sawLong || body == longURL;
        sawShort = sawShort || body == shortURL;
    }
    // The writer is stopped and joined before the final check, so it does not outlive the locals
    // it captures.
    done = true;
    writer.join();
    EXPECT_TRUE(sawLong && sawShort);
}

// Request bodies are never read nor kept: a request that has one is answered and its connection
// closed; a head past the limits is refused before it is kept.
TEST_F(EmbeddedHttpServerTest, BodiesAndOversizedHeadsAreRefused)
{
    struct Case {
        QByteArray request;
        int status;
    };
    // The head is left open, so each case adds its own fields and the closing blank line.
    const QByteArray get = "GET /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\n";
    QByteArray manyFields = get;
    // 101 extra fields on top of Host must be refused with 431.
    for (int i = 0; i < 101; ++i)
        manyFields += "X-" + QByteArray::number(i) + ": 1\r\n";
    // A declared body gets 413 even on GET and HEAD, while Content-Length 0 is accepted. Duplicate
    // lengths, including ones differing only in case, a length together with chunked, and lengths
    // such as 1e3 or +3 get 400. A 9000-byte target gives 414 even before its line ends. Oversized
    // or too many fields give 431.
    const Case cases[] = {
        {get + "Content-Length: 5\r\n\r\nhello", 413},
        {get + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 413},
        {"HEAD /mirvo.m3u8 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 413},
        {get + "Content-Length: 0\r\n\r\n", 200},
        {get + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc", 400},
        {get + "Content-Length: 0\r\ncontent-length: 0\r\n\r\n", 400},
        {get + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\nabc", 400},
        {get + "Content-Length: 1e3\r\n\r\n", 400},
        {get + "Content-Length: +3\r\n\r\nabc", 400},
        {"POST /mirvo.m3u8 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 405},
        {"GET /" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"GET /" + QByteArray(9000, 'a'), 414}, // before its line even ends
        {get + "X: " + QByteArray(17000, 'x'), 431},
        {manyFields + "\r\n", 431},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.request.left(70).toStdString());
        const RawHttp::Reply reply = RawHttp::parse(exchange(c.request));
        EXPECT_EQ(reply.status(), c.status) << reply.head.toStdString();
        // Only the case that answers 200 may carry the file's content.
        EXPECT_EQ(reply.body.contains("tv.example"), c.status == 200);
    }
}

// A client pushing a large body gets its answer and is let go once the server has drained a
// bounded amount: the body is never stored.
TEST_F(EmbeddedHttpServerTest, AnEndlessBodyGetsItsAnswerAndTheConnectionEnds)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    // A body of 100 GB is declared and none of it is sent before the reply is read.
    socket.write("GET /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\nContent-Length: 100000000000\r\n\r\n");
    // Answered at once, without waiting for the body.
    ASSERT_TRUE(socket.waitForReadyRead(5000));
    const QByteArray reply = socket.readAll();
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 413")) << reply.left(100).toStdString();
    // Sends 1 MiB chunks until the server closes the connection or 64 MiB have been sent. Waiting
    // on each write gives the socket time to notice the close.
    const QByteArray chunk(1 << 20, 'x');
    qint64 sent = 0;
    while (socket.state() == QAbstractSocket::ConnectedState && sent < (64 << 20)) {
        socket.write(chunk);
        sent += chunk.size();
        socket.waitForBytesWritten(1000);
    }
    // Reaching 64 MiB would mean the server never let the connection go.
    EXPECT_LT(sent, 64 << 20) << "the server kept reading";
}

TEST_F(EmbeddedHttpServerTest, AFileHoldingOneLinkIsAnsweredWithARedirectThere)
{
    const QString sample = SampleCatalogue::defaultFolder() + "/media";
    // A real film in the sample folder gives the redirect case a target whose bytes are known.
    ASSERT_TRUE(QDir().mkpath(sample));
    {
        QFile film(sample + "/film.mp4");
        ASSERT_TRUE(film.open(QIODevice::WriteOnly));
        film.write("FILM BYTES");
    }
    const QByteArray sampleURL = QUrl::fromLocalFile(sample + "/film.mp4").toEncoded();
    // Only /mirvo.m3u8 uses redirect mode. /plain.m3u8 shares the same file without it, as a
    // control.
    server->shareFile("/mirvo.m3u8", file, kPlaylistType, EmbeddedHttpServer::FileReply::redirectToLink);
    server->shareFile("/plain.m3u8", file, kPlaylistType);
    const QByteArray castFiles = "http://127.0.0.1:" + QByteArray::number(CastFileServer::shared().port());
    struct Case {
        QByteArray content;
        QByteArray location; // empty: 200
    };
    // A single absolute http or https URL is redirected to. A trailing newline is trimmed, and
    // non-ASCII bytes are percent-encoded. A sample file URL becomes a cast file server URL.
    // Several lines, embedded CR/LF, spaces, other schemes, files outside the sample folder,
    // relative text and empty content all give a plain 200 without Location.
    const Case cases[] = {
        {"http://tv.example/live/one.m3u8", "http://tv.example/live/one.m3u8"},
        {"https://tv.example/a.m3u8?token=1&b=%20", "https://tv.example/a.m3u8?token=1&b=%20"},
        {"http://tv.example/x\n", "http://tv.example/x"},
        {"http://tv.example/\xc3\xbc", "http://tv.example/%C3%BC"},
        {sampleURL, castFiles + "/sample/media/film.mp4"},
        {"#EXTM3U\n", ""},
        {"http://tv.example/1\nhttp://tv.example/2", ""},
        {"http://tv.example/a\r\nSet-Cookie: x=1", ""},
        {"http://tv.example/a b", ""},
        {"ftp://tv.example/x", ""},
        {"file:///etc/passwd", ""},
        {"tv.example/relative", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        write(c.content);
        const RawHttp::Reply reply = RawHttp::get(server->port(), "/mirvo.m3u8");
        EXPECT_EQ(reply.status(), c.location.isEmpty() ? 200 : 302);
        EXPECT_EQ(reply.field("Location"), c.location);
        EXPECT_EQ(reply.body, c.content); // a client that does not follow still reads the file
        // A CR/LF inside the content must never show up as a field of its own.
        EXPECT_EQ(reply.field("Set-Cookie"), "");
        const RawHttp::Reply head = RawHttp::get(server->port(), "/mirvo.m3u8", {}, "HEAD");
        EXPECT_EQ(head.status(), reply.status());
        EXPECT_EQ(head.field("Location"), c.location);
        // The HEAD length is the file's size whether the answer is a 302 or a 200.
        EXPECT_EQ(head.field("Content-Length").toInt(), c.content.size());
        EXPECT_EQ(head.body, "");
        // The plain share keeps answering 200 whatever the file holds.
        EXPECT_EQ(RawHttp::get(server->port(), "/plain.m3u8").status(), 200);
    }
    // Qt's client follows it to the film on the cast file server.
    write(sampleURL);
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/mirvo.m3u8").arg(server->port())))));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), "FILM BYTES");
    // The final URL's port shows that the redirect was followed to the cast file server, not
    // answered by this server.
    EXPECT_EQ(reply->url().port(), CastFileServer::shared().port());
}

// The served file kept in memory must never hide a write: replace-by-rename gives a new inode,
// and a same-size rewrite in place, within one tick of the file system's clock, leaves inode,
// size and times alike.
TEST_F(EmbeddedHttpServerTest, EveryRequestSeesTheLastWriteEvenInPlaceAndOfTheSameSize)
{
    // One kept connection, so that many writes and requests fall within one clock tick.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server->port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    const auto get = [&] {
        socket.write("GET /mirvo.m3u8 HTTP/1.1\r\nHost: a\r\n\r\n");
        QByteArray bytes;
        while (true) {
            // The head is parsed as soon as it is complete, but the body is returned only once it
            // reaches the declared Content-Length.
            const qsizetype end = bytes.indexOf("\r\n\r\n");
            if (end >= 0) {
                const RawHttp::Reply reply = RawHttp::parse(bytes);
                if (reply.body.size() >= reply.field("Content-Length").toInt())
                    return reply.body;
            }
            if (!socket.waitForReadyRead(2000))
                return QByteArray("(no reply)");
            bytes += socket.readAll();
        }
    };
    QFile inPlace(file);
    // Unbuffered, so each in-place write reaches the file before the request that follows it.
    ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    for (int i = 0; i < 300; ++i) {
        // Each content differs from the one before only in a digit and has the same length, so
        // in-place rewrites keep the file size.
        const QByteArray content = "http://tv.example/" + QByteArray::number(i % 10) + ".m3u8";
        // Every fiftieth pass replaces the file by rename. The handle is then reopened because it
        // still refers to the replaced file.
        if (i % 50 == 49) {
            write(content); // now and then a replace-by-rename, as the app writes
            inPlace.close();
            ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        } else {
            ASSERT_TRUE(inPlace.seek(0));
            ASSERT_EQ(inPlace.write(content), content.size());
            // Resizing to the written length leaves the file holding exactly this content.
            ASSERT_TRUE(inPlace.resize(content.size()));
        }
        // The iteration number is streamed, so a stale reply shows which write it missed.
        ASSERT_EQ(get(), content) << i;
    }
}
