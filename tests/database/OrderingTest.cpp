// The service's ordering rules, the byte encodings that let the store answer them by seeking,
// the stored-tree rules and push ids.
#include "components/database/DatabaseOrdering.h"
#include "components/database/DatabaseQueryParams.h"
#include "components/database/DatabaseTree.h"
#include "components/database/KeyCodec.h"
#include "components/database/PushId.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

TEST(Ordering, KeysThatReadAsIntegersComeFirstNumerically)
{
    // Integers within the 32-bit range come first, in numeric order. "-0", "007" and 2147483648
    // are not read as integers, so they sort as text after them. Text compares by code point, so
    // uppercase comes before lowercase and the emoji, outside the basic plane, sorts after U+F8FF
    // rather than before it as a UTF-16 surrogate would.
    const QStringList sorted = {"-2147483648", "-7", "0", "9", "10", "2147483647",
                                "-0", "007", "2147483648", "A", "a", "a0", "b",
                                QString::fromUtf8("ا"), QString(QChar(0xF8FF)),
                                QString::fromUtf8("😀")};
    // All 16 keys are compared both ways, so the comparison and the byte encoding must agree on
    // all 256 ordered pairs.
    for (int i = 0; i < sorted.size(); ++i)
        for (int j = 0; j < sorted.size(); ++j) {
            SCOPED_TRACE((sorted[i] + " vs " + sorted[j]).toStdString());
            EXPECT_EQ(DatabaseOrdering::compareKeys(sorted[i], sorted[j]) < 0, i < j);
            std::string a, b;
            KeyCodec::appendKey(a, sorted[i]);
            KeyCodec::appendKey(b, sorted[j]);
            // Plain byte comparison of the encodings must give the same order, which is what lets
            // the store answer a range by seeking.
            EXPECT_EQ(a < b, i < j) << "the store's byte order agrees";
            size_t pos = 0;
            QString back;
            // readKey decodes from pos and must advance it over exactly one key, getting back the
            // original text.
            ASSERT_TRUE(KeyCodec::readKey(a, pos, &back));
            EXPECT_EQ(back, sorted[i]);
            EXPECT_EQ(pos, a.size());
        }
}

TEST(Ordering, ValuesSortNullFalseTrueNumbersTextsObjects)
{
    // Type ranks first: null, false, true, numbers, texts, objects. Among texts, "a" comes before
    // "a" plus NUL, which comes before "a b". "كوم"+U+F8FF comes after "كوميدي", which is what
    // makes it work as a prefix end bound.
    const std::vector<QJsonValue> sorted = {
        QJsonValue(), false, true, -1e9, -1.5, 0, 2, 10, "", QString(QChar(0)), "a",
        QString("a") + QChar(0), "a b", "ab", QString::fromUtf8("كوم"), QString::fromUtf8("كوميدي"),
        QString::fromUtf8("كوم") + QChar(0xF8FF), QJsonObject{{"x", 1}}};
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = 0; j < sorted.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " vs " + std::to_string(j));
            EXPECT_EQ(DatabaseOrdering::compareValues(sorted[i], sorted[j]) < 0, i < j);
            std::string a, b;
            KeyCodec::appendValue(a, sorted[i]);
            KeyCodec::appendValue(b, sorted[j]);
            EXPECT_EQ(a < b, i < j);
            size_t pos = 0;
            // skipValue must step over exactly one encoded value.
            EXPECT_TRUE(KeyCodec::skipValue(a, pos));
            EXPECT_EQ(pos, a.size());
        }
    EXPECT_EQ(DatabaseOrdering::compareValues(QJsonValue(QJsonValue::Undefined), QJsonValue()), 0)
        << "a missing child sorts as null";
}

TEST(Ordering, QueriesSortFilterAndKeepTheLastN)
{
    const QJsonObject node{{"k1", QJsonObject{{"t", "b"}}}, {"k2", QJsonObject{{"t", "a"}}},
                           {"k3", QJsonObject{{"t", "b"}}}, {"k4", QJsonObject{}},
                           {"k5", "scalar"}, {"k6", QJsonObject{{"t", 3}}}};
    DatabaseQueryParams byChild;
    byChild.order = DatabaseQueryParams::Order::child;
    byChild.child = "t";
    // Ordered by t: k4 has no t and k5 is a scalar, so both sort as null, tied and broken by key.
    // Then come the number 3 (k6), "a" (k2), and "b" (k1, k3).
    EXPECT_EQ(DatabaseOrdering::orderedChildKeys(node, byChild),
              (QStringList{"k4", "k5", "k6", "k2", "k1", "k3"}));
    byChild.start = QJsonValue("a");
    byChild.end = QJsonValue("b");
    // The bounds a..b keep k2, k1, k3, and the limit keeps the last two.
    byChild.limitToLast = 2;
    EXPECT_EQ(DatabaseOrdering::orderedChildKeys(node, byChild), (QStringList{"k1", "k3"}));

    DatabaseQueryParams byKey;
    byKey.end = QJsonValue("k3");
    byKey.limitToLast = 2;
    // The default order is by key. Keys up to k3 are k1, k2, k3, and the last two are k2, k3.
    EXPECT_EQ(DatabaseOrdering::orderedChildKeys(node, byKey), (QStringList{"k2", "k3"}));
    EXPECT_EQ(DatabaseOrdering::selectChildren(node, {}), QJsonValue());
}

