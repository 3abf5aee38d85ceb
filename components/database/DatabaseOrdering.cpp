/*
 * Implements the hosted service's ordering rules over QJsonValue trees: integer-aware key
 * comparison, code-point text comparison, a rank for value types, and enumeration of object and
 * array children. orderedChildKeys combines them to apply a query's order, inclusive bounds and
 * last-N limit, and selectChildren builds the reply value from the keys it returns.
 * validateQueryParams checks the same parameters, after the same effective() defaulting, against
 * the service's refusal rules.
 */
#include "components/database/DatabaseOrdering.h"

#include "components/database/DatabaseQueryParams.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace DatabaseOrdering {

bool isIntegerKey(const QString &key, qint32 *value)
{
    const int n = key.size();
    // Eleven characters is the length of "-2147483648"; a longer text cannot fit in 32 bits.
    if (n == 0 || n > 11)
        return false;
    int i = key[0] == u'-' ? 1 : 0;
    if (i == n || (key[i] == u'0' && (n - i > 1 || i == 1)))
        return false; // "", "-", leading zeros and "-0" are texts
    // Accumulating in 64 bits keeps "9999999999" from overflowing; it then fails the range check
    // and sorts as text.
    qint64 v = 0;
    for (int j = i; j < n; ++j) {
        const char16_t c = key[j].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    if (i == 1)
        v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    if (value)
        *value = qint32(v);
    return true;
}

int compareTexts(const QString &a, const QString &b)
{
    // UTF-16 order differs from code-point order only around surrogates; comparing code points
    // keeps this in step with the byte order of the embedded store's UTF-8 keys.
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // A surrogate unit belongs to a code point above U+FFFF, so it outranks any other unit:
        // U+1F600 sorts after U+FF01, though its first UTF-16 unit 0xD83D is smaller.
        const bool xs = x >= 0xD800 && x <= 0xDFFF, ys = y >= 0xD800 && y <= 0xDFFF;
        if (xs != ys)
            return xs ? 1 : -1;
        return x < y ? -1 : 1;
    }
    // On a shared prefix the shorter text comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareKeys(const QString &a, const QString &b)
{
    qint32 x = 0, y = 0;
    const bool xi = isIntegerKey(a, &x), yi = isIntegerKey(b, &y);
    if (xi && yi)
        return x == y ? 0 : (x < y ? -1 : 1);
    // Any integer key sorts before any text key: "5" before "abc", "-3" before "0".
    if (xi != yi)
        return xi ? -1 : 1;
    return compareTexts(a, b);
}

static int typeRank(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return 0;
    case QJsonValue::Bool:
        // false ranks below true, so false values sort first among booleans.
        return v.toBool() ? 2 : 1;
    case QJsonValue::Double:
        return 3;
    case QJsonValue::String:
        return 4;
    default:
        // Arrays and objects share the top rank and compare equal, leaving the order among them to
        // the key.
        return 5;
    }
}

int compareValues(const QJsonValue &a, const QJsonValue &b)
{
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 3) {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    if (ra == 4)
        return compareTexts(a.toString(), b.toString());
    return 0;
}

QStringList childKeys(const QJsonValue &node)
{
    QStringList keys;
    if (node.isObject()) {
        keys = node.toObject().keys();
    } else if (node.isArray()) {
        const QJsonArray a = node.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!a[i].isNull())
                keys << QString::number(i);
    }
    return keys;
}

QJsonValue childValue(const QJsonValue &node, const QString &key)
{
    if (node.isObject())
        return node.toObject().value(key);
    if (node.isArray()) {
        bool ok = false;
        const int i = key.toInt(&ok);
        const QJsonArray a = node.toArray();
        // The round-trip check rejects forms such as "01" that toInt would still read as an index.
        if (ok && i >= 0 && i < a.size() && QString::number(i) == key)
            return a[i];
    }
    return QJsonValue();
}

QStringList orderedChildKeys(const QJsonValue &node, const DatabaseQueryParams &given)
{
    // effective() makes bounds or a limit given without an order apply to keys.
    const DatabaseQueryParams params = given.effective();
    struct Entry {
        QString key;
        QJsonValue sortValue;
    };
    std::vector<Entry> entries;
    for (const QString &key : childKeys(node)) {
        QJsonValue v;
        if (params.order == DatabaseQueryParams::Order::child) {
            const QJsonValue c = childValue(node, key);
            // A child that is not an object or lacks the ordering field sorts as null, before all
            // values.
            v = c.isObject() ? c.toObject().value(params.child) : QJsonValue();
            if (v.isUndefined())
                v = QJsonValue();
        }
        entries.push_back({key, v});
    }
    const bool byKey = params.order != DatabaseQueryParams::Order::child;
    std::sort(entries.begin(), entries.end(), [byKey](const Entry &a, const Entry &b) {
        if (!byKey) {
            const int c = compareValues(a.sortValue, b.sortValue);
            if (c != 0)
                return c < 0;
        }
        // Equal values are ordered by key, which keeps the sort deterministic.
        return compareKeys(a.key, b.key) < 0;
    });
    auto position = [byKey](const Entry &e, const QJsonValue &bound) {
        return byKey ? compareKeys(e.key, bound.toString()) : compareValues(e.sortValue, bound);
    };
    QStringList keys;
    for (const Entry &e : entries) {
        if (params.start && position(e, *params.start) < 0)
            continue;
        if (params.end && position(e, *params.end) > 0)
            continue;
        keys << e.key;
    }
    // The limit applies after the bounds: keys "1".."5" with start "2" keep 2,3,4,5, and
    // limitToLast 2 then keeps "4" and "5".
    if (params.limitToLast && keys.size() > *params.limitToLast)
        keys = keys.mid(keys.size() - *params.limitToLast);
    return keys;
}

QJsonValue selectChildren(const QJsonValue &node, const QStringList &keys)
{
    if (keys.isEmpty())
        return QJsonValue();
    // The result is always an object, so array children come back under keys such as "0" and "2".
    QJsonObject o;
    for (const QString &k : keys)
        o.insert(k, childValue(node, k));
    return o;
}

} // namespace DatabaseOrdering

QString validateQueryParams(const DatabaseQueryParams &given)
{
    // Checked after effective(), so start 5 with no order is judged as a key bound and refused as
    // not a text.
    const DatabaseQueryParams params = given.effective();
    auto primitive = [](const std::optional<QJsonValue> &v) {
        // Null counts as a primitive; a missing value (undefined) does not.
        return !v || !(v->isObject() || v->isArray() || v->isUndefined());
    };
    if (!primitive(params.start) || !primitive(params.end))
        return QStringLiteral("Constraint index field must be a JSON primitive");
    if (params.order == DatabaseQueryParams::Order::key
        && ((params.start && !params.start->isString()) || (params.end && !params.end->isString())))
        return QStringLiteral("Key bounds must be texts");
    if (params.order == DatabaseQueryParams::Order::child && params.child.isEmpty())
        return QStringLiteral("orderBy must name a child");
    if (params.limitToLast && *params.limitToLast <= 0)
        return QStringLiteral("limitToLast must be positive");
    return QString();
}
