/*
 * Drives DownloadManager against a local MediaServer whose Options script each exchange: drops,
 * stalls, statuses, missing lengths, ranges, and ETag or Last-Modified validators. An
 * EventRecorder collects events such as "started:0" and "failed:0". Tests either wait for the
 * recorder to report an end or move virtual time with advance, then check the file's SHA against
 * the source, leftover files in the folder, and the Range header the server logged for the last
 * request. makeManager replaces the manager with a new one of the same session, which is how the
 * tests model a relaunch.
 */
#include "DownloadTestSupport.h"

#include "components/downloads/DownloadEngine.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <sys/resource.h>
#include <csignal>

namespace {
class DownloadManagerTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        // The folder name contains a space, so every path the manager builds has to cope with one.
        folder = home() + "/Documents/My Downloads";
        // One recorder is shared by every manager a test makes, so events from a "relaunched"
        // manager land in the same lists.
        recorder = std::make_shared<EventRecorder>();
    }
    void TearDown() override
    {
        manager.reset();
        AppTestCase::TearDown();
    }
    DownloadManager::Ptr makeManager()
    {
        // The previous manager is released before the new one is made, so two managers of the same
        // session never exist at once.
        manager.reset();
        manager = DownloadManager::make("test.session", recorder);
        return manager;
    }
    bool waitForEnd(double seconds = 20)
    {
        return waitFor([&] { return recorder->ended(); }, seconds);
    }
    // Runs until the first failure, then retries, until the task ends again.
    void retryAfterFailure(MediaServer &server, const MediaServer::Options &afterwards)
    {
        ASSERT_TRUE(waitForEnd());
        // The task at index 0 must have ended failed before the server's behaviour is switched for
        // the retry.
        ASSERT_EQ(recorder->events.last(), "failed:0") << recorder->events.join(' ').toStdString();
        server.setOptions(afterwards);
        // Cleared so that the checks on events.last() afterwards see only the retry's events.
        recorder->events.clear();
        manager->retryDownloadTaskAtIndex(0);
        ASSERT_TRUE(waitForEnd());
    }
    // Hidden files are included so that a leftover partial file is caught.
    QStringList filesInFolder() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    QString folder;
    std::shared_ptr<EventRecorder> recorder;
    DownloadManager::Ptr manager;
};

struct ServerCase {
    const char *name;
    MediaServer::Options first;      // the first exchange
    MediaServer::Options afterwards; // from the retry on (when the first one fails)
    const char *path;
    bool firstFails;
    // Compared against the last request the server logged. An empty text means that request must
    // carry no Range header at all.
    const char *retryRange; // the Range the retry must ask for ("" when it must not)
};
} // namespace

