#pragma once

#include "components/database/Database.h"
#include "model/MovieModel.h"

#include <QString>

// The records of node whose text child `child` begins with `prefix`: one query ordered by that
// child, from the prefix to the prefix followed by U+F8FF (the last character of the private-use
// area, above every letter the catalogue uses), both bounds inclusive.
inline DatabaseQuery prefixQuery(const DatabaseReference &node, const QString &child, const QString &prefix)
{
    return node.queryOrderedByChild(child)
        .queryStartingAtValue(prefix)
        .queryEndingAtValue(prefix + QChar(0xF8FF));
}

// The movie records among a reply's children, in the reply's order; children that are not movie
// records are skipped.
inline MovieList moviesOfSnapshot(const DataSnapshot &snapshot)
{
    MovieList movies;
    for (const DataSnapshot &child : snapshot.children())
        if (auto movie = MovieModel::fromRecord(child.value(), child.key()))
            movies.push_back(std::move(movie));
    return movies;
}
