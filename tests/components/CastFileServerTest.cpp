/*
 * Tests the shared cast file server, which gives TVs HTTP URLs for files in the sample folder and
 * for bundled resources, then serves those files. Setup writes sample files into the folder,
 * including one just over 3 MB. It also writes a file holding SECRET outside the folder, adds a
 * file link and a folder link that both lead out of it, and reads the server's port. The tests
 * cover URL building for an address, path containment against traversal, encoding and links, byte
 * ranges with HEAD and content types, and serving on kept and abandoned connections. Every served
 * body is compared with the bytes written in setup.
 */
#include "AppTestCase.h"
#include "RawHttp.h"

#include "components/database/SampleCatalogue.h"
#include "components/httpserver/CastFileServer.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {
// Fills a buffer with letters that depend on their position, so a body read from a wrong offset
// does not match. For example, i=0 gives 'a' and i=1 gives 'h'. The i/26 term shifts each 26-byte
// block, so i=26 gives (182+1)%26=1, which is 'b' rather than 'a' again.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 26) % 26);
    return bytes;
}

class CastFileServerTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        folder = SampleCatalogue::defaultFolder();
        // mkpath also creates media, so every later put has its parent folder.
        ASSERT_TRUE(QDir().mkpath(folder + "/media/hls"));
        put(folder + "/media/film.mp4", film);
        put(folder + "/media/big.mp4", big);
        put(folder + "/media/a poster.jpg", "JPEG");
        put(folder + "/media/hls/index.m3u8", "#EXTM3U\n");
        // This file sits outside the sample folder. Its content is what every containment check
        // looks for.
        put(home() + "/secret.txt", "SECRET");
        // Two links lead out of the folder: link.mp4 points at the outside file, and out points at
        // the whole home folder.
        ASSERT_TRUE(QFile::link(home() + "/secret.txt", folder + "/media/link.mp4"));
        ASSERT_TRUE(QFile::link(home(), folder + "/out"));
        port = server().port();
        // A zero port would mean the shared server is not listening.
        ASSERT_NE(port, 0);
    }
    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static CastFileServer &server() { return CastFileServer::shared(); }

    QString folder;
    quint16 port = 0;
    const QByteArray film = pattern(1000);
    const QByteArray big = pattern(3 * 1024 * 1024 + 17); // crosses the 1 MB sendfile steps
};
} // namespace