// Every way the server can behave ends in the same bytes as the source, or in an honest failure
// that a retry turns into the same bytes.
TEST_F(DownloadManagerTest, EveryServerBehaviourEndsByteExact)
{
    const QByteArray film = sampleFilm();
    // The drop happens after 1 048 593 bytes, so a resume must ask for "bytes=1048593-": the first
    // byte not yet received.
    const long long cut = 1024 * 1024 + 17;
    MediaServer::Options normal;
    MediaServer::Options dropping = normal;
    dropping.dropAfter = cut;
    MediaServer::Options noRanges = normal;
    noRanges.honourRanges = false;
    MediaServer::Options newTag = normal;
    newTag.etag = "\"v2\"";
    MediaServer::Options dateOnly = normal;
    // With no ETag, the Last-Modified date is the only validator a resume can use.
    dateOnly.etag.clear();
    dateOnly.lastModified = "Wed, 21 Oct 2026 07:28:00 GMT";
    MediaServer::Options dateOnlyDropping = dateOnly;
    dateOnlyDropping.dropAfter = cut;
    MediaServer::Options weakTag = normal;
    // A weak ETag cannot validate a byte range. In that case the retry sends no Range and
    // downloads from the start.
    weakTag.etag = "W/\"weak\"";
    MediaServer::Options weakDropping = weakTag;
    weakDropping.dropAfter = cut;
    MediaServer::Options noLength = normal;
    // Without a length, only the server closing the connection marks the end of the body.
    noLength.sendLength = false;

    const ServerCase cases[] = {
        {"plain", normal, normal, "/film.mp4", false, ""},
        {"redirected three times", normal, normal, "/redirect/3", false, ""},
        {"no length, the close ends it", noLength, noLength, "/film.mp4", false, ""},
        {"dropped, then resumed by range", dropping, normal, "/film.mp4", true, "bytes=1048593-"},
        {"dropped, then ranges ignored", dropping, noRanges, "/film.mp4", true, "bytes=1048593-"},
        {"dropped, then the ETag changed", dropping, newTag, "/film.mp4", true, "bytes=1048593-"},
        {"dropped, validated by date", dateOnlyDropping, dateOnly, "/film.mp4", true, "bytes=1048593-"},
        {"dropped, only a weak ETag: restarts", weakDropping, weakTag, "/film.mp4", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MediaServer server(film);
        server.setOptions(c.first);
        recorder->events.clear();
        makeManager()->addDownloadTask("Film.mp4", server.url(c.path), folder);
        if (c.firstFails) {
            retryAfterFailure(server, c.afterwards);
            const QString retry = server.requests().last();
            // Tests the first character, which is how an empty retryRange is detected.
            if (*c.retryRange)
                EXPECT_TRUE(retry.contains(QString("Range: ") + c.retryRange)) << retry.toStdString();
            else
                EXPECT_FALSE(retry.contains("Range:")) << retry.toStdString();
        } else {
            ASSERT_TRUE(waitForEnd());
        }
        EXPECT_EQ(recorder->events.last(), "finished:0") << recorder->lastError.toStdString();
        EXPECT_EQ(fileSha(folder + "/Film.mp4"), sha(film));
        EXPECT_EQ(filesInFolder(), QStringList{"Film.mp4"}) << "no partial file is left behind";
        EXPECT_TRUE(manager->downloadingArray().empty());
        // Removed so the next case's "Film.mp4" is not taken; otherwise it would get a number, as
        // TakenNamesGetANumber shows.
        QFile::remove(folder + "/Film.mp4");
    }
}

// Replies that cannot be the file end failed, with a reason, and nothing under the final name.
TEST_F(DownloadManagerTest, BrokenRepliesFailWithAReason)
{
    // 600 KiB is 614 400 bytes. announceExtra 5000 makes the announced length 619 400, which is
    // where the "614400 of 619400 bytes" reason comes from.
    const QByteArray film = sampleFilm(600 * 1024);
    struct Case {
        const char *name;
        const char *path;
        MediaServer::Options options;
        bool afterDrop; // the failure shows on the resumed exchange
        const char *reason;
    };
    MediaServer::Options longer;
    longer.announceExtra = 5000;
    MediaServer::Options missing;
    missing.status = 404;
    MediaServer::Options broken;
    broken.status = 500;
    MediaServer::Options rangeLies;
    // Negative or positive extra makes the resumed range reply announce fewer or more bytes than
    // its own length.
    rangeLies.announceExtra = -100;
    MediaServer::Options rangeLiesMore;
    rangeLiesMore.announceExtra = 100;
    const Case cases[] = {
        {"announces more than it sends", "/film.mp4", longer, false, "614400 of 619400 bytes"},
        {"not found", "/film.mp4", missing, false, "The server answered 404 Trouble"},
        {"server error", "/film.mp4", broken, false, "The server answered 500 Trouble"},
        {"redirect loop", "/loop", {}, false, "Too many redirects"},
        {"redirect to a local file", "/elsewhere", {}, false, "not http or https: file:///etc/hostname"},
        {"range shorter than its length says", "/film.mp4", rangeLies, true, "The server announced"},
        {"range longer than its length says", "/film.mp4", rangeLiesMore, true, "The server announced"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MediaServer server(film);
        recorder->events.clear();
        // The first exchange drops after 100 KiB and fails. The options are then swapped so that
        // the failure under test comes from the resumed exchange.
        if (c.afterDrop) {
            MediaServer::Options drop;
            drop.dropAfter = 100 * 1024;
            server.setOptions(drop);
            makeManager()->addDownloadTask("Film.mp4", server.url(c.path), folder);
            ASSERT_TRUE(waitForEnd());
            recorder->events.clear();
            server.setOptions(c.options);
            manager->retryDownloadTaskAtIndex(0);
        } else {
            server.setOptions(c.options);
            makeManager()->addDownloadTask("Film.mp4", server.url(c.path), folder);
        }
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(recorder->events.last(), "failed:0");
        EXPECT_TRUE(recorder->lastError.contains(c.reason)) << recorder->lastError.toStdString();
        EXPECT_FALSE(QFile::exists(folder + "/Film.mp4"));
        ASSERT_EQ(manager->downloadingArray().size(), 1u) << "a failed task keeps its row";
        EXPECT_EQ(manager->downloadingArray()[0]->statusText(), DownloadManager::TaskStatusFailed);
        manager->cancelTaskAtIndex(0);
        // Waits for the engine so the partial file's removal has happened before the folder is
        // listed.
        manager->waitForEngineForTesting();
        EXPECT_EQ(filesInFolder(), QStringList{}) << "cancel removes the partial file";
    }
}

TEST_F(DownloadManagerTest, OnlyWebAddressesAndTheSamplesOwnFilesAreFetched)
{
    makeManager()->addDownloadTask("Secrets", "file:///etc/hostname", folder);
    // The refusal still comes on a later turn: "failed:0" arrives only after advance(0), following
    // "started:0".
    advance(0);
    EXPECT_EQ(recorder->events, (QStringList{"started:0", "failed:0"}));
    EXPECT_TRUE(recorder->lastError.contains("Only http and https")) << recorder->lastError.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/Secrets"));
}

// A stalled transfer fails after a minute without a byte (virtual time); the retry continues.
TEST_F(DownloadManagerTest, StallFailsAfterAMinuteAndRetryContinues)
{
    const QByteArray film = sampleFilm(2 * 1024 * 1024);
    MediaServer server(film);
    MediaServer::Options stall;
    stall.stallAfter = 512 * 1024;
    server.setOptions(stall);
    makeManager()->addDownloadTask("Film.mp4", server.url(), folder);
    // The transfer stops after 512 KiB (524 288 bytes), so the retry must ask for "bytes=524288-".
    ASSERT_TRUE(waitFor([&] { return !manager->downloadingArray().empty() && manager->downloadingArray()[0]->receivedBytes == 512 * 1024; }));
    advance(59);
    EXPECT_FALSE(recorder->ended()) << "59 seconds without a byte is not yet a stall";
    // Together with the earlier 59 seconds this makes 60.5 seconds without a byte, past the
    // one-minute stall limit.
    advance(1.5);
    ASSERT_EQ(recorder->events.last(), "failed:0");
    EXPECT_TRUE(recorder->lastError.contains("stalled")) << recorder->lastError.toStdString();

    server.setOptions({});
    recorder->events.clear();
    manager->retryDownloadTaskAtIndex(0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(server.requests().last().contains("Range: bytes=524288-"));
    EXPECT_EQ(fileSha(folder + "/Film.mp4"), sha(film));
}

// A write that the file system refuses (here a file-size limit standing in for a full disk) fails
// the task with the system's reason; freeing the space and retrying completes it.
TEST_F(DownloadManagerTest, RefusedWriteFailsAndRetryCompletes)
{
    const QByteArray film = sampleFilm(3 * 1024 * 1024);
    MediaServer server(film);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The write limit is set to 1 MiB of the 3 MiB file. SIGXFSZ is ignored so that exceeding the
    // limit makes the write fail with an error instead of ending the process.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1024 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    makeManager()->addDownloadTask("Film.mp4", server.url(), folder);
    const bool ended = waitForEnd();
    // The limit and the signal handler are restored before ASSERT_TRUE, so a failed assertion
    // cannot return early with them still in force.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(ended);
    EXPECT_EQ(recorder->events.last(), "failed:0");
    EXPECT_TRUE(recorder->lastError.contains("Cannot write the file")) << recorder->lastError.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "/Film.mp4"));

    recorder->events.clear();
    manager->retryDownloadTaskAtIndex(0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(fileSha(folder + "/Film.mp4"), sha(film));
}

// Tasks survive the manager: the next one restores them paused, and they resume from the bytes
// on disk.
TEST_F(DownloadManagerTest, InterruptedTasksComeBackPausedAndResumeFromDisk)
{
    const QByteArray film = sampleFilm(6 * 1024 * 1024);
    MediaServer server(film);
    MediaServer::Options slow;
    // At 1 MiB per second, the 6 MiB film is still downloading when the manager is replaced after
    // about 1.5 MiB.
    slow.bytesPerSecond = 1024 * 1024;
    server.setOptions(slow);
    QElapsedTimer running;
    running.start();
    makeManager()->addDownloadTask("Film One.mp4", server.url(), folder);
    ASSERT_TRUE(waitFor([&] { return manager->downloadingArray()[0]->receivedBytes > 1536 * 1024; }));
    EXPECT_LE(recorder->progress, running.elapsed() / kProgressReportMs + 2) << "progress comes at most once a second";
    EXPECT_GE(recorder->progress, 2);
    // The old manager is dropped mid-transfer. The new one restores the task from the session's
    // saved list.
    makeManager(); // the app quits; a new launch
    server.setOptions({});
    EXPECT_TRUE(recorder->restored.empty()) << "the event comes on a later turn";
    advance(0);
    ASSERT_EQ(recorder->restored.size(), 1u);
    const auto task = manager->downloadingArray().at(0);
    EXPECT_EQ(task->statusText(), DownloadManager::TaskStatusPaused);
    EXPECT_EQ(task->fileName, "Film One.mp4");
    EXPECT_GT(task->receivedBytes, 1024 * 1024);
    // The restored byte count must be the start of the Range the resume asks for.
    const long long onDisk = task->receivedBytes;

    manager->resumeDownloadTaskAtIndex(0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.last(), "finished:0");
    EXPECT_TRUE(server.requests().last().contains(QString("Range: bytes=%1-").arg(onDisk)));
    EXPECT_EQ(fileSha(folder + "/Film One.mp4"), sha(film));
}

// The task list lost while a download was under way (a full disk left it empty, before its writes
// were made safe): the next launch takes the partial file up again, paused, and resuming it ends
// byte-exact from the bytes on disk; a partial file that does not say where it came from is
// removed rather than left.
TEST_F(DownloadManagerTest, PartialFilesWithoutATaskAreTakenUpOrRemoved)
{
    const QByteArray film = sampleFilm(4 * 1024 * 1024);
    MediaServer server(film);
    MediaServer::Options half;
    half.stallAfter = 1024 * 1024;
    server.setOptions(half);
    makeManager()->addDownloadTask("Film.mp4", server.url(), folder);
    ASSERT_TRUE(waitFor([&] { return manager->downloadingArray()[0]->receivedBytes == half.stallAfter; }));
    manager.reset();
    // The session's task list is truncated to empty, so Film.mp4's partial file no longer has a
    // task in that list.
    QFile list(AppHome::library() + "/Downloads/test.session.json");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.close();
    // The name follows the pattern name, number, partial-file suffix. It belongs to no task and
    // must be removed on the next launch.
    QFile stray(folder + "/Other.mp4.77.mirvodownload");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("bytes of who knows what");
    stray.close();

    server.setOptions({});
    recorder->events.clear();
    makeManager();
    advance(0);
    ASSERT_EQ(recorder->restored.size(), 1u);
    const auto task = recorder->restored[0];
    EXPECT_EQ(task->fileName, "Film.mp4");
    EXPECT_EQ(task->statusText(), DownloadManager::TaskStatusPaused);
    // The restored task resumes from the 1 MiB already on disk.
    EXPECT_EQ(task->receivedBytes, half.stallAfter);
    EXPECT_FALSE(QFile::exists(stray.fileName()));
    EXPECT_TRUE(Console::lines().contains("An unfinished download that no task owns was removed: Other.mp4.77.mirvodownload"));
    EXPECT_TRUE(Console::lines().contains("An unfinished download of Film.mp4 was found without its task; it is back in the list, paused"));

    manager->resumeDownloadTaskAtIndex(0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.last(), "finished:0") << recorder->lastError.toStdString();
    EXPECT_TRUE(server.requests().last().contains(QString("Range: bytes=%1-").arg(half.stallAfter)));
    EXPECT_EQ(fileSha(folder + "/Film.mp4"), sha(film));
    EXPECT_EQ(filesInFolder(), QStringList{"Film.mp4"});
}

// Pause keeps the bytes; the events carry the index of the task at that moment, and the task of
// a stable identifier is found again after others left the list.
TEST_F(DownloadManagerTest, PauseResumeCancelAndStableIdentity)
{
    const QByteArray film = sampleFilm(4 * 1024 * 1024);
    MediaServer server(film);
    MediaServer::Options slow;
    slow.bytesPerSecond = 1024 * 1024;
    server.setOptions(slow);
    makeManager();
    manager->addDownloadTask("A.mp4", server.url(), folder);
    manager->addDownloadTask("B.mp4", server.url(), folder);
    const auto b = manager->downloadingArray()[1];
    ASSERT_TRUE(waitFor([&] { return b->receivedBytes > 64 * 1024; }));
    // Pausing B at index 1 and then cancelling A at index 0 moves B to index 0. Later events carry
    // the new index, and identifier lookup finds B there.
    manager->pauseDownloadTaskAtIndex(1);
    EXPECT_EQ(b->statusText(), DownloadManager::TaskStatusPaused);
    manager->cancelTaskAtIndex(0);
    EXPECT_EQ(manager->indexOfTask(b->identifier), 0);
    server.setOptions({});
    manager->resumeDownloadTaskAtIndex(0);
    ASSERT_TRUE(waitFor([&] { return recorder->events.last() == "finished:0"; }));
    EXPECT_EQ(recorder->events, (QStringList{"started:0", "started:1", "paused:1", "cancelled:0", "resumed:0", "finished:0"}));
    EXPECT_EQ(fileSha(folder + "/B.mp4"), sha(film));
    EXPECT_FALSE(QFile::exists(folder + "/A.mp4"));
}

// A finished download whose folder went away meanwhile keeps every byte and says where they are.
TEST_F(DownloadManagerTest, MissingDestinationKeepsTheFile)
{
    const QByteArray film = sampleFilm(1024 * 1024);
    MediaServer server(film);
    MediaServer::Options slow;
    slow.bytesPerSecond = 2 * 1024 * 1024;
    server.setOptions(slow);
    makeManager()->addDownloadTask("Film.mp4", server.url(), folder);
    ASSERT_TRUE(waitFor([&] { return manager->downloadingArray()[0]->receivedBytes > 0; }));
    // The folder is removed while the download is under way. The manager reports "missing:0",
    // still finishes, and lastLocation says where the bytes were kept.
    QDir(folder).removeRecursively();
    ASSERT_TRUE(waitForEnd());
    // The first event is "started:0", which is skipped here.
    EXPECT_EQ(recorder->events.mid(1), (QStringList{"missing:0", "finished:0"}));
    EXPECT_EQ(fileSha(recorder->lastLocation), sha(film));
}

TEST_F(DownloadManagerTest, TakenNamesGetANumber)
{
    QDir().mkpath(folder);
    QFile(folder + "/Film.mp4").open(QIODevice::WriteOnly);
    QFile(folder + "/Film 1.mp4").open(QIODevice::WriteOnly);
    // "Film.mp4" and "Film 1.mp4" are both taken, so the first free number is 2. A name that is
    // not taken comes back unchanged.
    EXPECT_EQ(DownloadManager::uniqueFileNameForPath(folder + "/Film.mp4"), "Film 2.mp4");
    EXPECT_EQ(DownloadManager::uniqueFileNameForPath(folder + "/Other.mp4"), "Other.mp4");
}

// The sample catalogue's own films are local files: they download like any other.
TEST_F(DownloadManagerTest, SampleFilmsDownloadFromTheirLocalFiles)
{
    const QByteArray film = sampleFilm(700 * 1024);
    const QString sample = home() + "/Sample/media";
    QDir().mkpath(sample);
    QFile source(sample + "/film.mp4");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(film);
    source.close();
    makeManager()->addDownloadTask("Film.mp4", QUrl::fromLocalFile(sample + "/film.mp4").toString(), folder);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.last(), "finished:0") << recorder->lastError.toStdString();
    EXPECT_EQ(fileSha(folder + "/Film.mp4"), sha(film));
}
