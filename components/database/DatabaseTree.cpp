/*
 * Validates keys and paths and transforms whole JSON trees for the database: reading the value at
 * a path, building a new tree with a value replaced at a path, and normalizing trees into stored
 * form. normalized drops invalid keys, nulls and empty containers and turns dense index-keyed
 * objects into arrays; withValueAt runs it after each replacement, so writing null removes a node
 * and prunes emptied parents. toJson and parseJson convert single values, bare primitives
 * included, to and from compact JSON text.
 */
#include "components/database/DatabaseTree.h"

#include "components/database/DatabaseOrdering.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace DatabaseTree {

bool isValidKey(const QString &key)
{
    // The limit is 768 bytes of UTF-8, so characters beyond ASCII use it up faster.
    if (key.isEmpty() || key.toUtf8().size() > 768)
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u < 32 || u == 127 || u == '.' || u == '$' || u == '#' || u == '[' || u == ']'
            || u == '/')
            return false;
    }
    return true;
}

bool splitPath(const QString &path, QStringList *segments)
{
    segments->clear();
    // Empty parts are skipped and one invalid part rejects the whole path: "a//b" gives a and b,
    // "a/b.c" gives false with no segments.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        if (!isValidKey(p)) {
            segments->clear();
            return false;
        }
    }
    *segments = parts;
    return true;
}

// An object keyed by indexes reads back as an array when more than half of 0..max is present.
static QJsonValue asArrayIfIndexed(const QJsonObject &o)
{
    qint32 max = -1;
    for (auto it = o.begin(); it != o.end(); ++it) {
        qint32 i = 0;
        // A negative or non-integer key keeps the object as it is.
        if (!DatabaseOrdering::isIntegerKey(it.key(), &i) || i < 0)
            return o;
        max = std::max(max, i);
    }
    // Keys "0","1","3": max 3, and 3*2=6 > 4, so the array [v0,v1,null,v3] results; keys "0","5":
    // 2*2=4 <= 6, so an object stays.
    if (qint64(o.size()) * 2 <= qint64(max) + 1)
        return o;
    QJsonArray a;
    for (qint32 i = 0; i <= max; ++i)
        a.append(o.value(QString::number(i)).isUndefined() ? QJsonValue()
                                                            : o.value(QString::number(i)));
    return a;
}

QJsonValue normalized(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject in = value.toObject();
        QJsonObject out;
        for (auto it = in.begin(); it != in.end(); ++it) {
            // Members whose keys a path could not reach are dropped silently.
            if (!isValidKey(it.key()))
                continue;
            const QJsonValue v = normalized(it.value());
            if (!v.isNull())
                out.insert(it.key(), v);
        }
        // An emptied container becomes null, so writing {} removes the node just like null.
        if (out.isEmpty())
            return QJsonValue();
        return asArrayIfIndexed(out);
    }
    if (value.isArray()) {
        const QJsonArray in = value.toArray();
        // Array elements go through an object, so null elements drop and the array form is decided
        // anew: [null,null,5] becomes {"2":5}.
        QJsonObject out;
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QJsonValue v = normalized(in[i]);
            if (!v.isNull())
                out.insert(QString::number(i), v);
        }
        if (out.isEmpty())
            return QJsonValue();
        return asArrayIfIndexed(out);
    }
    if (value.isUndefined())
        return QJsonValue();
    return value;
}

QJsonValue valueAt(const QJsonValue &root, const QStringList &path, int from)
{
    QJsonValue v = root;
    // The walk stops at the first missing level; from lets callers skip leading segments.
    for (int i = from; i < path.size() && !v.isNull(); ++i)
        v = DatabaseOrdering::childValue(v, path[i]);
    return v.isUndefined() ? QJsonValue() : v;
}

static QJsonObject asObject(const QJsonValue &v)
{
    if (v.isObject())
        return v.toObject();
    QJsonObject o;
    // A primitive becomes an empty object, so a write beneath it replaces it.
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!a[i].isNull())
                o.insert(QString::number(i), a[i]);
    }
    return o;
}

static QJsonValue replaced(const QJsonValue &node, const QStringList &path, int at,
                           const QJsonValue &value)
{
    if (at == path.size())
        return value;
    QJsonObject o = asObject(node);
    // Each level is rebuilt on the way back up, so the input tree is left unchanged.
    o.insert(path[at], replaced(o.value(path[at]), path, at + 1, value));
    return o;
}

QJsonValue withValueAt(const QJsonValue &root, const QStringList &path, int from,
                       const QJsonValue &value)
{
    // On {"a":{"b":1}}, writing null at a/b empties "a", which in turn empties the root, so the
    // result is null.
    return normalized(replaced(root, path, from, value));
}

QByteArray toJson(const QJsonValue &value)
{
    // QJsonDocument holds only containers: wrap the value and strip the brackets.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Compact output of a one-element array is "[" + value + "]", so the first and last bytes are
    // the brackets.
    return text.mid(1, text.size() - 2);
}

bool parseJson(const QByteArray &text, QJsonValue *value, QString *error)
{
    QJsonParseError e;
    // Brackets let a bare primitive such as 42 or "x" parse as well.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &e);
    // Text holding several values, or none, is refused even when it parses.
    if (e.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        if (error)
            *error = e.error != QJsonParseError::NoError ? e.errorString()
                                                         : QStringLiteral("not one JSON value");
        return false;
    }
    *value = doc.array().at(0);
    return true;
}

} // namespace DatabaseTree
