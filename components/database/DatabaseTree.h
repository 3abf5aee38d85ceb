#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// JSON trees as the service keeps them: no nulls and no empty containers are stored, and an
// object whose keys are mostly the indexes 0..n reads back as an array.
namespace DatabaseTree {

// Splits "a/b//c" into a, b, c. Returns false (and leaves segments empty) when a segment holds a
// character keys may not hold (. $ # [ ] / or a control character) or is too long.
bool splitPath(const QString &path, QStringList *segments);
bool isValidKey(const QString &key);

QJsonValue normalized(const QJsonValue &value);
QJsonValue valueAt(const QJsonValue &root, const QStringList &path, int from = 0);
// root with the value at path replaced (null removes it), normalized.
QJsonValue withValueAt(const QJsonValue &root, const QStringList &path, int from,
                       const QJsonValue &value);

// Any JSON value, scalars included, as compact text and back. parseJson fails (returns false) on
// malformed text or trailing garbage.
QByteArray toJson(const QJsonValue &value);
bool parseJson(const QByteArray &text, QJsonValue *value, QString *error = nullptr);

} // namespace DatabaseTree
