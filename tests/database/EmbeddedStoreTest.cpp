// The embedded store: secondary indexes that follow every kind of write, scalar and nested
// writes, the first-run seeding, and the local-file rule for what records point at.
#include "DatabaseTestSupport.h"

#include "components/database/EmbeddedStore.h"
#include "components/database/SampleCatalogue.h"
#include "components/net/LocalURL.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QUrl>

namespace {

class EmbeddedStoreTest : public DatabaseTestCase {
protected:
    // A fatal ASSERT in SetUp stops the test body from running, and the open error is printed as
    // the reason.
    void SetUp() override
    {
        DatabaseTestCase::SetUp();
        QString error;
        store = EmbeddedStore::open(home() + "/store", &error);
        ASSERT_TRUE(store) << error.toStdString();
    }
    void put(const QStringList &path, const QJsonValue &value)
    {
        QString error;
        ASSERT_TRUE(store->write(path, value, &error)) << error.toStdString();
    }
    // Runs a range read on Home ordered by one child field, from term up to term followed by
    // U+F8FF. Values that only begin with term therefore fall inside the range; the ordering test
    // places "كوم"+U+F8FF after "كوميدي". An empty term still takes in every text value but no
    // nulls, because null sorts before texts.
    QStringList prefix(const QString &child, const QString &term)
    {
        DatabaseQueryParams params;
        params.order = DatabaseQueryParams::Order::child;
        params.child = child;
        params.start = QJsonValue(term);
        params.end = QJsonValue(term + QChar(0xF8FF));
        const DatabaseReadResult r = store->read({"Home"}, params);
        EXPECT_TRUE(r.ok);
        // A read without an ordered key list counts as no keys.
        return r.orderedKeys.value_or(QStringList());
    }
    std::unique_ptr<EmbeddedStore> store;
};

TEST_F(EmbeddedStoreTest, IndexesFollowEveryKindOfWrite)
{
    put({"Home", "k1"}, QJsonObject{{"type", "اكشن"}, {"title", "A"}});
    put({"Home", "k2"}, QJsonObject{{"type", "اكشن"}, {"title", "B"}});
    // Both type values begin with the prefix. Equal values come out in key order.
    EXPECT_EQ(prefix("type", "اكش"), (QStringList{"k1", "k2"}));

    // Replacing the whole record must remove k1's old index entry as well as add the new one.
    put({"Home", "k1"}, QJsonObject{{"type", "رعب"}, {"title", "A"}}); // record replaced
    EXPECT_EQ(prefix("type", "اكش"), QStringList{"k2"});
    EXPECT_EQ(prefix("type", "رعب"), QStringList{"k1"});

    // A write to one field below a record must update that record's index entry too. "رعب نفسي"
    // begins with "رعب", so k2 moves ranges.
    put({"Home", "k2", "type"}, "رعب نفسي"); // one field of a record
    EXPECT_EQ(prefix("type", "اكش"), QStringList());
    EXPECT_EQ(prefix("type", "رعب"), (QStringList{"k1", "k2"}));

    // After the field is removed, k1 sorts as null and leaves the text range. Its title still
    // keeps it in the title range.
    put({"Home", "k1", "type"}, QJsonValue()); // field removed: sorts as null
    EXPECT_EQ(prefix("type", "رعب"), QStringList{"k2"});
    EXPECT_EQ(prefix("title", ""), (QStringList{"k1", "k2"}));

    put({"Home", "k2"}, QJsonValue()); // record removed
    EXPECT_EQ(prefix("title", ""), QStringList{"k1"});

    // A write at Home replaces all its children, so only k9 is left in the title index.
    put({"Home"}, QJsonObject{{"k9", QJsonObject{{"title", "Z"}}}}); // node replaced
    EXPECT_EQ(prefix("title", ""), QStringList{"k9"});
    // An empty path is the root. Home disappears entirely, and a read at the root returns exactly
    // the new tree.
    put({}, QJsonObject{{"Banner", QJsonObject{{"apk", false}}}}); // everything replaced
    EXPECT_EQ(prefix("title", ""), QStringList());
    EXPECT_EQ(store->read({}, {}).value, QJsonValue(QJsonObject{{"Banner", QJsonObject{{"apk", false}}}}));
}

TEST_F(EmbeddedStoreTest, KeyOrderAndUnindexedOrderMatchTheService)
{
    // desc holds the key's length: 1 for b, a and 9; 2 for 10 and -1; 3 for 007.
    for (const char *key : {"b", "10", "-1", "a", "9", "007"})
        put({"Home", key}, QJsonObject{{"desc", QString(key).size()}});
    DatabaseQueryParams last3;
    last3.limitToLast = 3;
    // By key, integer-like keys come first in numeric order (-1, 9, 10), then the rest as text
    // (007, a, b). So the last three are 007, a, b.
    EXPECT_EQ(store->read({"Home"}, last3).orderedKeys, (QStringList{"007", "a", "b"}));
    DatabaseQueryParams upTo10 = last3;
    // An end bound of "10" cuts the key order after 10, so the last three up to it are -1, 9, 10.
    upTo10.end = QJsonValue("10");
    EXPECT_EQ(store->read({"Home"}, upTo10).orderedKeys, (QStringList{"-1", "9", "10"}));

    DatabaseQueryParams byDesc; // no index: answered by sorting the node
    byDesc.order = DatabaseQueryParams::Order::child;
    byDesc.child = "desc";
    // The result is sorted by desc, with ties broken by key: length 1 gives 9, a, b; length 2
    // gives -1, 10; length 3 gives 007.
    EXPECT_EQ(store->read({"Home"}, byDesc).orderedKeys,
              (QStringList{"9", "a", "b", "-1", "10", "007"}));
}

TEST_F(EmbeddedStoreTest, ScalarNodesAndNestedWrites)
{
    put({"Banner"}, 5);
    EXPECT_EQ(store->read({"Banner"}, {}).value, QJsonValue(5));
    DatabaseQueryParams lastOne;
    lastOne.limitToLast = 1;
    const DatabaseReadResult ordered = store->read({"Banner"}, lastOne);
    // limitToLast on a scalar still succeeds, but there are no children to select, so the value is
    // null.
    EXPECT_TRUE(ordered.ok && ordered.value.isNull()) << "a scalar has no children to order";
    // A write below a scalar turns it into an object, and the old 5 is gone, as the whole-node
    // read below shows.
    put({"Banner", "apk"}, true); // the scalar gives way to a node
    put({"Banner", "movies", "m1", "title"}, "T");
    EXPECT_EQ(store->read({"Banner"}, {}).value,
              QJsonValue(QJsonObject{{"apk", true}, {"movies", QJsonObject{{"m1", QJsonObject{{"title", "T"}}}}}}));
    EXPECT_EQ(store->read({"Banner", "movies", "m1", "title"}, {}).value, QJsonValue("T"));
    put({"Names"}, QJsonArray{"x", "y"});
    EXPECT_EQ(store->read({"Names"}, {}).value, QJsonValue(QJsonArray{"x", "y"}));
    // The store is destroyed and reopened at the same path, so this read can only see what was
    // persisted.
    store.reset();
    QString error;
    store = EmbeddedStore::open(home() + "/store", &error);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->read({"Banner", "apk"}, {}).value, QJsonValue(true)) << "kept across reopening";
}

