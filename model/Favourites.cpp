#include "model/Favourites.h"

#include "model/MovieModelDecoder.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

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

std::optional<MovieList> decode(const QByteArray &data)
{
    // Straight from the bytes into the models: no QVariant per record, field or text.
    const auto doc = PropertyList::Document::open(data);
    if (!doc || doc->kind(doc->top()) != PropertyList::Document::Kind::array)
        return std::nullopt;
    MovieModelDecoder decoder(*doc);
    MovieList list;
    list.reserve(doc->count(doc->top()));
    for (uint32_t i = 0; i < doc->count(doc->top()); ++i) {
        auto movie = decoder.decode(doc->element(doc->top(), i));
        if (!movie)
            return std::nullopt;
        list.push_back(std::move(movie));
    }
    return list;
}

std::optional<MovieList> stored()
{
    const auto data = NSUserDefaults::standardUserDefaults().dataForKey(preferenceKey);
    if (!data)
        return std::nullopt;
    return decode(*data);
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
bool store(MovieList &readerList, MovieList storedOrder)
{
    const auto data = encode(storedOrder);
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
