/*
 * Tests the movie records and the favourites store. MovieModel::fromRecord turns a JSON record
 * into a film or a series, or refuses it. encoded() gives the thirteen-key map that Favourites
 * writes as a binary property list under the defaults key fav. Favourites::add and remove change
 * the store and the caller's list together, read fills a list newest first, and stored returns the
 * list in adding order. In these tests a refused or failed write leaves both the store and the
 * caller's list unchanged.
 */
#include "AppTestCase.h"

#include "model/Channel.h"
#include "model/Favourites.h"
#include "model/MovieModel.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

class MovieModelTest : public AppTestCase {
protected:
    // Builds a record with the nine keys a film needs; model is added only when given, and the
    // default lnks holds one comma-separated element.
    static QJsonObject record(const char *model = nullptr, QJsonArray lnks = {"a,b,,c"})
    {
        QJsonObject r{{"title", "T"}, {"poster", "http://p/x.jpg"}, {"desc", "D"}, {"rate", "7.5"},
                      {"trail", "yt"}, {"type", "Drama"}, {"year", "2019"}, {"lang", "ar"},
                      {"lnks", lnks}};
        if (model)
            r.insert("model", model);
        return r;
    }
    static std::shared_ptr<MovieModel> movie(const QString &title)
    {
        // Each test movie gets a key derived from its title, and the title is then set directly.
        auto m = MovieModel::fromRecord(record(), "k-" + title);
        m->title = title;
        return m;
    }
    static QStringList titles(const MovieList &list)
    {
        QStringList t;
        for (const auto &m : list)
            t << m->title;
        return t;
    }
};

TEST_F(MovieModelTest, CommaSplittingKeepsEveryPieceUntrimmed)
{
    // Pieces keep their spaces and empty pieces stay, so an empty text gives one empty piece and a
    // lone comma gives two.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"a,b,,c", {"a", "b", "", "c"}}, {"one", {"one"}}, {"", {""}},
        {" a , b", {" a ", " b"}},       {",", {"", ""}},
    };
    for (const auto &[text, pieces] : cases)
        EXPECT_EQ(splitAtCommas(text), pieces) << text.toStdString();
}

TEST_F(MovieModelTest, FilmRecordUsesTheFirstLinksElementOnly)
{
    // Of two lnks elements only the first is split into links, and the second is dropped.
    auto m = MovieModel::fromRecord(record(nullptr, {"a,b,,c", "ignored"}), "-Nx1");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "T");
    EXPECT_EQ(m->image, "http://p/x.jpg");
    EXPECT_EQ(m->rate, "7.5");
    EXPECT_EQ(m->key, "-Nx1");
    EXPECT_EQ(m->model, "movie") << "a record without model is a film";
    EXPECT_EQ(m->tag, "") << "a record without tag has an empty tag";
    EXPECT_EQ(m->lnks, (QStringList{"a", "b", "", "c"}));
    EXPECT_TRUE(m->epis.isEmpty());
}

TEST_F(MovieModelTest, AnyOtherModelIsASeriesOfEpisodes)
{
    // The check is case-sensitive: Movie, series and an empty model all make a series, in which
    // each lnks element, split at commas, becomes one episode.
    for (const char *model : {"Movie", "series", ""}) {
        auto m = MovieModel::fromRecord(record(model, {"a,b", "c"}), "");
        ASSERT_TRUE(m) << model;
        EXPECT_EQ(m->epis, (QList<QStringList>{{"a", "b"}, {"c"}})) << model;
        EXPECT_TRUE(m->lnks.isEmpty());
    }
    // A series may have no episodes, whereas a film without links is refused below.
    auto empty = MovieModel::fromRecord(record("series", {}), "");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->epis.isEmpty());
}

