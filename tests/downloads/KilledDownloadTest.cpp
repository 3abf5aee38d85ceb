#include "DownloadTestSupport.h"

#include "FullDisk.h"
#include "platform/foundation/AppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {
const char *kChildUrl = "MIRVO_KILLED_DOWNLOAD_URL";
const char *kChildHome = "MIRVO_KILLED_DOWNLOAD_HOME";

class KilledDownloadTest : public AppTestCase {};

// Whether the task list at path names the version of the file its first task downloads: only
// then may the next launch keep the partial bytes.
bool listNamesVersion(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonArray tasks = QJsonDocument::fromJson(file.readAll()).object().value("tasks").toArray();
    return !tasks.isEmpty() && !tasks[0].toObject().value("validator").toString().isEmpty();
}
} // namespace

// The child's part: start a download in the given home and keep going until killed.
TEST_F(KilledDownloadTest, ChildDownloadsUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(kChildUrl))
        GTEST_SKIP() << "runs only as the child of KilledMidwayResumesByteExact";
    AppHome::setPathForTesting(qEnvironmentVariable(kChildHome));
    auto recorder = std::make_shared<EventRecorder>();
    auto manager = DownloadManager::make("test.session", recorder);
    manager->addDownloadTask("Film.mp4", qEnvironmentVariable(kChildUrl), AppHome::documents() + "/My Downloads");
    waitFor([] { return false; }, 60);
}

// A process killed (SIGKILL) in the middle of a download: the next launch finds the task, resumes
// it from the partial file and ends with the source's bytes.
TEST_F(KilledDownloadTest, KilledMidwayResumesByteExact)
{
    const QByteArray film = sampleFilm(4 * 1024 * 1024 + 5);
    MediaServer server(film);
    // The reply goes silent halfway: the child is killed in the middle however slowly it runs.
    MediaServer::Options half;
    half.stallAfter = 2 * 1024 * 1024;
    server.setOptions(half);
    QTemporaryDir childHome;

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildUrl, server.url());
    env.insert(kChildHome, childHome.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=KilledDownloadTest.ChildDownloadsUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());
    const QString partial = childHome.path() + "/Documents/My Downloads/Film.mp4.1.mirvodownload";
    // Killed once the half is on disk and the saved task list names the file's version (the
    // child saves it on another thread, after the reply's head arrives).
    const QString list = childHome.path() + "/Library/Downloads/test.session.json";
    ASSERT_TRUE(waitFor([&] { return QFileInfo(partial).size() == half.stallAfter && listNamesVersion(list); }, 20));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    const long long onDisk = QFileInfo(partial).size();
    ASSERT_LT(onDisk, film.size()) << "killed before the end";

    server.setOptions({});
    AppHome::setPathForTesting(childHome.path());
    auto recorder = std::make_shared<EventRecorder>();
    auto manager = DownloadManager::make("test.session", recorder);
    advance(0);
    ASSERT_EQ(recorder->events, QStringList{"restored:1"});
    ASSERT_EQ(manager->downloadingArray()[0]->statusText(), DownloadManager::TaskStatusPaused);
    manager->resumeDownloadTaskAtIndex(0);
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }, 20));
    EXPECT_EQ(recorder->events.last(), "finished:0") << recorder->lastError.toStdString();
    EXPECT_TRUE(server.requests().last().contains(QString("Range: bytes=%1-").arg(onDisk)))
        << server.requests().last().toStdString();
    EXPECT_EQ(fileSha(childHome.path() + "/Documents/My Downloads/Film.mp4"), sha(film));
    manager.reset();
}

// The child's part: a download on a disk that takes only a few hundred bytes per file; the
// download and every save of its task list fail.
TEST_F(KilledDownloadTest, ChildDownloadsOnAFullDisk)
{
    if (!isFullDiskChild())
        GTEST_SKIP() << "runs only as the child of ADownloadStoppedByAFullDiskComesBack";
    AppHome::setPathForTesting(qEnvironmentVariable(kChildHome));
    auto recorder = std::make_shared<EventRecorder>();
    auto manager = DownloadManager::make("test.session", recorder);
    manager->addDownloadTask("Film.mp4", qEnvironmentVariable(kChildUrl), AppHome::documents() + "/My Downloads");
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }, 20));
    ASSERT_EQ(recorder->events.last(), "failed:0");
    manager.reset(); // waits for the last save of the list
}

// A download stopped by a full disk, whose task list could not be saved either: the next launch
// still has it (paused, from the bytes on disk), and resuming it ends with the source's bytes.
TEST_F(KilledDownloadTest, ADownloadStoppedByAFullDiskComesBack)
{
    const QByteArray film = sampleFilm(1024 * 1024 + 7);
    MediaServer server(film);
    QTemporaryDir childHome;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildUrl, server.url());
    env.insert(kChildHome, childHome.path());
    const FullDiskRun run = runTestOnFullDisk("KilledDownloadTest.ChildDownloadsOnAFullDisk", env, 200);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(QFile::exists(childHome.path() + "/Library/Downloads/test.session.json")) << "no save got through";
    const QString folder = childHome.path() + "/Documents/My Downloads";
    ASSERT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Film.mp4.1.mirvodownload"});

    AppHome::setPathForTesting(childHome.path());
    auto recorder = std::make_shared<EventRecorder>();
    auto manager = DownloadManager::make("test.session", recorder);
    advance(0);
    ASSERT_EQ(recorder->events, QStringList{"restored:1"});
    EXPECT_EQ(manager->downloadingArray()[0]->fileName, "Film.mp4");
    EXPECT_EQ(manager->downloadingArray()[0]->statusText(), DownloadManager::TaskStatusPaused);
    const long long onDisk = manager->downloadingArray()[0]->receivedBytes;
    EXPECT_EQ(onDisk, 200);
    manager->resumeDownloadTaskAtIndex(0);
    ASSERT_TRUE(waitFor([&] { return recorder->ended(); }, 20));
    EXPECT_EQ(recorder->events.last(), "finished:0") << recorder->lastError.toStdString();
    EXPECT_TRUE(server.requests().last().contains(QString("Range: bytes=%1-").arg(onDisk)))
        << server.requests().last().toStdString();
    EXPECT_EQ(fileSha(folder + "/Film.mp4"), sha(film));
    manager.reset();
}
