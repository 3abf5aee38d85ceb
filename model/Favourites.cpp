#include "model/Favourites.h"

#include "model/MovieModelDecoder.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

#include <QSet>

#include <algorithm>

namespace Favourites {

std::optional<QByteArray> encode(const MovieList &list)
{
    QVariantList array;
    for (const auto &movie : list) {
        if (!movie)
            return std::nullopt;
        array.append(movie->encoded());
    }
    return PropertyList::binaryData(array);
}

namespace {
// Each element of a stored array: its model, or null when it does not decode.
std::optional<MovieList> decodeEach(const QByteArray &data)
{
    // Straight from the bytes into the models: no QVariant per record, field or text.
    const auto doc = PropertyList::Document::open(data);
    if (!doc || doc->kind(doc->top()) != PropertyList::Document::Kind::array)
        return std::nullopt;
    MovieModelDecoder decoder(*doc);
    MovieList list;
    list.reserve(doc->count(doc->top()));
    for (uint32_t i = 0; i < doc->count(doc->top()); ++i)
        list.push_back(decoder.decode(doc->element(doc->top(), i)));
    return list;
}
} // namespace

std::optional<MovieList> decode(const QByteArray &data)
{
    auto list = decodeEach(data);
    if (!list || std::find(list->begin(), list->end(), nullptr) != list->end())
        return std::nullopt;
    return list;
}

std::optional<MovieList> decodeReadable(const QByteArray &data)
{
    auto list = decodeEach(data);
    if (list)
        list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
    return list;
}

std::optional<MovieList> stored()
{
    const auto data = NSUserDefaults::standardUserDefaults().dataForKey(preferenceKey);
    if (!data)
        return std::nullopt;
    return decodeReadable(*data);
}

bool read(MovieList &readerList)
{
    auto list = stored();
    if (!list)
        return false;
    std::reverse(list->begin(), list->end());
    readerList = std::move(*list);
    return true;
}

bool contains(const MovieList &list, const MovieModel &movie)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const auto &entry) { return entry && entry->title == movie.title; });
}

namespace {
// The array to store for a list in stored order. Entries of the stored list that this app could
// not read (an older or newer app's records, a damaged one) are written back as they are, each
// after the readable entry it followed (or first): a write never drops what it did not
// understand. None when "fav" holds something that is not a readable list at all, which no
// write may replace.
std::optional<QVariantList> arrayToStore(const MovieList &storedOrder)
{
    QVariantList array;
    const QVariant current = NSUserDefaults::standardUserDefaults().objectForKey(preferenceKey);
    std::optional<MovieList> old;
    std::optional<QVariant> raw;
    if (current.isValid()) {
        if (current.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        old = decodeEach(current.toByteArray());
        if (!old)
            return std::nullopt;
        if (std::find(old->begin(), old->end(), nullptr) != old->end()) {
            raw = PropertyList::fromBinaryData(current.toByteArray());
            if (!raw || raw->typeId() != QMetaType::QVariantList || raw->toList().size() != qsizetype(old->size()))
                return std::nullopt;
        }
    }
    QSet<QString> titles;
    for (const auto &movie : storedOrder) {
        if (!movie)
            return std::nullopt;
        titles.insert(movie->title);
    }
    // Unreadable entries by the title they follow; those before any kept title go first.
    QHash<QString, QVariantList> after;
    QVariantList first;
    if (raw) {
        const QVariantList elements = raw->toList();
        const QString *anchor = nullptr;
        for (size_t i = 0; i < old->size(); ++i) {
            const auto &movie = (*old)[i];
            if (movie && titles.contains(movie->title))
                anchor = &movie->title;
            else if (!movie)
                (anchor ? after[*anchor] : first).append(elements[qsizetype(i)]);
        }
    }
    array = first;
    for (const auto &movie : storedOrder) {
        array.append(movie->encoded());
        array.append(after.take(movie->title));
    }
    return array;
}

bool store(MovieList &readerList, MovieList storedOrder)
{
    const auto array = arrayToStore(storedOrder);
    if (!array) {
        Console::print(QStringLiteral("The stored favourites could not be read; they are kept as they are "
                                      "and this change was not saved"));
        return false;
    }
    const auto data = PropertyList::binaryData(*array);
    if (!data || !NSUserDefaults::standardUserDefaults().setObject(*data, preferenceKey))
        return false;
    std::reverse(storedOrder.begin(), storedOrder.end());
    readerList = std::move(storedOrder);
    return true;
}
} // namespace

bool add(MovieList &readerList, const std::shared_ptr<MovieModel> &movie)
{
    if (!movie || contains(readerList, *movie))
        return false;
    MovieList storedOrder(readerList.rbegin(), readerList.rend());
    storedOrder.push_back(movie);
    return store(readerList, std::move(storedOrder));
}

bool remove(MovieList &readerList, const MovieModel &movie)
{
    MovieList storedOrder(readerList.rbegin(), readerList.rend());
    const QString title = movie.title; // movie may be one of the entries removed below
    storedOrder.erase(std::remove_if(storedOrder.begin(), storedOrder.end(),
                                     [&](const auto &entry) { return !entry || entry->title == title; }),
                      storedOrder.end());
    return store(readerList, std::move(storedOrder));
}

} // namespace Favourites
