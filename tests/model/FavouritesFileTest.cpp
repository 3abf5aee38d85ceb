#include "AppTestCase.h"

#include "model/Favourites.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

#include <QFile>

namespace {

// The favourites a saved file holds: texts stored as ASCII and as UTF-16 (with a surrogate pair),
// empty texts and lists, a series' episodes, and texts shared between records.
MovieList savedFavourites()
{
    const QString desc = QString::fromUtf8("قصة \xF0\x9F\x8E\xAC في الصحراء");
    return {
        std::make_shared<MovieModel>(QString::fromUtf8("فيلم"), "https://p.example/1.jpg", desc, "7.5", "",
                                     QStringList{"https://v.example/1", "", "b"}, "Drama", "2019", "ar",
                                     "", "-Nk1", "movie", QList<QStringList>{}),
        std::make_shared<MovieModel>(QString::fromUtf8("Caf\xC3\xA9 series"), "", desc, "8", "yt", QStringList{},
                                     QString::fromUtf8("دراما"), "2019", "ar", "new", "-Nk2", "series",
                                     QList<QStringList>{{"e1a", "e1b"}, {}, {""}}),
    };
}

QByteArray fixture()
{
    QFile f(QStringLiteral(MIRVO_TEST_DIR "/favourites.bplist"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class FavouritesFileTest : public AppTestCase {};

// A list saved by an earlier build reads back exactly, and saving it again writes the same bytes.
TEST_F(FavouritesFileTest, ASavedListReadsBackAndIsWrittenByteForByte)
{
    const MovieList expected = savedFavourites();
    const QByteArray saved = fixture();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(*Favourites::encode(expected), saved);
    const auto read = Favourites::decode(saved);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ((*read)[i]->encoded(), expected[i]->encoded()) << i;
}

// Records are read straight from the bytes: each still needs every key with its type, and keys
// the app does not know are ignored whatever they hold.
TEST_F(FavouritesFileTest, ARecordNeedsEveryKeyWithItsType)
{
    const QVariantMap good = savedFavourites()[1]->encoded();
    const auto decodes = [](const QVariantMap &record) {
        const auto list = Favourites::decode(*PropertyList::binaryData(QVariantList{record}));
        return list && list->size() == 1;
    };
    ASSERT_TRUE(decodes(good));
    QVariantMap extra = good;
    extra.insert("note", QVariantMap{{"deep", QVariantList{qint64(1), 2.5, true, QByteArray("x")}}});
    EXPECT_TRUE(decodes(extra)) << "other keys are ignored";
    for (const QString &key : good.keys()) {
        QVariantMap lacking = good, number = good;
        lacking.remove(key);
        number.insert(key, qint64(7));
        EXPECT_FALSE(decodes(lacking)) << key.toStdString();
        EXPECT_FALSE(decodes(number)) << key.toStdString();
    }
    const std::vector<std::pair<QString, QVariant>> wrong = {
        {"title", QVariantList{QString("T")}},           // a list where text belongs
        {"lnks", QVariantList{QString("a"), qint64(1)}}, // a link that is not text
        {"lnks", QString("a")},
        {"epis", QVariantList{QVariantList{QString("a")}, QString("b")}}, // an episode that is not a list
        {"epis", QVariantList{QVariantList{QVariantList{}}}},
    };
    for (const auto &[key, value] : wrong) {
        QVariantMap record = good;
        record.insert(key, value);
        EXPECT_FALSE(decodes(record)) << key.toStdString();
    }
}

// The whole file is checked, not only what the records' fields read: a value the reader refuses
// under a key no field reads still refuses the list.
TEST_F(FavouritesFileTest, ABadValueUnderAnUnknownKeyRefusesTheList)
{
    QVariantMap record = savedFavourites()[0]->encoded();
    record.insert("note", QString("zz-hostile"));
    const QByteArray good = *PropertyList::binaryData(QVariantList{record});
    const qsizetype at = good.indexOf("zz-hostile");
    ASSERT_GT(at, 0);
    ASSERT_EQ(uint8_t(good[at - 1]), 0x5A) << "a ten-character ASCII text";
    ASSERT_TRUE(Favourites::decode(good));
    QByteArray date = good, nul = good;
    date[at - 1] = char(0x33); // a date, which the app never stores
    nul[at + 2] = '\0';        // a text that could not be written back
    EXPECT_FALSE(Favourites::decode(date));
    EXPECT_FALSE(Favourites::decode(nul));
}

// One stored favourite the app cannot read costs nothing: the others are shown, and every later
// write keeps the unreadable one, byte for byte, where it stood among the others.
TEST_F(FavouritesFileTest, AnUnreadableFavouriteIsSkippedAndKeptThroughEveryWrite)
{
    const auto named = [](const QString &title) {
        auto m = savedFavourites()[0];
        m->title = title;
        return m;
    };
    const QVariantMap good = named("X")->encoded();
    const auto with = [&](const QString &key, const QVariant &value) {
        QVariantMap record = good;
        record.insert(key, value);
        return QVariant(record);
    };
    QVariantMap lacking = good;
    lacking.remove("tag");
    struct Case {
        const char *name;
        QVariant record;
    };
    const Case cases[] = {
        {"a number where text belongs", with("title", qint64(7))},
        {"a missing key", lacking},
        {"links that are no list", with("lnks", QString("a,b"))},
        {"an episode that is no list", with("epis", QVariantList{QString("e1")})},
        {"a text, not a record", QString("X")},
        {"a newer app's record (a real rate)", with("rate", 7.5)},
    };
    auto &defaults = NSUserDefaults::standardUserDefaults();
    // The bytes under "fav", against the encoding of the list expected there.
    const auto storedBytes = [&] { return defaults.dataForKey("fav").value_or(QByteArray()); };
    const auto encoding = [](const QVariantList &list) { return *PropertyList::binaryData(list); };
    const auto titlesOf = [](const MovieList &list) {
        QStringList t;
        for (const auto &m : list)
            t << m->title;
        return t;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant a = named("A")->encoded(), b = named("B")->encoded();
        ASSERT_TRUE(defaults.setObject(*PropertyList::binaryData(QVariantList{a, c.record, b}), "fav"));

        MovieList reader;
        ASSERT_TRUE(Favourites::read(reader));
        EXPECT_EQ(titlesOf(reader), (QStringList{"B", "A"}));

        ASSERT_TRUE(Favourites::add(reader, named("C")));
        EXPECT_EQ(storedBytes(), encoding({a, c.record, b, named("C")->encoded()}));
        ASSERT_TRUE(Favourites::remove(reader, *named("A")));
        EXPECT_EQ(storedBytes(), encoding({c.record, b, named("C")->encoded()}));
        ASSERT_TRUE(Favourites::remove(reader, *named("C")));
        ASSERT_TRUE(Favourites::remove(reader, *named("B")));
        EXPECT_EQ(storedBytes(), encoding({c.record})) << "never dropped, even from an empty list";
        MovieList again;
        ASSERT_TRUE(Favourites::read(again));
        EXPECT_TRUE(again.empty());
    }
}