TEST_F(EmbeddedStoreTest, ReadsSeeEarlierWritesThroughTheClient)
{
    // This client has a store of its own and no seeding, so only the two writes below are present.
    // A read issued after them must see both.
    DatabaseSettings settings;
    settings.storePath = home() + "/client";
    settings.importSampleCatalogue = false;
    Database::configure(settings);
    const DatabaseReference ref = Database::database()->reference().child("Queries/q1");
    ref.child("a").setValue("one");
    ref.child("token").setValue("t");
    const auto read = readOnce(ref);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->value(), QJsonValue(QJsonObject{{"a", "one"}, {"token", "t"}}));
}

TEST_F(EmbeddedStoreTest, ACompletionMayCloseTheDatabase)
{
    DatabaseSettings settings;
    settings.storePath = home() + "/client";
    settings.importSampleCatalogue = false;
    Database::configure(settings);
    const DatabaseReference ref = Database::database()->reference().child("Banner/apk");
    ref.setValue(true);
    int calls = 0;
    QJsonValue kept;
    // Two one-shot reads are queued. The first completion resets the database, so the second must
    // never be delivered.
    for (int i = 0; i < 2; ++i)
        ref.observeSingleEventOfType(DataEventType::value, [&](const DataSnapshot &s) {
            ++calls;
            kept = s.value();
            Database::resetForTesting(); // the result is then freed here, not handed back
        });
    // runUntil returns after the first completion. advance(0) then runs anything already posted,
    // so a wrongly delivered second completion would show up in calls.
    NSRunLoop::mainRunLoop().runUntil([&] { return calls > 0; }, 5.0);
    // Closing the store ended its worker: what it handed over is in the main queue by now.
    advance(0);
    EXPECT_EQ(calls, 1) << "the closed database delivers nothing more";
    EXPECT_EQ(kept, QJsonValue(true));
}