TEST_F(MovieModelTest, RecordsThatAreNotMovieRecordsAreSkipped)
{
    // Values that are not objects are refused outright.
    std::vector<QJsonValue> bad = {QJsonValue("text"), QJsonValue(3), QJsonValue(QJsonArray{})};
    for (const char *required : {"title", "poster", "desc", "rate", "trail", "type", "year", "lang", "lnks"}) {
        QJsonObject r = record();
        r.remove(required);
        bad.push_back(r);
        // Putting the key back as the number 5 gives a second bad record for each key.
        r.insert(required, 5); // a number where text (or a list) belongs
        bad.push_back(r);
    }
    QJsonObject r = record();
    // tag may be absent but not null.
    r.insert("tag", QJsonValue::Null);
    bad.push_back(r);
    bad.push_back(record(nullptr, {}));            // a film without links
    bad.push_back(record(nullptr, {"a", 3}));      // a link that is not text
    for (const auto &value : bad)
        EXPECT_FALSE(MovieModel::fromRecord(value, "k"))
            << QJsonDocument(QJsonObject{{"v", value}}).toJson(QJsonDocument::Compact).toStdString();
}

TEST_F(MovieModelTest, EncodedFormHoldsAllThirteenKeysAndRoundTrips)
{
    MovieModel m("T", "img", "d", "8", "yt", {"x", ""}, "Action", "2020", "en", "", "", "series",
                 {{"e1a", "e1b"}, {}});
    const QVariantMap e = m.encoded();
    // QVariantMap keeps its keys sorted, so the expected list is in alphabetical order.
    EXPECT_EQ(e.keys(), (QStringList{"desc", "epis", "image", "key", "lang", "lnks", "model",
                                     "rate", "tag", "title", "trail", "type", "year"}));
    // A round trip through encode and decode must give back the same map.
    auto back = Favourites::decode(*Favourites::encode({std::make_shared<MovieModel>(m)}));
    ASSERT_TRUE(back && back->size() == 1);
    EXPECT_EQ(back->front()->encoded(), e);
}

TEST_F(MovieModelTest, FavouritesKeepAddingOrderAndReadersShowNewestFirst)
{
    MovieList reader;
    // read returns false when nothing has been stored.
    EXPECT_FALSE(Favourites::read(reader)) << "nothing stored yet";
    for (const char *t : {"A", "B", "C"})
        ASSERT_TRUE(Favourites::add(reader, movie(t)));
    // stored() keeps adding order, while read() shows newest first.
    EXPECT_EQ(titles(*Favourites::stored()), (QStringList{"A", "B", "C"}));
    MovieList other;
    ASSERT_TRUE(Favourites::read(other));
    EXPECT_EQ(titles(other), (QStringList{"C", "B", "A"}));

    // A change made through one reader's list goes to the shared store, which another reader then
    // sees on read.
    ASSERT_TRUE(Favourites::remove(other, *movie("B")));
    EXPECT_EQ(titles(*Favourites::stored()), (QStringList{"A", "C"}));
    ASSERT_TRUE(Favourites::add(other, movie("D")));
    EXPECT_EQ(titles(*Favourites::stored()), (QStringList{"A", "C", "D"}));
    ASSERT_TRUE(Favourites::read(reader));
    EXPECT_EQ(titles(reader), (QStringList{"D", "C", "A"}));

    // A title already stored is refused.
    EXPECT_FALSE(Favourites::add(reader, movie("C"))) << "one entry per title";
    auto sameTitle = movie("Z");
    sameTitle->title = "A";
    sameTitle->year = "1999";
    // contains matches on title alone, so a different year still counts.
    EXPECT_TRUE(Favourites::contains(reader, *sameTitle)) << "only the title is compared";
    EXPECT_FALSE(Favourites::contains(reader, *movie("B")));
}

