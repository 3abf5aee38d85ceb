// The reads and writes the screens make, run against both back ends: the embedded store and the
// hosted protocol (through the loopback fake). Both must give the same answers.
#include "DatabaseTestSupport.h"
#include "TestCatalogue.h"

#include "components/database/EmbeddedStore.h"
#include "components/database/SampleCatalogue.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/foundation/RunLoop.h"

#include <QJsonArray>

namespace {

// The two back ends every test in this suite runs against; SetUp reads the parameter to choose
// which one to fill and configure.
enum class Backend { embedded, hosted };

// Hands out the same ID token on every request, which is the token the hosted fake is told to
// require in SetUp.
class FixedTokenSource final : public DatabaseTokenSource {
public:
    explicit FixedTokenSource(QString token) : token_(std::move(token)) {}
    void fetchIDToken(std::function<void(const QString &)> completion) override
    {
        // The completion runs on a later turn of the main run loop, never inside fetchIDToken
        // itself. The lambda holds its own copy of the token.
        NSRunLoop::dispatchMain([completion, token = token_] { completion(token); });
    }

private:
    QString token_;
};

class SharedQueryTest : public DatabaseTestCase, public ::testing::WithParamInterface<Backend> {
protected:
    // Both branches fill a store from the same TestCatalogue and then configure Database. Because
    // of this, each test body sees identical data whichever back end it runs against.
    void SetUp() override
    {
        DatabaseTestCase::SetUp();
        catalogue = TestCatalogue::make();
        QString error;
        DatabaseSettings settings;
        if (GetParam() == Backend::hosted) {
            fake = std::make_unique<FakeHostedDatabase>(home() + "/fake");
            // The fake's own store is filled before the fake starts, so the data is there before
            // any request can reach it. The assertion treats a negative import result as failure.
            ASSERT_GE(SampleCatalogue::importTree(fake->store(), catalogue.root, &error), 0);
            fake->setRequiredToken("token-1");
            ASSERT_TRUE(fake->start());
            settings.backend = DatabaseSettings::Backend::hosted;
            settings.hostedURL = fake->url();
            Database::configure(settings, std::make_shared<FixedTokenSource>("token-1"));
        } else {
            // The store is opened directly only to import the catalogue. It is closed
            // (store.reset) before Database is configured with the same path, so only Database
            // holds it open during the test.
            auto store = EmbeddedStore::open(home() + "/db", &error);
            ASSERT_TRUE(store) << error.toStdString();
            ASSERT_GE(SampleCatalogue::importTree(*store, catalogue.root, &error), 0);
            store.reset();
            settings.storePath = home() + "/db";
            // Off so that the sample catalogue is not imported next to the test catalogue; the
            // tests compare against the test catalogue's keys alone.
            settings.importSampleCatalogue = false;
            Database::configure(settings);
        }
        // Held in an optional because a reference can be taken only after Database::configure has
        // run.
        root = Database::database()->reference();
    }
    void TearDown() override
    {
        // Database is reset first, while the fake is still running, and the fake is destroyed
        // after it.
        Database::resetForTesting();
        fake.reset();
        DatabaseTestCase::TearDown();
    }

