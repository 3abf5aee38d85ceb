#include "components/playlist/M3UPlaylist.h"

#include <charconv>
#include <cstring>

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

// The next occurrence of c at or after from, cached: lines are found by two forward scans (one
// per line-end byte) that never go back, so CR-only, LF-only and CRLF files all stay linear.
class ForwardFinder {
public:
    ForwardFinder(const char *begin, const char *end, char c) : end_(end), c_(c), next_(begin) {}
    const char *at(const char *from)
    {
        if (next_ != nullptr && next_ < from) {
            next_ = static_cast<const char *>(std::memchr(from, c_, std::size_t(end_ - from)));
        }
        return next_ != nullptr ? next_ : end_;
    }
    void prime(const char *from)
    {
        next_ = static_cast<const char *>(std::memchr(from, c_, std::size_t(end_ - from)));
    }

private:
    const char *end_;
    char c_;
    const char *next_;
};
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
    auto &attributes = playlist.attributes_;
    const auto span = [base](const char *from, const char *to) {
        return Span{std::uint32_t(from - base), std::uint32_t(to - from)};
    };

    ForwardFinder lf(p, end, '\n');
    ForwardFinder cr(p, end, '\r');
    lf.prime(p);
    cr.prime(p);
    bool awaitingURL = false; // the last entry has an information line and no URL yet

    while (p < end) {
        const char *lineEnd = std::min(lf.at(p), cr.at(p));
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
                entry.firstAttribute = std::uint32_t(attributes.size());
                entries.push_back(entry);
            }
            continue;
        }
        if (!startsWithDirective(s, std::size_t(e - s), "#EXTINF:", 8))
            continue; // #EXTM3U and every other directive

        Entry entry;
        entry.hasInfo = true;
        entry.firstAttribute = std::uint32_t(attributes.size());
        const char *i = s + 8;
        while (i < e && isBlank(*i))
            ++i;
        {
            const char *numberEnd = i;
            while (numberEnd < e && ((*numberEnd >= '0' && *numberEnd <= '9') || *numberEnd == '-'
                                     || *numberEnd == '+' || *numberEnd == '.'))
                ++numberEnd;
            const char *number = (i < numberEnd && *i == '+') ? i + 1 : i;
            float value = -1;
            if (number < numberEnd && std::from_chars(number, numberEnd, value).ec == std::errc())
                entry.duration = value;
            i = numberEnd;
        }
        while (i < e) {
            while (i < e && isBlank(*i))
                ++i;
            if (i == e)
                break;
            if (*i == ',') {
                const char *t = i + 1;
                while (t < e && isBlank(*t))
                    ++t;
                entry.title = span(t, e);
                break;
            }
            const char *key = i;
            while (i < e && *i != '=' && *i != ',' && !isBlank(*i))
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
                valueEnd = close != nullptr ? close : e; // an unclosed quote runs to the line's end
                i = close != nullptr ? close + 1 : e;
            } else {
                while (i < e && *i != ',' && !isBlank(*i))
                    ++i;
                valueEnd = i;
            }
            if (key < keyEnd)
                attributes.push_back({span(key, keyEnd), span(value, valueEnd)});
        }
        entry.attributeCount = std::uint32_t(attributes.size()) - entry.firstAttribute;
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
    return std::size_t(bytes_.capacity()) + entries_.capacity() * sizeof(Entry)
        + attributes_.capacity() * sizeof(Attribute);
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
    QHash<QString, QString> dictionary;
    for (std::uint32_t k = 0; k < entry.attributeCount; ++k) {
        const auto &attribute = owner_->attributes_[entry.firstAttribute + k];
        dictionary.insert(owner_->text(attribute.key), owner_->text(attribute.value));
    }
    return dictionary;
}

std::optional<QString> M3USegment::attribute(QLatin1StringView key) const
{
    const auto &entry = owner_->entries_[index_];
    const char *base = owner_->bytes_.constData();
    for (std::uint32_t k = entry.attributeCount; k > 0; --k) {
        const auto &attribute = owner_->attributes_[entry.firstAttribute + k - 1];
        if (attribute.key.length == std::uint32_t(key.size())
            && std::memcmp(base + attribute.key.offset, key.data(), std::size_t(key.size())) == 0)
            return owner_->text(attribute.value);
    }
    return std::nullopt;
}

double M3USegment::duration() const
{
    return owner_->entries_[index_].duration;
}
