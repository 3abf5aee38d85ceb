/*
 * Checks end to end that the player follows a plain list reply. A local HTTP server serves a file
 * holding one clip URL under an .m3u8 path, and the player must play that clip to its end. A
 * second list whose only entry names itself must drive the player to a failed status.
 */
#include "AppTestCase.h"

#include "components/httpserver/EmbeddedHttpServer.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/media/AVPlayer.h"

namespace {
// The clip sits one folder above the test folder, under media, and is served as /tiny.mp4.
QString clipPath()
{
    return QStringLiteral(MIRVO_TEST_DIR "/../media/tiny.mp4");
}
} // namespace

class PlainPlaylistPlayerTest : public AppTestCase {};

// The served file holds one URL alone; the player plays what it names. A list that names itself
// ends in a failure, not a loop.
TEST_F(PlainPlaylistPlayerTest, PlaysTheFirstEntryOfAPlainListReply)
{
    EmbeddedHttpServer server;
    // Port 0 lets the system pick a free port, which port() reports for building the URLs.
    ASSERT_TRUE(server.startOn(QHostAddress::LocalHost, 0));
    const QString base = QString("http://127.0.0.1:%1").arg(server.port());
    auto &files = NSFileManager::defaultManager();
    ASSERT_TRUE(files.writeDataAtomically((base + "/tiny.mp4").toUtf8(), home() + "/channel"));
    // A relative entry: resolved against /loop.m3u8 it names the list itself.
    ASSERT_TRUE(files.writeDataAtomically("loop.m3u8", home() + "/loop"));
    server.shareFile("/mirvo.m3u8", home() + "/channel", "application/vnd.apple.mpegurl");
    server.shareFile("/loop.m3u8", home() + "/loop", "application/vnd.apple.mpegurl");
    server.shareFile("/tiny.mp4", clipPath(), "video/mp4");

    const QUrl local(base + "/mirvo.m3u8");
    auto player = AVPlayer::playerWithURL(local);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->currentItem()->playedToEnd(); }, 20));
    // The item keeps the list's URL, not the URL of the entry that was played.
    EXPECT_EQ(player->currentItem()->URL(), local);
    EXPECT_EQ(player->currentFrame().size(), QSize(64, 48));

    auto looping = AVPlayer::playerWithURL(QUrl(base + "/loop.m3u8"));
    looping->play();
    ASSERT_TRUE(waitFor([&] { return looping->status() == AVPlayerStatusFailed; }, 20));
}
