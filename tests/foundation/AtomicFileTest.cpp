#include "AppTestCase.h"
#include "FullDisk.h"

#include "platform/foundation/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

// Replacing a file whole or not at all: on a full disk or any other failure the old file stays
// byte for byte and nothing is left beside it.
class AtomicFileTest : public AppTestCase {
protected:
    static QByteArray readFile(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList filesIn(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    QString folder() const { return home() + "/files"; }
    QString target() const { return folder() + "/store.plist"; }
    const QByteArray oldBytes = QByteArray(3000, 'o');
    void SetUp() override
    {
        AppTestCase::SetUp();
        ASSERT_TRUE(QDir().mkpath(folder()));
        ASSERT_TRUE(AtomicFile::write(target(), oldBytes));
    }
};

// The child's part: a write far past the file size limit must fail and say why.
TEST_F(AtomicFileTest, ChildWritesOnAFullDisk)
{
    if (!isFullDiskChild())
        GTEST_SKIP() << "runs only as the child of AFullDiskKeepsTheOldFileByteForByte";
    const QString path = qEnvironmentVariable("MIRVO_ATOMIC_TARGET");
    QString why;
    // Smaller than Qt's write buffer: the size that QSaveFile committed torn.
    EXPECT_FALSE(AtomicFile::write(path, QByteArray(12 * 1024, 'n'), &why));
    EXPECT_EQ(why, "File too large");
}

TEST_F(AtomicFileTest, AFullDiskKeepsTheOldFileByteForByte)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MIRVO_ATOMIC_TARGET", target());
    // Room for a part of the new bytes only: the write gets going, then the disk is full.
    const FullDiskRun run = runTestOnFullDisk("AtomicFileTest.ChildWritesOnAFullDisk", env, 4096);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    EXPECT_EQ(readFile(target()), oldBytes);
    EXPECT_EQ(filesIn(folder()), QStringList{"store.plist"});
}

TEST_F(AtomicFileTest, OtherFailuresReportAndChangeNothing)
{
    ASSERT_TRUE(QDir().mkpath(folder() + "/a folder"));
    struct Case {
        const char *name;
        QString path;
    };
    const Case cases[] = {
        {"the folder does not exist", folder() + "/missing/store.plist"},
        {"the path is a folder", folder() + "/a folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(AtomicFile::write(c.path, "new", &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(readFile(target()), oldBytes);
        EXPECT_EQ(filesIn(folder()), (QStringList{"a folder", "store.plist"}));
    }
}

TEST_F(AtomicFileTest, ASuccessReplacesTheFileKeepingItsPermissionsAndWritesThroughALink)
{
    ASSERT_EQ(::chmod(QFile::encodeName(target()).constData(), 0640), 0);
    ASSERT_TRUE(AtomicFile::write(target(), "new bytes"));
    EXPECT_EQ(readFile(target()), "new bytes");
    EXPECT_EQ(QFileInfo(target()).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

    const QString link = folder() + "/link";
    ASSERT_TRUE(QFile::link(target(), link));
    ASSERT_TRUE(AtomicFile::write(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target()), "through the link");
    EXPECT_EQ(filesIn(folder()).size(), 2);
}
