/*
 * Exercises the player against real media: a short local clip, a missing file, the bundled intro
 * movie in two URL forms, and a one-segment HLS list written at run time. Each test starts
 * playback, polls with waitFor up to a timeout, then checks status, rate, the current frame or the
 * end-of-item notification. Observers registered with an item as object hear only that item's end,
 * and those registered with nullptr hear every item's.
 */
#include "AppTestCase.h"
#include "Clip.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/AVPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

class AVPlayerTest : public AppTestCase {};

TEST_F(AVPlayerTest, PlaysToEndAndNotifiesOnlyForItsOwnItem)
{
    auto first = AVPlayer::playerWithURL(clipURL());
    auto second = AVPlayer::playerWithURL(clipURL());
    // firstEnds counts ends heard by the item-filtered observer, anyEnds those heard by the
    // unfiltered one.
    int firstEnds = 0, anyEnds = 0;
    auto &centre = NSNotificationCenter::defaultCenter();
    auto own = centre.addObserverForName(AVPlayerItemDidPlayToEndTimeNotification,
                                         first->currentItem().get(),
                                         [&](const NSNotification &) { ++firstEnds; });
    auto any = centre.addObserverForName(AVPlayerItemDidPlayToEndTimeNotification, nullptr,
                                         [&](const NSNotification &n) {
                                             EXPECT_TRUE(n.object == first->currentItem().get() ||
                                                         n.object == second->currentItem().get());
                                             ++anyEnds;
                                         });
    // Only the second player runs here, so the filtered observer must stay at zero while the
    // unfiltered one reaches one.
    second->play();
    ASSERT_TRUE(waitFor([&] { return anyEnds == 1; }, 20));
    EXPECT_EQ(firstEnds, 0) << "another player's end reached the intro's observer";
    EXPECT_FALSE(second->currentFrame().isNull());
    EXPECT_EQ(second->currentFrame().size(), QSize(64, 48));
    // A clip that has played to its end leaves the rate at 0.
    EXPECT_EQ(second->rate(), 0.0f);

    first->play();
    // play() sets the rate to 1 at once, before the end is reached.
    EXPECT_EQ(first->rate(), 1.0f);
    ASSERT_TRUE(waitFor([&] { return firstEnds == 1; }, 20));
    // The unfiltered observer has now heard both players' ends.
    EXPECT_EQ(anyEnds, 2);
    EXPECT_EQ(first->currentItem()->status(), AVPlayerItemStatusReadyToPlay);
    // Duration is in seconds: about 0.6 for this clip, within 0.15.
    EXPECT_NEAR(first->currentItem()->duration(), 0.6, 0.15);
}

TEST_F(AVPlayerTest, MissingFileFailsWithoutCrashingAndPausePlayToggleRate)
{
    auto player = AVPlayer::playerWithURL(QUrl::fromLocalFile(home() + "/none.mp4"));
    EXPECT_TRUE(player->allowsExternalPlayback());
    player->play();
    // A missing file must end in a failed status within 10 s and leave an error description on the
    // item, without crashing.
    ASSERT_TRUE(waitFor([&] { return player->status() == AVPlayerStatusFailed; }, 10));
    EXPECT_FALSE(player->currentItem()->errorDescription().empty());
    // Pausing a failed player still sets the rate to 0.
    player->pause();
    EXPECT_EQ(player->rate(), 0.0f);
}

TEST_F(AVPlayerTest, ReleasingThePlayerFromTheEndNotificationIsSafe)
{
    auto player = AVPlayer::playerWithURL(clipURL());
    bool ended = false;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        AVPlayerItemDidPlayToEndTimeNotification, player->currentItem().get(),
        [&](const NSNotification &) {
            // The lambda captures player by reference, so this reset drops the test's own pointer
            // from inside the notification, which the check below confirms.
            player.reset();
            ended = true;
        });
    player->play();
    ASSERT_TRUE(waitFor([&] { return ended; }, 20));
    EXPECT_EQ(player, nullptr);
    AVPlayer::tearDownReleasedPlayers(); // its pipeline stops before the next test
}

TEST_F(AVPlayerTest, BundledMoviesPlayFromTheCompiledInResources)
{
    // Both spellings the app may use: the bundle's URL and a file URL of the bundle path.
    for (const QUrl &url : {QUrl("qrc:/intro.mov"), QUrl::fromLocalFile(":/intro.mov")}) {
        auto player = AVPlayer::playerWithURL(url);
        player->play();
        // Waits until loading resolves either way, then requires success; the URL is printed to
        // show which spelling failed.
        ASSERT_TRUE(waitFor([&] { return player->status() != AVPlayerStatusUnknown; }, 20))
            << url.toString().toStdString();
        EXPECT_EQ(player->status(), AVPlayerStatusReadyToPlay) << url.toString().toStdString();
        // Paused before the player goes out of scope at the end of the iteration.
        player->pause();
    }
}

// Closing a stream that has played to its end (the player's Done, then its release) is quiet:
// pausing an ended HLS stream made Qt rewind it, a seek GStreamer's HLS demuxer refused with a
// GStreamer-CRITICAL line on the terminal. play() still starts it again from the beginning.
TEST_F(AVPlayerTest, AnEndedStreamPausesAndClosesWithoutGStreamerComplaints)
{
    // Builds a VOD list of one 1 s segment copied from the resources, so the stream ends by
    // itself.
    const QString dir = home() + "/hls";
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QFile::copy(":/sample/files/media/hls/seg00.ts", dir + "/seg00.ts"));
    QFile list(dir + "/index.m3u8");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
               "#EXT-X-PLAYLIST-TYPE:VOD\n#EXTINF:1.000000,\nseg00.ts\n#EXT-X-ENDLIST\n");
    list.close();

    // GStreamer writes straight to the process's stderr.
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    // Flushed first so output buffered earlier reaches the real stderr, not the capture file.
    std::fflush(stderr);
    // saved keeps the original stderr so it can be put back after dup2 points descriptor 2 at the
    // temporary file.
    const int saved = dup(STDERR_FILENO);
    dup2(captured.handle(), STDERR_FILENO);
    {
        // The inner scope releases the player before tearDownReleasedPlayers, so the pipeline's
        // shutdown is captured too.
        auto player = AVPlayer::playerWithURL(QUrl::fromLocalFile(dir + "/index.m3u8"));
        player->play();
        EXPECT_TRUE(waitFor([&] { return player->currentItem()->playedToEnd(); }, 20)); // stderr is restored below
        // Pausing at the end is the step that must not log a CRITICAL line.
        player->pause();
        EXPECT_EQ(player->rate(), 0.0f);
        player->play();
        EXPECT_FALSE(player->currentItem()->playedToEnd()) << "play() after the end starts again";
        EXPECT_EQ(player->rate(), 1.0f);
    }
    AVPlayer::tearDownReleasedPlayers();
    // Flushed again so everything written while redirected lands in the capture before stderr is
    // restored.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    captured.seek(0); // the writes through stderr moved the shared file offset
    const QByteArray said = captured.readAll();
    EXPECT_FALSE(said.contains("CRITICAL")) << said.toStdString();
}
