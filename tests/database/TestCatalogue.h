#pragma once

#include <QJsonObject>
#include <QStringList>

// A small "Home" in age order (generated keys, oldest first) with films and series in several
// languages and genres, a few malformed records, a "Banner" and "Names".
struct TestCatalogue {
    QJsonObject root;
    QStringList homeKeys; // ascending

    static TestCatalogue make();
    // The children of "Home" a prefix query must return, worked out the plain way: every record
    // whose child begins with term, sorted by (value, key), the last `limit` kept.
    QStringList expectedPrefix(const QString &child, const QString &term, int limit = -1) const;
};