TEST_F(MovieModelTest, FavouritesThatAreNoListLeaveReadersAsTheyWereAndAreNeverWrittenOver)
{
    MovieList reader;
    ASSERT_TRUE(Favourites::add(reader, movie("A")));
    // The first value is a valid property list, but it holds a dictionary, not a list.
    const std::vector<QVariant> stored = {
        QVariant(*PropertyList::binaryData(movie("A")->encoded())), // a dictionary, not a list
        QVariant(QByteArray("garbage")),
        QVariant(QString("not data")),
    };
    for (const QVariant &value : stored) {
        NSUserDefaults::standardUserDefaults().setObject(value, "fav");
        MovieList kept = reader;
        EXPECT_FALSE(Favourites::read(kept));
        EXPECT_EQ(titles(kept), (QStringList{"A"}));
        EXPECT_FALSE(Favourites::add(kept, movie("B")));
        EXPECT_FALSE(Favourites::remove(kept, *movie("A")));
        // Refused writes leave the stored value as it was, whatever its type.
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().objectForKey("fav"), value);
        EXPECT_EQ(titles(kept), (QStringList{"A"}));
    }
}

TEST_F(MovieModelTest, AFavouriteIsStoredExactlyOrNotAtAll)
{
    MovieList reader;
    ASSERT_TRUE(Favourites::add(reader, movie("A")));
    // Texts that cannot be stored exactly: an embedded NUL, a lone high surrogate, and a lone low
    // surrogate.
    const QString bad[] = {QString("Cut") + QChar(0) + "here", QString("Lone ") + QChar(char16_t(0xD800)),
                           QString(QChar(char16_t(0xDC00))) + " first"};
    for (const QString &title : bad) {
        SCOPED_TRACE(title.toUtf8().toHex().toStdString());
        auto m = movie("B");
        m->title = title;
        EXPECT_FALSE(Favourites::add(reader, m));
        auto inDesc = movie("C");
        inDesc->desc = title;
        EXPECT_FALSE(Favourites::add(reader, inDesc)) << "any text of the record";
        EXPECT_EQ(titles(reader), (QStringList{"A"}));
        EXPECT_EQ(titles(*Favourites::stored()), (QStringList{"A"}));
    }
    // A surrogate pair forming an emoji is valid and must be stored and read back.
    auto emoji = movie("B");
    emoji->title = QString::fromUtf8("Film \xF0\x9F\x8E\xAC");
    ASSERT_TRUE(Favourites::add(reader, emoji));
    MovieList again;
    ASSERT_TRUE(Favourites::read(again));
    ASSERT_EQ(titles(again), (QStringList{emoji->title, "A"}));
    ASSERT_TRUE(Favourites::remove(again, *emoji)) << "and can be removed again";
    EXPECT_EQ(titles(*Favourites::stored()), (QStringList{"A"}));
}

TEST_F(MovieModelTest, AFavouriteThatCouldNotBeSavedIsReportedAndNotShown)
{
    MovieList reader;
    ASSERT_TRUE(Favourites::add(reader, movie("A")));
    const QString folder = QFileInfo(NSUserDefaults::storePath()).absolutePath();
    // Replacing the defaults folder with a plain file makes every later save fail.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    { QFile f(folder); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); } // saving now fails
    EXPECT_FALSE(Favourites::add(reader, movie("B")));
    EXPECT_FALSE(Favourites::remove(reader, *movie("A")));
    // A failed add or remove leaves the reader's list untouched.
    EXPECT_EQ(titles(reader), (QStringList{"A"}));
    EXPECT_EQ(titles(*Favourites::stored()), (QStringList{"A"}));
}

TEST_F(MovieModelTest, ChannelHoldsNameStreamAndOptionalLogo)
{
    Channel c("News", *NSURL::URLWithString("http://127.0.0.1/live.m3u8"));
    EXPECT_EQ(c.name, "News");
    EXPECT_EQ(c.url.absoluteString(), "http://127.0.0.1/live.m3u8");
    // A channel made with only a name and a URL has no icon.
    EXPECT_FALSE(c.icon);
}