TEST_F(CastFileServerTest, URLsAreGivenForSampleFilesAndHandedOutResourcesOnly)
{
    // The URL's host is the address passed in, so the expected URLs below carry 10.1.2.3.
    const QHostAddress here("10.1.2.3");
    const QString base = QString("http://10.1.2.3:%1").arg(port);
    struct Case {
        QString file;
        QString url;
    };
    // Only real files inside the folder get a URL. File URLs and paths with .. are normalised
    // first, and spaces are percent-encoded. Links leading out, outside paths, missing files,
    // relative paths and other schemes all give an empty string.
    const Case cases[] = {
        {folder + "/media/film.mp4", base + "/sample/media/film.mp4"},
        {QUrl::fromLocalFile(folder + "/media/film.mp4").toString(), base + "/sample/media/film.mp4"},
        {folder + "/media/../media/a poster.jpg", base + "/sample/media/a%20poster.jpg"},
        {folder + "/media/link.mp4", ""},     // a link out of the folder
        {folder + "/out/secret.txt", ""},     // a folder linked out
        {home() + "/secret.txt", ""},
        {folder + "/../secret.txt", ""},
        {folder + "/media/missing.mp4", ""},
        {"media/film.mp4", ""},               // relative
        {"http://tv.example/film.mp4", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(server().urlForLocalFile(c.file, here), c.url) << c.file.toStdString();
    // An IPv6 host is put in brackets before the port.
    EXPECT_EQ(server().urlForLocalFile(folder + "/media/film.mp4", QHostAddress("fe80::1")),
              QString("http://[fe80::1]:%1/sample/media/film.mp4").arg(port));
    // An IPv4-mapped IPv6 address is written as plain IPv4, so the URL matches the one built from
    // 10.1.2.3.
    EXPECT_EQ(server().urlForLocalFile(folder + "/media/film.mp4", QHostAddress("::ffff:10.1.2.3")),
              base + "/sample/media/film.mp4");
    // Resource paths map under /bundle/. A missing resource and an ordinary file path both give an
    // empty string.
    EXPECT_EQ(server().urlForResource(":/channel.m3u8", here), base + "/bundle/channel.m3u8");
    EXPECT_EQ(server().urlForResource(":/no-such-image.png", here), "");
    EXPECT_EQ(server().urlForResource("/etc/passwd", here), "");
}

TEST_F(CastFileServerTest, OnlyFilesInsideTheSampleFolderAreServed)
{
    struct Case {
        QByteArray target;
        int status;
    };
    // Only the two real files answer 200. Every traversal form must give 404: plain,
    // percent-encoded in either case, double-encoded, dot segments, doubled slashes, absolute
    // paths, links, an embedded NUL, a folder, or a resource never handed out.
    const Case cases[] = {
        {"/sample/media/film.mp4", 200},
        {"/sample/media/a%20poster.jpg", 200},
        {"/sample/../secret.txt", 404},
        {"/sample/media/../../secret.txt", 404},
        {"/sample/%2e%2e/secret.txt", 404},
        {"/sample/%2E%2E%2Fsecret.txt", 404},
        {"/sample/media%2f..%2f..%2fsecret.txt", 404},
        {"/sample/%252e%252e/secret.txt", 404}, // decoded once: a name, not a step up
        {"/sample/./media/film.mp4", 404},
        {"/sample//etc/passwd", 404},
        {"/sample/%2Fetc%2Fpasswd", 404},
        {"/sample/" + QByteArray(QFile::encodeName(home()).toPercentEncoding()) + "/secret.txt", 404},
        {"/sample/media/link.mp4", 404},        // a link out
        {"/sample/out/secret.txt", 404},        // a linked folder out
        {"/sample/media/film.mp4%00.jpg", 404},
        {"/sample/media", 404},                 // a folder
        {"/sample/media/missing.mp4", 404},
        {"/sample/", 404},
        {"/bundle/channel.m3u8/../Main.storyboard.json", 404},
        {"/bundle/Main.storyboard.json", 404}, // a resource never handed out
        {"/other", 404},
    };
    for (const Case &c : cases) {
        const RawHttp::Reply reply = RawHttp::get(port, c.target);
        // The reply head is streamed into the message, so a wrong status shows what the server
        // sent.
        EXPECT_EQ(reply.status(), c.status) << c.target.toStdString() << "\n" << reply.head.toStdString();
        // The secret content must not appear even in an error body.
        EXPECT_FALSE(reply.body.contains("SECRET")) << c.target.toStdString();
    }
    // Absolute form, as a proxy would send it.
    EXPECT_EQ(RawHttp::get(port, "http://host/sample/media/film.mp4").body, film);
    EXPECT_EQ(RawHttp::get(port, "http://host/sample/../secret.txt").status(), 404);
}

TEST_F(CastFileServerTest, RangesHeadAndTypesAreAnsweredAsTVsExpect)
{
    struct Case {
        QByteArray target;
        QByteArray range;
        int status;
        QByteArray contentRange;
        qint64 start, length; // of the file
        const QByteArray *file;
    };
    const QByteArray film4 = "/sample/media/film.mp4";
    const Case cases[] = {
        {film4, "", 200, "", 0, 1000, &film},
        {film4, "bytes=0-99", 206, "bytes 0-99/1000", 0, 100, &film},
        {film4, "bytes=500-599", 206, "bytes 500-599/1000", 500, 100, &film},
        {film4, "bytes=-100", 206, "bytes 900-999/1000", 900, 100, &film},
        {film4, "bytes=-5000", 206, "bytes 0-999/1000", 0, 1000, &film},
        {film4, "bytes=900-", 206, "bytes 900-999/1000", 900, 100, &film},
        {film4, "bytes=990-5000", 206, "bytes 990-999/1000", 990, 10, &film},
        {film4, "bytes=999-999", 206, "bytes 999-999/1000", 999, 1, &film},
        {film4, "bytes=1000-", 416, "bytes */1000", 0, 0, &film},
        {film4, "bytes=-0", 416, "bytes */1000", 0, 0, &film},
        {film4, "bytes=5-1", 200, "", 0, 1000, &film},    // malformed: ignored
        {film4, "bytes=0-1,5-6", 200, "", 0, 1000, &film}, // several: the whole
        {film4, "items=0-1", 200, "", 0, 1000, &film},
        {"/sample/media/big.mp4", "", 200, "", 0, big.size(), &big},
        {"/sample/media/big.mp4", "bytes=1048570-2097160", 206, "bytes 1048570-2097160/3145745", 1048570, 1048591,
         &big},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " " + c.range.toStdString());
        // The Range field is added only when the case has one, so the 200 cases send no Range at
        // all.
        const QByteArray fields = c.range.isEmpty() ? QByteArray() : "Range: " + c.range + "\r\n";
        const RawHttp::Reply reply = RawHttp::get(port, c.target, fields);
        EXPECT_EQ(reply.status(), c.status);
        EXPECT_EQ(reply.field("Content-Range"), c.contentRange);
        EXPECT_EQ(reply.field("Content-Length").toLongLong(), c.length);
        EXPECT_EQ(reply.field("Accept-Ranges"), "bytes");
        // Each case is compared with the slice of its source. For a 416, start 0 and length 0
        // expect an empty body.
        EXPECT_TRUE(reply.body == c.file->mid(c.start, c.length)) << reply.body.size();
        // A HEAD with the same field must give the same status and length but no body.
        const RawHttp::Reply head = RawHttp::get(port, c.target, fields, "HEAD");
        EXPECT_EQ(head.status(), c.status);
        EXPECT_EQ(head.field("Content-Length").toLongLong(), c.length);
        EXPECT_EQ(head.body, "");
    }
    struct Type {
        QByteArray target;
        QByteArray type;
    };
    // The URL is built for LocalHost only to learn the resource's path, which is then requested on
    // the local port.
    const QString bundled = server().urlForResource(":/channel.m3u8", QHostAddress::LocalHost);
    const Type types[] = {
        {"/sample/media/film.mp4", "video/mp4"},
        {"/sample/media/a%20poster.jpg", "image/jpeg"},
        {"/sample/media/hls/index.m3u8", "application/vnd.apple.mpegurl"},
        {QUrl(bundled).path().toUtf8(), "application/vnd.apple.mpegurl"},
    };
    for (const Type &t : types)
        EXPECT_EQ(RawHttp::get(port, t.target).field("Content-Type"), t.type) << t.target.toStdString();
    QFile resource(":/channel.m3u8");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray content = resource.readAll();
    EXPECT_EQ(RawHttp::get(port, QUrl(bundled).path().toUtf8()).body, content);
    // Ranges apply to bundled resources too: bytes=1-3 returns 3 bytes starting at offset 1.
    EXPECT_EQ(RawHttp::get(port, QUrl(bundled).path().toUtf8(), "Range: bytes=1-3\r\n").body, content.mid(1, 3));
}

// A TV keeps its connection and reads range after range.
TEST_F(CastFileServerTest, RangesFollowOneAnotherOnAKeptConnection)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Three ranges are read in order on one socket, so each reply must end exactly where its range
    // does, or the next reply is misread.
    for (const auto &[first, last] : {std::pair{0, 9}, std::pair{100, 199}, std::pair{990, 999}}) {
        socket.write("GET /sample/media/film.mp4 HTTP/1.1\r\nHost: t\r\nRange: bytes=" + QByteArray::number(first)
                     + '-' + QByteArray::number(last) + "\r\n\r\n");
        QByteArray bytes;
        const qsizetype want = last - first + 1;
        // Reads until the head has ended and at least want body bytes follow it. For 0-9 that is
        // 10 bytes. A five-second silence breaks out and leaves the checks below to fail.
        while (bytes.indexOf("\r\n\r\n") < 0 || bytes.size() - bytes.indexOf("\r\n\r\n") - 4 < want)
            if (!socket.waitForReadyRead(5000))
                break;
            else
                bytes += socket.readAll();
        const RawHttp::Reply reply = RawHttp::parse(bytes);
        EXPECT_EQ(reply.status(), 206);
        EXPECT_EQ(reply.body, film.mid(first, want));
    }
}

// TVs drop connections in the middle of a film (a seek, a stop): the server goes on serving.
TEST_F(CastFileServerTest, AClientHangingUpMidFileLeavesTheServerServing)
{
    // Each of three connections asks for the large file, waits for its first bytes, then aborts
    // while the transfer is still running.
    for (int i = 0; i < 3; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write("GET /sample/media/big.mp4 HTTP/1.1\r\nHost: t\r\n\r\n");
        ASSERT_TRUE(socket.waitForReadyRead(5000));
        socket.abort();
    }
    // After the hang-ups, a fresh request must still get the whole small file.
    EXPECT_EQ(RawHttp::get(port, "/sample/media/film.mp4").body, film);
}