TEST_F(EmbeddedStoreTest, AFreshHomeIsSeededOnceWithTheSampleCatalogue)
{
    // No configure call is made, so the default settings are used, and this test expects them to
    // seed the catalogue on first use.
    const DatabaseReference root = Database::database()->reference();
    const auto home1 = readOnce(root.child("Home").queryLimitedToLast(1));
    ASSERT_TRUE(home1);
    ASSERT_EQ(home1->childrenCount(), 1);
    const DataSnapshot newest = home1->children()[0];
    const QString poster = newest.value()["poster"].toString();
    // The poster must be a file URL under home/Sample that names an existing file and passes the
    // local-file rule.
    EXPECT_TRUE(poster.startsWith(QUrl::fromLocalFile(home() + "/Sample/").toString())) << poster.toStdString();
    EXPECT_TRUE(QFile::exists(QUrl(poster).toLocalFile()));
    EXPECT_TRUE(isAllowedLocalURL(poster));

    root.child("Home").child(newest.key()).child("title").setValue("Changed");
    // Reads see earlier writes, so this read waits until the title change is stored. The reset
    // then stands in for a relaunch.
    ASSERT_TRUE(readOnce(root.child("Banner/apk")));
    Database::resetForTesting(); // next launch
    const auto again = readOnce(Database::database()->reference().child("Home").child(newest.key()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->value()["title"].toString(), "Changed") << "not imported a second time";
}

TEST_F(EmbeddedStoreTest, ASeedingCutShortIsDoneAgain)
{
    {
        QString error;
        // Opens the default database location directly and leaves it as an interrupted import
        // would: a meta mark of "importing" and one half-written record.
        auto partial = EmbeddedStore::open(AppHome::path() + "/Database", &error);
        ASSERT_TRUE(partial) << error.toStdString();
        partial->setMeta("sample", "importing"); // the app stopped after the first node
        ASSERT_TRUE(partial->write({"Home", "-Partial"}, QJsonObject{{"title", "Half"}}, &error));
    }
    // The client must notice the unfinished mark, run the import again and replace Home as a
    // whole, so -Partial is gone.
    const DatabaseReference root = Database::database()->reference();
    const auto apk = readOnce(root.child("Banner/apk"));
    ASSERT_TRUE(apk);
    EXPECT_EQ(apk->value(), QJsonValue(true));
    const auto home = readOnce(root.child("Home").queryLimitedToLast(200));
    ASSERT_TRUE(home);
    EXPECT_GE(home->childrenCount(), 120);
    EXPECT_FALSE(home->hasChild("-Partial")) << "the node was imported whole";
}

TEST_F(EmbeddedStoreTest, OnlyFilesInsideTheSampleFolderMayBeOpened)
{
    QDir().mkpath(home() + "/Sample/media");
    QFile inside(home() + "/Sample/media/a.mp4");
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    QFile outside(home() + "/secret.txt");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // The link lies inside Sample but points outside it, so it must be refused even though its
    // path looks allowed.
    QFile::link(home() + "/secret.txt", home() + "/Sample/link.txt");
    const QString sample = QUrl::fromLocalFile(home() + "/Sample").toString();
    // The https URL and the loopback http URL are allowed. For local URLs, only an existing file
    // strictly inside Sample passes. Traversal with .., links, missing files, the folder itself,
    // other local files, bare, relative and drive-letter paths and resource URLs are all refused.
    const std::pair<QString, bool> cases[] = {
        {sample + "/media/a.mp4", true},
        {"https://example.com/a.mp4", true},
        {"http://127.0.0.1:9080/mirvo.m3u8", true},
        {sample + "/media/../../secret.txt", false},
        {sample + "/link.txt", false},
        {sample + "/media/missing.mp4", false},
        {sample, false},
        {QUrl::fromLocalFile(home() + "/secret.txt").toString(), false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"Sample/media/a.mp4", false},
        {"qrc:/sample/catalogue.json", false},
        {"C:/Windows/win.ini", false},
    };
    for (const auto &[url, allowed] : cases)
        EXPECT_EQ(isAllowedLocalURL(url), allowed) << url.toStdString();
}

} // namespace
