// A damaged store or an incomplete sample copy is found, said once and mended: the catalogue
// never reads as a smaller, healthy one, and what the user wrote is kept.
#include "DatabaseTestSupport.h"

#include "platform/foundation/AppHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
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
    // bytes of junk in the middle of the file, or from offset when given.
    static void overwrite(const QString &file, int bytes, qint64 offset = -1)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), bytes);
        ASSERT_TRUE(f.seek(offset >= 0 ? offset : (f.size() - bytes) / 2));
        QByteArray junk(bytes, '\0');
        for (int i = 0; i < bytes; ++i)
            junk[i] = char((i * 131 + 7) & 0xFF);
        f.write(junk);
    }
    static int catalogueTool(const QStringList &args)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRVO_HOME", AppHome::path());
        tool.setProcessEnvironment(env);
        tool.start(QCoreApplication::applicationDirPath() + "/../mirvo-catalogue", args);
        EXPECT_TRUE(tool.waitForFinished(30000));
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }
    static int exportExitCode() { return catalogueTool({"export"}); }
    // A catalogue of n films of the user's own, imported with the tool (the app not running).
    static void importOwnCatalogue(int n)
    {
        QJsonObject home;
        for (int i = 0; i < n; ++i)
            home.insert(QString("own%1").arg(i, 4, 10, QChar('0')),
                        QJsonObject{{"title", QString("Own film %1").arg(i)}, {"desc", QString(120, 'd')}});
        const QString file = AppHome::path() + "/own.json";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"Home", home}}).toJson());
        f.close();
        ASSERT_EQ(catalogueTool({"import", file}), 0);
    }
    // How many of Home's records are the user's own, and how many came from the sample.
    std::pair<int, int> ownAndSample()
    {
        const auto s = readOnce(root().child("Home"));
        int own = 0, other = 0;
        if (s)
            for (const QString &key : keysOf(*s))
                (key.startsWith("own") ? own : other) += 1;
        return {own, other};
    }
    QStringList saidSince(qsizetype from) const { return log.lines().mid(from).filter("damaged"); }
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

// Damage to a store holding a catalogue the user imported, or holding the sample: the data is
// repaired in place, never replaced by a new store or by the sample, and the line says what was
// done.
TEST_F(StoreRepairTest, DamageKeepsTheCatalogueItHeldAndTheLineSaysWhatWasDone)
{
    struct Case {
        const char *name;
        bool own;                                        // the user's imported catalogue, else the sample
        std::function<void()> damage;
        std::pair<int, int> expected;                    // own and sample records after the repair
        const char *said;
    };
    const auto dropCurrent = [] { ASSERT_TRUE(QFile::remove(storeFolder() + "/CURRENT")); };
    const Case cases[] = {
        {"CURRENT missing, the sample", false, dropCurrent, {0, 128},
         "(its CURRENT file is missing). It has been repaired; 0 missing catalogue records were imported again."},
        {"CURRENT missing, an imported catalogue", true, dropCurrent, {300, 0},
         "(its CURRENT file is missing). It has been repaired; 301 records were kept;"},
        // Table damage may cost records; whatever is left is the user's, and said to be.
        // Records come first in a table file (index entries after them).
        {"bad bytes in a table file, an imported catalogue", true, [] { overwrite(largest(".ldb"), 3000, 1000); },
         {-1, 0}, "records were kept; the catalogue was imported with the catalogue tool"},
        // The table held every record and the store's mark: nothing of the user's is left to keep
        // apart, so the sample comes back, and the line says so.
        {"a table file gone, an imported catalogue", true, [] { ASSERT_TRUE(QFile::remove(largest(".ldb"))); },
         {0, 128}, "It has been repaired; no catalogue records were left, so the sample catalogue's"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.own)
            importOwnCatalogue(300);
        ASSERT_EQ(ownAndSample(), (c.own ? std::pair{300, 0} : std::pair{0, 128}));
        root().child("Queries").childByAutoId().child("a").setValue(QString("wanted film"));
        ASSERT_EQ(count("Queries"), 1);
        relaunch();
        ASSERT_EQ(count("Queries"), 1); // the store's log is now in table files
        relaunch();
        c.damage();

        const qsizetype before = log.lines().size();
        const auto [own, sample] = ownAndSample();
        if (c.expected.first >= 0)
            EXPECT_EQ(own, c.expected.first);
        else
            EXPECT_GT(own, 0);
        EXPECT_EQ(sample, c.expected.second) << "the sample never replaces or joins a catalogue left";
        EXPECT_EQ(count("Queries"), 1);
        const QStringList said = saidSince(before);
        ASSERT_EQ(said.size(), 1) << log.lines().join("\n").toStdString();
        EXPECT_TRUE(said[0].contains(c.said)) << said[0].toStdString();

        relaunch();
        EXPECT_EQ(ownAndSample(), std::pair(own, sample)) << "the next launch keeps it as repaired";
        EXPECT_TRUE(saidSince(before).size() == 1) << "said once";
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
