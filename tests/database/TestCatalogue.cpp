/*
 * Builds the data the database tests load into both back ends, and works out the answers prefix
 * queries must give. make() generates 64 regular records plus 4 malformed ones under Home, with
 * keys from generatePushId. It adds a Banner node, which holds a copy of one record, and a Names
 * list. homeKeys keeps the keys in the order they were made, and both the tests and expectedPrefix
 * go by that list.
 */
#include "TestCatalogue.h"

#include "components/database/PushId.h"

#include <QJsonArray>

#include <algorithm>

TestCatalogue TestCatalogue::make()
{
    // Each six-entry table is indexed by i % 6, so a value repeats every six records. Some values
    // are prefixes of others, or differ only by case.
    static const char *const langs[] = {"en", "ar", "in", "en-gb", "en", "fr"};
    static const char *const types[] = {"كوميدي", "اكشن", "كوم", "رعب", "كوميدي رومنسي", "خيال علمي"};
    static const char *const models[] = {"movie", "movie", "series", "movie", "season", "Movie"};
    TestCatalogue c;
    QJsonObject home;
    for (int i = 0; i < 64; ++i) {
        const QString key = generatePushId();
        c.homeKeys << key;
        // Rate and year are stored as text. lnks is a one-element array holding a single
        // comma-joined text.
        QJsonObject r{{"title", QStringLiteral("Film %1").arg(i)},
                      {"poster", QStringLiteral("https://posters.example/%1.jpg").arg(i)},
                      {"desc", "…"},
                      {"rate", QString::number(i % 10)},
                      {"trail", "abc"},
                      {"type", QString::fromUtf8(types[i % 6])},
                      {"year", "2020"},
                      {"lang", langs[i % 6]},
                      {"model", models[i % 6]},
                      {"lnks", QJsonArray{"https://pages.example/a,https://pages.example/b"}}};
        // Every fourth record gets a tag: i = 0, 4, 8 and so on, 16 of the 64.
        if (i % 4 == 0)
            r.insert("tag", "HD");
        home.insert(key, r);
    }
    // Records a parser must survive: no title and no type, a numeric rate and type, links as
    // a text, a film with an empty link list (stored without it, as the service does).
    auto odd = [&](const QJsonObject &r) {
        const QString key = generatePushId();
        c.homeKeys << key;
        home.insert(key, r);
    };
    odd(QJsonObject{{"lang", "en"}, {"lnks", QJsonArray{"x"}}});
    odd(QJsonObject{{"title", "Numbers"}, {"rate", 7}, {"type", 5}, {"lang", "ar"}});
    odd(QJsonObject{{"title", "Unique Title"}, {"lnks", "not a list"}, {"lang", "in"}});
    odd(QJsonObject{{"title", "Empty Links"}, {"lnks", QJsonArray{}}, {"type", "رعب"}});
    c.root.insert("Home", home);
    c.root.insert("Banner", QJsonObject{{"apk", true},
                                        {"mkc", "https://lists.example/tv.m3u"},
                                        {"movies", QJsonObject{{"f1", home.value(c.homeKeys[3])}}}});
    c.root.insert("Names", QJsonArray{"Film 1", "Unique Title", "Numbers"});
    return c;
}

QStringList TestCatalogue::expectedPrefix(const QString &child, const QString &term, int limit) const
{
    const QJsonObject home = root.value("Home").toObject();
    std::vector<std::pair<QString, QString>> hits; // (value, key)
    for (const QString &key : homeKeys) {
        const QJsonValue v = home.value(key).toObject().value(child);
        // Values that are not text never match, which is how the numeric type is left out.
        // startsWith is case-sensitive.
        if (v.isString() && v.toString().startsWith(term))
            hits.emplace_back(v.toString(), key);
    }
    // Sorts by value first and breaks ties by key, the order a child-ordered query returns.
    std::sort(hits.begin(), hits.end());
    QStringList keys;
    for (const auto &h : hits)
        keys << h.second;
    // A negative limit, the default, keeps every hit. Otherwise only the last limit hits are kept,
    // for example 30 of 34.
    if (limit >= 0 && keys.size() > limit)
        keys = keys.mid(keys.size() - limit);
    return keys;
}
