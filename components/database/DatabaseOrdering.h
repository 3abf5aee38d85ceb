#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

struct DatabaseQueryParams;

// The hosted service's ordering rules, shared by both back ends and the test fake.
namespace DatabaseOrdering {

// Keys that read as 32-bit integers ("0", "-7", not "007") sort before other keys, numerically.
bool isIntegerKey(const QString &key, qint32 *value = nullptr);
int compareKeys(const QString &a, const QString &b);
// Texts compare by code point (the byte order of their UTF-8 form).
int compareTexts(const QString &a, const QString &b);
// Type order: null (and missing), false, true, numbers, texts, objects (objects are all equal).
int compareValues(const QJsonValue &a, const QJsonValue &b);

// The node's direct children keys: object members, or array indexes as texts.
QStringList childKeys(const QJsonValue &node);
QJsonValue childValue(const QJsonValue &node, const QString &key);

// The children a query returns, in its order: sorted by the ordering child (or key), equal
// values by key, inside the inclusive bounds, the last N kept.
QStringList orderedChildKeys(const QJsonValue &node, const DatabaseQueryParams &params);
// An object holding only the given children; null when there are none.
QJsonValue selectChildren(const QJsonValue &node, const QStringList &keys);

} // namespace DatabaseOrdering
