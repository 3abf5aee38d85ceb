#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class M3UMediaPlaylist;

// One entry of a playlist: the information line's duration, attributes and title, and the URL
// line after it. Each part is optional: an information line with no URL after it has no path, a
// URL with no information line before it has no title. A segment is a view into its playlist and
// decodes its texts when asked, so it must not outlive the playlist.
class M3USegment final {
public:
    // The name after the comma of the information line, trimmed.
    std::optional<QString> title() const;
    // The URL line, trimmed.
    std::optional<QString> path() const;
    // The attributes of the information line (tvg-logo, tvg-id, group-title...), or none when the
    // entry had no information line. Keys as written; a repeated key keeps its last value.
    std::optional<QHash<QString, QString>> extendedAttributes() const;
    // One attribute's value without building the whole dictionary.
    std::optional<QString> attribute(QLatin1StringView key) const;
    // The information line's duration in seconds; -1 when absent or unreadable.
    double duration() const;

private:
    friend class M3UMediaPlaylist;
    M3USegment(const M3UMediaPlaylist &owner, std::size_t index) : owner_(&owner), index_(index) {}
    const M3UMediaPlaylist *owner_;
    std::size_t index_;
};

// A parsed playlist. It keeps the playlist's bytes and, per entry, only offsets into them (title,
// URL, attributes), so its memory stays a small multiple of the input's size whatever the input
// holds; texts and attribute dictionaries are decoded when asked for.
class M3UMediaPlaylist final {
public:
    M3UMediaPlaylist() = default;

    std::size_t segmentCount() const { return entries_.size(); }
    // None past the end.
    std::optional<M3USegment> segmentAtIndex(std::size_t index) const;

    // The size of the input it was parsed from.
    std::size_t inputSize() const { return std::size_t(bytes_.size()); }
    // Bytes held by the playlist (input and index), for tests and benchmarks.
    std::size_t memoryFootprint() const;

private:
    friend class M3USegment;
    friend class M3UParser;

    static constexpr std::uint32_t kAbsent = UINT32_MAX;
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = kAbsent;
        bool present() const { return length != kAbsent; }
    };
    struct Entry {
        Span title, path;
        Span attributes; // the information line between the duration and the title's comma
        float duration = -1;
        bool hasInfo = false;
    };

    QString text(Span span) const;

    QByteArray bytes_;
    std::vector<Entry> entries_;
};

// Reads extended M3U (and plain lists of URLs). Liberal: the #EXTM3U header is optional; CRLF, LF
// and CR line ends; a UTF-8 byte-order mark; blank lines; quoted (double or single) and unquoted
// attribute values, with commas and spaces inside quotes; titles with commas; other # directives
// passed over; a truncated last line. Linear in the input and never fails: what it cannot read it
// passes over.
class M3UParser final {
public:
    // Inputs past 4 GiB give an empty playlist (offsets are 32-bit).
    static M3UMediaPlaylist parse(QByteArray bytes);
};
