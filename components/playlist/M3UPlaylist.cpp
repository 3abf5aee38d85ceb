#include "components/playlist/M3UPlaylist.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// Case-insensitive prefix test for an ASCII directive name.
inline bool startsWithDirective(const char *line, std::size_t length, const char *directive,
                                std::size_t directiveLength)
{
    if (length < directiveLength)
        return false;
    for (std::size_t i = 0; i < directiveLength; ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != directive[i])
            return false;
    }
    return true;
}

// The first byte in [from, end) equal to a, b or c (c may repeat a), or end. Sixteen bytes at a
// time where SSE2 is there; lines and attribute texts are short, so this beats a library call.
inline const char *findAny(const char *from, const char *end, char a, char b, char c)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, va), _mm_cmpeq_epi8(block, vb)),
                                         _mm_cmpeq_epi8(block, vc));
        if (const int mask = _mm_movemask_epi8(hit))
            return from + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; from < end; ++from)
        if (*from == a || *from == b || *from == c)
            return from;
    return end;
}

// "-1", "0", "10" and the like without a library call; anything else through from_chars.
float readDuration(const char *from, const char *end)
{
    const bool negative = from < end && *from == '-';
    const char *digits = negative ? from + 1 : from;
    if (digits < end && end - digits <= 6) {
        int whole = 0;
        const char *d = digits;
        while (d < end && *d >= '0' && *d <= '9')
            whole = whole * 10 + (*d++ - '0');
        if (d == end)
            return float(negative ? -whole : whole);
    }
    float value = -1;
    if (from < end && std::from_chars(from, end, value).ec == std::errc())
        return value;
    return -1;
}

// The comma that ends the attributes: the first one outside a quoted value (a quote right after
// "="), or end when there is none. Quotes elsewhere are ordinary characters, as in the
// attribute grammar below.
const char *titleComma(const char *from, const char *end)
{
    const char *i = from;
    while (true) {
        const char *hit = findAny(i, end, ',', '"', '\'');
        if (hit == end || *hit == ',')
            return hit;
        if (hit == from || hit[-1] != '=') {
            i = hit + 1;
            continue;
        }
        const char *close = findAny(hit + 1, end, *hit, *hit, *hit);
        if (close == end)
            return end; // an unclosed quote runs to the line's end
        i = close + 1;
    }
}

// Calls found(key, keyEnd, value, valueEnd) for each key=value of an information line's
// attributes: values double-quoted, single-quoted or bare (up to a blank); bare words skipped.
template <class Found>
void forEachAttribute(const char *i, const char *e, Found found)
{
    while (i < e) {
        while (i < e && isBlank(*i))
            ++i;
        const char *key = i;
        while (i < e && *i != '=' && !isBlank(*i))
            ++i;
        const char *keyEnd = i;
        if (i == e || *i != '=')
            continue; // a bare word: nothing to keep
        ++i;
        const char *value = i;
        const char *valueEnd;
        if (i < e && (*i == '"' || *i == '\'')) {
            const char quote = *i;
            value = i + 1;
            const auto *close = static_cast<const char *>(std::memchr(value, quote, std::size_t(e - value)));
            valueEnd = close != nullptr ? close : e;
            i = close != nullptr ? close + 1 : e;
        } else {
            while (i < e && !isBlank(*i))
                ++i;
            valueEnd = i;
        }
        if (key < keyEnd)
            found(key, keyEnd, value, valueEnd);
    }
}
} // namespace