    TestCatalogue catalogue;
    std::unique_ptr<FakeHostedDatabase> fake;
    std::optional<DatabaseReference> root;
};

// With 68 Home keys, the first page holds keys 48 to 67. The loop then pages back: it reads 29 to
// 48, then 10 to 29, then 0 to 10, then 0 alone, and stops after four pages.
TEST_P(SharedQueryTest, HomeFeedPagesBackThroughOlderRecords)
{
    const QStringList &all = catalogue.homeKeys;
    const auto first = readOnce(root->child("Home").queryLimitedToLast(20));
    ASSERT_TRUE(first);
    EXPECT_EQ(keysOf(*first), all.mid(all.size() - 20));
    EXPECT_EQ(first->key(), "Home");
    EXPECT_EQ(first->childrenCount(), 20);

    // Each further page ends at (and includes) the oldest key shown so far, until the cursor's
    // own record is all that is left.
    QString cursor = keysOf(*first).first();
    for (int pages = 0; pages < 10; ++pages) {
        const auto page = readOnce(
            root->child("Home").queryOrderedByKey().queryEndingAtValue(cursor).queryLimitedToLast(20));
        ASSERT_TRUE(page);
        const qsizetype at = all.indexOf(cursor);
        // The window is the cursor and up to 19 older keys, clamped at index 0. The cursor's
        // record is repeated from the previous page because ending-at includes it.
        const qsizetype from = std::max<qsizetype>(0, at - 19);
        EXPECT_EQ(keysOf(*page), all.mid(from, at - from + 1));
        if (keysOf(*page).size() == 1)
            return;
        cursor = keysOf(*page).first();
    }
    FAIL() << "paging never reached the oldest record";
}

TEST_P(SharedQueryTest, CategoryPrefixQueriesKeepTheLastThirtyInValueThenKeyOrder)
{
    // Appending end to a term turns the range [t, t + end] into a prefix match. Each reply is
    // checked against expectedPrefix, which uses startsWith.
    const QString end = QString(QChar(0xF8FF));
    // A term can be the start of several stored values: "en" matches both "en" and "en-gb", and
    // "se" matches both "series" and "season". "movie" leaves out "Movie", because the match is
    // case-sensitive.
    const std::pair<const char *, const char *> categories[] = {
        {"type", "كوم"}, {"type", "رعب"}, {"type", "اكش"}, {"lang", "en"}, {"lang", "in"},
        {"model", "se"}, {"model", "movie"}};
    for (const auto &[child, term] : categories) {
        SCOPED_TRACE(std::string(child) + " " + term);
        const QString t = QString::fromUtf8(term);
        const auto reply = readOnce(root->child("Home")
                                        .queryOrderedByChild(child)
                                        .queryStartingAtValue(t)
                                        .queryEndingAtValue(t + end)
                                        .queryLimitedToLast(30));
        ASSERT_TRUE(reply);
        EXPECT_EQ(keysOf(*reply), catalogue.expectedPrefix(child, t, 30));
        // Guards against the equality above passing only because both lists are empty.
        EXPECT_FALSE(keysOf(*reply).isEmpty());
    }
    // "en" matches 34 records: 23 with "en" and 11 with "en-gb". Values sort "en" before "en-gb",
    // so keeping the last 30 drops the four oldest "en" keys.
    EXPECT_GT(catalogue.expectedPrefix("lang", "en").size(), 30); // the limit did cut

    // No stored lang begins with "zz". The read must still complete, with a snapshot that does not
    // exist and has no children.
    const auto none = readOnce(root->child("Home").queryOrderedByChild("lang")
                                   .queryStartingAtValue("zz").queryEndingAtValue("zz" + end)
                                   .queryLimitedToLast(30));
    ASSERT_TRUE(none) << "an empty reply still completes";
    EXPECT_FALSE(none->exists());
    EXPECT_EQ(none->childrenCount(), 0);
}

TEST_P(SharedQueryTest, TitleLookupFindsTheTitlesThatBeginWithTheName)
{
    const QString end = QString(QChar(0xF8FF));
    auto lookup = [&](const QString &name) {
        return readOnce(root->child("Home").queryOrderedByChild("title")
                            .queryStartingAtValue(name).queryEndingAtValue(name + end));
    };
    const auto unique = lookup("Unique Title");
    ASSERT_TRUE(unique);
    ASSERT_EQ(unique->childrenCount(), 1);
    // "Unique Title" is the third of the four malformed records appended last, so its key is
    // second from the end of homeKeys.
    EXPECT_EQ(unique->children()[0].key(), catalogue.homeKeys[catalogue.homeKeys.size() - 2]);
    EXPECT_EQ(unique->children()[0].value()["title"].toString(), "Unique Title");

    // Matches "Film 1" and "Film 10" to "Film 19", 11 records, ordered by title and then by key.
    const auto several = lookup("Film 1");
    ASSERT_TRUE(several);
    EXPECT_EQ(keysOf(*several), catalogue.expectedPrefix("title", "Film 1"));

    const auto missing = lookup("No Such Film");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->exists());
}

TEST_P(SharedQueryTest, PlainReadsGiveNodesListsAndScalars)
{
    const auto banner = readOnce(root->child("Banner"));
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->value()["apk"].toBool());
    EXPECT_EQ(banner->value()["mkc"].toString(), "https://lists.example/tv.m3u");
    // Banner/movies holds one entry, a copy of the fourth Home record.
    EXPECT_EQ(banner->childSnapshotForPath("movies").childrenCount(), 1);

    // A path with a slash reads a nested scalar. The snapshot's key is the last segment of the
    // path.
    const auto apk = readOnce(root->child("Banner/apk"));
    ASSERT_TRUE(apk);
    EXPECT_EQ(apk->key(), "apk");
    EXPECT_EQ(apk->value(), QJsonValue(true));

    const auto names = readOnce(root->child("Names"));
    ASSERT_TRUE(names);
    // The Names list must come back equal to the stored array.
    EXPECT_EQ(names->value(), catalogue.root["Names"]);

    const auto missing = readOnce(root->child("Nothing/here"));
    ASSERT_TRUE(missing) << "reading an empty node succeeds";
    EXPECT_FALSE(missing->exists());
}

