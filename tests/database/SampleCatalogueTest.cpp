// The bundled catalogue makes every screen meaningful offline: every category finds titles,
// the feature switch and playlist are there, and every link leads to a bundled file.
#include "DatabaseTestSupport.h"

#include "components/database/DatabaseOrdering.h"
#include "components/net/LocalURL.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

class SampleCatalogueTest : public DatabaseTestCase {
protected:
    // A timed-out read becomes a test failure plus an empty snapshot, so the test can carry on.
    DataSnapshot read(const DatabaseQuery &q)
    {
        const auto s = readOnce(q);
        EXPECT_TRUE(s);
        return s.value_or(DataSnapshot());
    }
    // A bundled file URL that exists and that the app may open.
    void expectBundled(const QString &url)
    {
        EXPECT_TRUE(isAllowedLocalURL(url) && QFile::exists(QUrl(url).toLocalFile()))
            << url.toStdString();
    }
    // The stream links a page holds, in page order.
    QStringList streamsIn(const QString &page)
    {
        QFile f(QUrl(page).toLocalFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList found;
        // Matches file URLs up to a quote, angle bracket or whitespace, and keeps those that
        // mention .mp4 or .m3u8. A page that cannot be opened yields no links.
        static const QRegularExpression link("file://[^\"<\\s]+");
        for (const auto &m : link.globalMatch(QString::fromUtf8(f.readAll())))
            if (m.captured().contains(".mp4") || m.captured().contains(".m3u8"))
                found << m.captured();
        return found;
    }
};

TEST_F(SampleCatalogueTest, EveryCategoryFindsTitlesIncludingLongerValues)
{
    const DatabaseReference root = Database::database()->reference();
    const std::pair<const char *, const char *> categories[] = {
        {"lang", "en"}, {"model", "se"}, {"lang", "ar"}, {"lang", "in"}, {"type", "اكش"},
        {"type", "كوم"}, {"type", "خيا"}, {"type", "كرت"}, {"type", "رعب"}, {"type", "رومن"}};
    for (const auto &[child, term] : categories) {
        const QString t = QString::fromUtf8(term);
        SCOPED_TRACE(t.toStdString());
        // Each pair is a child field and a prefix, read as the range from term to term followed by
        // U+F8FF, with at most 30 records.
        const DataSnapshot hits = read(root.child("Home").queryOrderedByChild(child)
                                           .queryStartingAtValue(t)
                                           .queryEndingAtValue(t + QChar(0xF8FF))
                                           .queryLimitedToLast(30));
        EXPECT_GE(hits.childrenCount(), 3);
        bool longer = false;
        for (const DataSnapshot &h : hits.children())
            longer = longer || h.value()[child].toString().size() > t.size();
        EXPECT_TRUE(longer) << "a record whose value only begins with the term";
    }
}

TEST_F(SampleCatalogueTest, RecordsBannerAndNamesAreComplete)
{
    const DatabaseReference root = Database::database()->reference();
    const DataSnapshot home = read(root.child("Home"));
    ASSERT_GE(home.childrenCount(), 120);
    const DataSnapshot names = read(root.child("Names"));
    QSet<QString> listed;
    for (const DataSnapshot &n : names.children())
        listed << n.value().toString();

    QSet<QString> langs, models, pages;
    QString previousKey;
    for (const DataSnapshot &r : home.children()) {
        SCOPED_TRACE(r.key().toStdString());
        // Keys are 20 characters long and strictly increasing in snapshot order.
        EXPECT_EQ(r.key().size(), 20);
        EXPECT_GT(r.key(), previousKey) << "keys in age order";
        previousKey = r.key();
        for (const char *text : {"title", "poster", "desc", "rate", "trail", "type", "year", "lang"})
            EXPECT_TRUE(r.value()[text].isString()) << text;
        EXPECT_TRUE(r.value()["lnks"].isArray());
        EXPECT_TRUE(listed.contains(r.value()["title"].toString()));
        expectBundled(r.value()["poster"].toString());
        langs << r.value()["lang"].toString();
        // A record without a model counts as a movie.
        models << (r.hasChild("model") ? r.value()["model"].toString() : "movie");
        // Each lnks entry is a comma-separated list of links. Links matched by the contains check
        // are skipped, and the rest are treated as pages that must be bundled.
        for (const QJsonValue &episode : r.value()["lnks"].toArray())
            for (const QString &link : episode.toString().split(','))
                if (!link.contains("google"))
                    pages << link;
    }
    EXPECT_TRUE(langs.contains("ar") && langs.contains("en") && langs.contains("in"));
    EXPECT_TRUE(models.contains("movie") && models.contains("series"));
    int playable = 0;
    // Every page and every stream it links must be bundled, and at least one stream must exist
    // across all pages.
    for (const QString &page : pages) {
        expectBundled(page);
        for (const QString &stream : streamsIn(page)) {
            expectBundled(stream);
            ++playable;
        }
    }
    EXPECT_GT(playable, 0);

    const DataSnapshot banner = read(root.child("Banner"));
    EXPECT_EQ(banner.value()["apk"], QJsonValue(true));
    EXPECT_GE(banner.childSnapshotForPath("movies").childrenCount(), 3);
    // mkc holds the playlist URL. The playlist must be an M3U file whose file: lines all point at
    // bundled files, and whose placeholder scheme was rewritten when the files were copied.
    const QString playlist = banner.value()["mkc"].toString();
    expectBundled(playlist);
    QFile m3u(QUrl(playlist).toLocalFile());
    ASSERT_TRUE(m3u.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(m3u.readAll());
    EXPECT_TRUE(text.startsWith("#EXTM3U"));
    EXPECT_FALSE(text.contains("mirvo-sample:")) << "placeholders rewritten in copied files";
    for (const QString &line : text.split('\n'))
        if (line.startsWith("file:"))
            expectBundled(line);
}

} // namespace