M3UMediaPlaylist M3UParser::parse(QByteArray bytes)
{
    using Span = M3UMediaPlaylist::Span;
    using Entry = M3UMediaPlaylist::Entry;
    M3UMediaPlaylist playlist;
    if (std::uint64_t(bytes.size()) >= std::uint64_t(M3UMediaPlaylist::kAbsent))
        return playlist;
    playlist.bytes_ = std::move(bytes);
    const char *const base = playlist.bytes_.constData();
    const char *const end = base + playlist.bytes_.size();
    const char *p = base;
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;

    auto &entries = playlist.entries_;
    // Sized for entries of 64 bytes or more (IPTV entries run to a few hundred), so that the
    // index is seldom copied as it grows; the reserve stays a fraction of the input.
    entries.reserve(std::size_t(end - p) / 64 + 1);
    const auto span = [base](const char *from, const char *to) {
        return Span{std::uint32_t(from - base), std::uint32_t(to - from)};
    };

    bool awaitingURL = false; // the last entry has an information line and no URL yet

    while (p < end) {
        const char *lineEnd = findAny(p, end, '\n', '\r', '\n');
        const char *next = lineEnd;
        if (next < end)
            next += (*next == '\r' && next + 1 < end && next[1] == '\n') ? 2 : 1;

        const char *s = p;
        const char *e = lineEnd;
        p = next;
        while (s < e && isBlank(*s))
            ++s;
        while (e > s && isBlank(e[-1]))
            --e;
        if (s == e)
            continue;

        if (*s != '#') {
            if (awaitingURL) {
                entries.back().path = span(s, e);
                awaitingURL = false;
            } else {
                Entry entry;
                entry.path = span(s, e);
                entries.push_back(entry);
            }
            continue;
        }
        if (!startsWithDirective(s, std::size_t(e - s), "#EXTINF:", 8))
            continue; // #EXTM3U and every other directive

        Entry entry;
        entry.hasInfo = true;
        const char *i = s + 8;
        while (i < e && isBlank(*i))
            ++i;
        {
            const char *numberEnd = i;
            while (numberEnd < e && ((*numberEnd >= '0' && *numberEnd <= '9') || *numberEnd == '-'
                                     || *numberEnd == '+' || *numberEnd == '.'))
                ++numberEnd;
            const char *number = (i < numberEnd && *i == '+') ? i + 1 : i;
            entry.duration = readDuration(number, numberEnd);
            i = numberEnd;
        }
        const char *comma = titleComma(i, e);
        entry.attributes = span(i, comma);
        if (comma < e) {
            const char *t = comma + 1;
            while (t < e && isBlank(*t))
                ++t;
            entry.title = span(t, e);
        }
        entries.push_back(entry);
        awaitingURL = true;
    }
    return playlist;
}

QString M3UMediaPlaylist::text(Span span) const
{
    return QString::fromUtf8(bytes_.constData() + span.offset, qsizetype(span.length));
}

std::optional<M3USegment> M3UMediaPlaylist::segmentAtIndex(std::size_t index) const
{
    if (index >= entries_.size())
        return std::nullopt;
    return M3USegment(*this, index);
}

std::size_t M3UMediaPlaylist::memoryFootprint() const
{
    return std::size_t(bytes_.capacity()) + entries_.capacity() * sizeof(Entry);
}

std::optional<QString> M3USegment::title() const
{
    const auto &entry = owner_->entries_[index_];
    if (!entry.title.present())
        return std::nullopt;
    return owner_->text(entry.title);
}

std::optional<QString> M3USegment::path() const
{
    const auto &entry = owner_->entries_[index_];
    if (!entry.path.present())
        return std::nullopt;
    return owner_->text(entry.path);
}

std::optional<QHash<QString, QString>> M3USegment::extendedAttributes() const
{
    const auto &entry = owner_->entries_[index_];
    if (!entry.hasInfo)
        return std::nullopt;
    const char *base = owner_->bytes_.constData();
    QHash<QString, QString> dictionary;
    forEachAttribute(base + entry.attributes.offset, base + entry.attributes.offset + entry.attributes.length,
                     [&](const char *key, const char *keyEnd, const char *value, const char *valueEnd) {
                         dictionary.insert(QString::fromUtf8(key, keyEnd - key),
                                           QString::fromUtf8(value, valueEnd - value));
                     });
    return dictionary;
}

std::optional<QString> M3USegment::attribute(QLatin1StringView key) const
{
    const auto &entry = owner_->entries_[index_];
    if (!entry.hasInfo)
        return std::nullopt;
    const char *base = owner_->bytes_.constData();
    std::optional<QString> found;
    forEachAttribute(base + entry.attributes.offset, base + entry.attributes.offset + entry.attributes.length,
                     [&](const char *k, const char *keyEnd, const char *value, const char *valueEnd) {
                         if (keyEnd - k == key.size() && std::memcmp(k, key.data(), std::size_t(key.size())) == 0)
                             found = QString::fromUtf8(value, valueEnd - value);
                     });
    return found;
}

double M3USegment::duration() const
{
    return owner_->entries_[index_].duration;
}
