#pragma once

#include "model/MovieModel.h"

#include <QByteArray>

#include <optional>

// The favourites list under the preference "fav": a binary property list whose root is an array
// of encoded MovieModels, oldest first, at most one per title. Readers show it newest first.
namespace Favourites {

inline const QString preferenceKey = QStringLiteral("fav");

// Encoding of a list in stored order; none when it cannot be encoded.
std::optional<QByteArray> encode(const MovieList &stored);
// Strict: one bad element fails the whole list.
std::optional<MovieList> decode(const QByteArray &data);
// The app's reading: the elements that decode, in order; one that does not (a number where text
// belongs, a missing key) is skipped. None when the data is no property-list array.
std::optional<MovieList> decodeReadable(const QByteArray &data);

// The list as stored under "fav" (oldest first) as far as it reads, or none when it is missing or
// is no list.
std::optional<MovieList> stored();

// The reader's rule: on success the list becomes the stored list reversed (newest first) and true
// is returned; otherwise the list is left as it was.
bool read(MovieList &readerList);

// A title is a favourite when an entry has the same title.
bool contains(const MovieList &list, const MovieModel &movie);

// Writers take the reader's (newest-first) list, change it in stored order and store it whole.
// Stored entries that do not decode are written back unchanged, each after the entry it followed:
// a write never drops what the app could not read, and "fav" holding something that is no list
// at all is never replaced. On success the reader's list is updated to match; when encoding or
// storing fails (or is refused), "fav" and the list keep their old values and false is returned.
// A title already in the list is not added again.
bool add(MovieList &readerList, const std::shared_ptr<MovieModel> &movie);
bool remove(MovieList &readerList, const MovieModel &movie);

} // namespace Favourites