TEST_P(SharedQueryTest, MalformedRecordsArriveAsStored)
{
    // The last four keys are the malformed records, in the order TestCatalogue added them.
    const auto page = readOnce(root->child("Home").queryLimitedToLast(4));
    ASSERT_TRUE(page);
    const std::vector<DataSnapshot> odd = page->children();
    ASSERT_EQ(odd.size(), 4u);
    EXPECT_FALSE(odd[0].hasChild("title"));
    EXPECT_EQ(odd[1].value()["rate"], QJsonValue(7));
    EXPECT_EQ(odd[1].value()["type"], QJsonValue(5));
    EXPECT_EQ(odd[2].value()["lnks"], QJsonValue("not a list"));
    EXPECT_EQ(odd[3].value()["title"].toString(), "Empty Links");
    EXPECT_FALSE(odd[3].hasChild("lnks")) << "an empty list is not stored";

    // A numeric type sorts before every text, so a text prefix query leaves it out.
    const auto typed = readOnce(root->child("Home").queryOrderedByChild("type")
                                    .queryStartingAtValue(5).queryEndingAtValue(5));
    // Starting and ending at the number 5 selects exactly the record whose type is numeric, the
    // one third from the end of homeKeys.
    ASSERT_TRUE(typed);
    EXPECT_EQ(keysOf(*typed), QStringList{catalogue.homeKeys[catalogue.homeKeys.size() - 3]});
}

TEST_P(SharedQueryTest, SuggestionsGoUnderNewGeneratedKeys)
{
    for (const QString &text : {QString(), QStringLiteral("أريد فيلم")}) {
        const DatabaseReference entry = root->child("Queries").childByAutoId();
        entry.child("a").setValue(text);
        entry.child("token").setValue("device-token");
    }
    // Writes are not confirmed: read until both have landed (at once for the embedded store).
    std::optional<DataSnapshot> queries;
    for (int tries = 0; tries < 100; ++tries) {
        queries = readOnce(root->child("Queries"));
        // The token of the second entry is the last value written, so its presence means every
        // write has arrived.
        if (queries && queries->childrenCount() == 2 && queries->children()[1].hasChild("token"))
            break;
    }
    ASSERT_TRUE(queries);
    const std::vector<DataSnapshot> entries = queries->children();
    ASSERT_EQ(entries.size(), 2u);
    // Generated keys are 20 characters long, and the later entry sorts after the earlier one.
    EXPECT_LT(entries[0].key(), entries[1].key());
    EXPECT_EQ(entries[0].key().size(), 20);
    EXPECT_EQ(entries[0].value(), QJsonValue(QJsonObject{{"a", ""}, {"token", "device-token"}}));
    EXPECT_EQ(entries[1].value()["a"].toString(), QStringLiteral("أريد فيلم"));
}

TEST_P(SharedQueryTest, InvalidPathsAndQueriesAreRefusedWithoutACompletion)
{
    int completions = 0;
    auto count = [&](const DataSnapshot &) { ++completions; };
    // Each of these five requests is invalid: a "." in a path, a limit of 0, a number as the start
    // of a key-ordered query, a "#" in a key, and a reference with no database. Each must be
    // refused without calling back.
    root->child("Home/a.b").observeSingleEventOfType(DataEventType::value, count);
    root->child("Home").queryLimitedToLast(0).observeSingleEventOfType(DataEventType::value, count);
    root->child("Home").queryOrderedByKey().queryStartingAtValue(5)
        .observeSingleEventOfType(DataEventType::value, count);
    root->child("Bad#key").setValue("x");
    DatabaseReference().child("Home").observeSingleEventOfType(DataEventType::value, count);
    // A read after them completes, so everything before it has been handled.
    ASSERT_TRUE(readOnce(root->child("Banner/apk")));
    EXPECT_EQ(completions, 0);
    // Each refusal writes exactly one log line containing "refused", which gives the expected
    // count of five.
    EXPECT_EQ(log.lines().filter("refused").size(), 5) << log.lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedQueryTest,
                         ::testing::Values(Backend::embedded, Backend::hosted),
                         [](const auto &info) {
                             // These names become the test-name suffixes, so each test shows up
                             // once per back end.
                             return info.param == Backend::hosted ? "hosted" : "embedded";
                         });

} // namespace