TEST(Ordering, QueryParamssTheServiceRefuses)
{
    DatabaseQueryParams s;
    s.limitToLast = 0;
    // A limit of 0 is refused.
    EXPECT_FALSE(validateQueryParams(s).isEmpty());
    s.limitToLast = 1;
    s.start = QJsonValue(3); // by key (the default order once bounded): texts only
    EXPECT_FALSE(validateQueryParams(s).isEmpty());
    s.order = DatabaseQueryParams::Order::child;
    s.child = "year";
    // Ordering by a child lifts the texts-only rule, so the number bound is accepted.
    EXPECT_TRUE(validateQueryParams(s).isEmpty());
    // An array is refused as a bound.
    s.end = QJsonValue(QJsonArray{1});
    EXPECT_FALSE(validateQueryParams(s).isEmpty());
}

TEST(Tree, StoredTreesDropNullsAndIndexedObjectsReadAsArrays)
{
    using DatabaseTree::normalized;
    // Nulls and empty objects are dropped, so an object holding only those normalizes to null.
    EXPECT_EQ(normalized(QJsonObject{{"a", QJsonValue()}, {"b", QJsonObject{}}}), QJsonValue());
    // An object keyed by consecutive integers from 0 reads as an array. Keys 0 and 5 leave too
    // many gaps.
    EXPECT_EQ(normalized(QJsonObject{{"0", "x"}, {"1", "y"}}), QJsonValue(QJsonArray{"x", "y"}));
    EXPECT_EQ(normalized(QJsonObject{{"0", "x"}, {"5", "y"}}),
              QJsonValue(QJsonObject{{"0", "x"}, {"5", "y"}}))
        << "too sparse for an array";
    EXPECT_EQ(normalized(QJsonArray{"x", QJsonValue(), "z"}),
              QJsonValue(QJsonArray{"x", QJsonValue(), "z"}));
    EXPECT_EQ(normalized(QJsonObject{{"lnks", QJsonArray{}}, {"a", ""}}),
              QJsonValue(QJsonObject{{"a", ""}}))
        << "empty texts stay, empty lists go";

    // withValueAt creates the missing levels c and d and keeps the sibling b.
    const QJsonValue tree = DatabaseTree::withValueAt(QJsonObject{{"a", QJsonObject{{"b", 1}}}},
                                                      {"a", "c", "d"}, 0, "x");
    EXPECT_EQ(DatabaseTree::valueAt(tree, {"a", "c", "d"}), QJsonValue("x"));
    EXPECT_EQ(DatabaseTree::valueAt(tree, {"a", "b"}), QJsonValue(1));
    // Writing null at a removes the tree's only child, so the whole tree becomes null.
    EXPECT_EQ(DatabaseTree::withValueAt(tree, {"a"}, 0, QJsonValue()), QJsonValue());

    QStringList segments;
    // Empty segments from leading, doubled or trailing slashes are dropped.
    EXPECT_TRUE(DatabaseTree::splitPath("/Home//abc/", &segments));
    EXPECT_EQ(segments, (QStringList{"Home", "abc"}));
    // Dot, dollar, hash, brackets and a tab are refused in a segment.
    for (const char *bad : {"a.b", "a$", "a#", "a[", "a]", "tab\there"})
        EXPECT_FALSE(DatabaseTree::splitPath(bad, &segments)) << bad;
}

TEST(Tree, JsonTextOfAnyValueAndNothingElse)
{
    // A single JSON value of any kind is accepted, including scalars and values with whitespace
    // around them.
    for (const char *good : {"null", "true", "12.5", "\"x\"", "{\"a\":[1,2]}", " [ ] "}) {
        QJsonValue v;
        EXPECT_TRUE(DatabaseTree::parseJson(good, &v)) << good;
    }
    // Empty text, partial keywords, truncation, trailing content, several values and non-JSON are
    // all refused.
    for (const char *bad : {"", "nul", "{\"a\":", "1, 2", "{} {}", "1]", "<html>"}) {
        QJsonValue v;
        EXPECT_FALSE(DatabaseTree::parseJson(bad, &v)) << bad;
    }
    EXPECT_EQ(DatabaseTree::toJson(QJsonValue("a\"b")), "\"a\\\"b\"");
}

TEST(PushId, TimeOrderedAndStrictlyIncreasing)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QString last = generatePushId();
    // 20000 ids are made far faster than one per millisecond, so many share a timestamp. The rest
    // of the id must still make each one larger than the last.
    for (int i = 0; i < 20000; ++i) {
        const QString id = generatePushId();
        ASSERT_EQ(id.size(), 20);
        ASSERT_LT(last, id) << "ids made within one millisecond still increase";
        last = id;
    }
    // The alphabet runs in ascending character order, so comparing ids as strings follows the
    // order they were made in.
    for (const QChar c : last)
        EXPECT_TRUE(QString("-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz").contains(c));
    // pushIdTime recovers the creation time in milliseconds, bounded by the test's start and a
    // second past now. Text that is not an id gives -1.
    EXPECT_GE(pushIdTime(last), before);
    EXPECT_LE(pushIdTime(last), QDateTime::currentMSecsSinceEpoch() + 1000);
    EXPECT_EQ(pushIdTime("short"), -1);
}

} // namespace
