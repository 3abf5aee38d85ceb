// A damaged store or an incomplete sample copy is found, said once and mended: the catalogue
// never reads as a smaller, healthy one, and what the user wrote is kept.
#include "DatabaseTestSupport.h"

#include "platform/foundation/AppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <functional>

namespace {

class StoreRepairTest : public DatabaseTestCase {
protected:
    DatabaseReference root() { return Database::database()->reference(); }
    int count(const QString &node)
    {
        const auto s = readOnce(root().child(node));
        return s ? s->childrenCount() : -1;
    }
    // A new launch: the store is closed and opened again by the next read.
    void relaunch() { Database::resetForTesting(); }
    static QString storeFolder() { return AppHome::path() + "/Database"; }
    // The largest file of the store whose name ends in suffix.
    static QString largest(const QString &suffix)
    {
        const QFileInfoList files = QDir(storeFolder()).entryInfoList({"*" + suffix}, QDir::Files, QDir::Size);
        return files.isEmpty() ? QString() : files.first().absoluteFilePath();
    }
    static void overwrite(const QString &file, int bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), bytes);
        ASSERT_TRUE(f.seek((f.size() - bytes) / 2));
        QByteArray junk(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            junk[i] = char((i * 131 + 7) & 0xFF);
        f.write(junk);
    }
    int exportExitCode()
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRVO_HOME", AppHome::path());
        tool.setProcessEnvironment(env);
        tool.start(QCoreApplication::applicationDirPath() + "/../mirvo-catalogue", {"export"});
        EXPECT_TRUE(tool.waitForFinished(30000));
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }
};

TEST_F(StoreRepairTest, DamagedStoreIsRepairedRefilledAndKeepsTheUsersSuggestions)
{
    struct Case {
        const char *name;
        std::function<void(StoreRepairTest &)> damage;
    };
    const Case cases[] = {
        // The sample sits in the log until the store is next opened.
        {"3,000 bad bytes in the log", [](StoreRepairTest &) { overwrite(largest(".log"), 3000); }},
        // A relaunch moved it into a table file.
        {"bad bytes in a table file", [](StoreRepairTest &) { overwrite(largest(".ldb"), 3000); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(count("Home"), 128);
        root().child("Queries").childByAutoId().child("a").setValue(QString("wanted film"));
        ASSERT_EQ(count("Queries"), 1);
        relaunch();
        if (QString(c.name).contains("table")) {
            ASSERT_EQ(count("Home"), 128);
            relaunch();
        }
        c.damage(*this);
        EXPECT_NE(exportExitCode(), 0) << "an export of a damaged store is no success";

        const QStringList before = log.lines();
        EXPECT_EQ(count("Home"), 128);
        EXPECT_EQ(count("Queries"), 1);
        EXPECT_EQ(readOnce(root().child("Queries"))->children().front().value()["a"], QJsonValue("wanted film"));
        DatabaseQuery category = root().child("Home").queryOrderedByChild("lang")
                                     .queryStartingAtValue("ar").queryEndingAtValue("ar");
        EXPECT_GE(readOnce(category)->childrenCount(), 3) << "indexes follow the repaired records";
        const QStringList said = log.lines().mid(before.size()).filter("damaged");
        ASSERT_EQ(said.size(), 1) << log.lines().join("\n").toStdString();
        EXPECT_TRUE(said[0].contains("repaired"));

        relaunch();
        EXPECT_EQ(exportExitCode(), 0);
        EXPECT_EQ(count("Home"), 128);
        EXPECT_EQ(log.lines().mid(before.size()).filter("damaged").size(), 1) << "said once";
        relaunch();
        ASSERT_TRUE(QDir(storeFolder()).removeRecursively());
    }
}

TEST_F(StoreRepairTest, AnIncompleteSampleCopyIsNeverReportedAsDoneAndIsRedone)
{
    const QString sample = AppHome::path() + "/Sample";
    const QString page = sample + "/pages/moved.html";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(page).absolutePath()));
    // A full disk: the small write is buffered and fails only when the file is closed.
    ASSERT_TRUE(QFile::link("/dev/full", page));
    readOnce(root().child("Home"), 2.0);
    ASSERT_TRUE(waitForLog("Sample catalogue not imported"));
    relaunch();
    ASSERT_TRUE(QFile::remove(page));
    EXPECT_EQ(count("Home"), 128) << "the next launch imports it";
    EXPECT_GT(QFileInfo(page).size(), 0);

    // Copies left empty by an earlier version of the app are made again.
    const QString poster = sample + "/posters/000.jpg";
    const qint64 size = QFileInfo(poster).size();
    ASSERT_GT(size, 0);
    relaunch();
    QFile(poster).resize(0);
    QFile::remove(page);
    EXPECT_EQ(count("Home"), 128);
    EXPECT_EQ(QFileInfo(poster).size(), size);
    EXPECT_GT(QFileInfo(page).size(), 0);
}

} // namespace
