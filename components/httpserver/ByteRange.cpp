/*
 * Reads one Range field against a resource size into a whole, part or unsatisfiable answer, maps
 * that answer to a status and its header fields, and picks a Content-Type by file suffix. of()
 * falls back to the whole resource on anything it cannot read.
 */
#include "components/httpserver/ByteRange.h"

#include <optional>

namespace {
std::optional<qint64> number(QByteArrayView digits)
{
    // More than 18 digits could overflow qint64, so such a number counts as unreadable, as does an
    // empty one.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

ByteRange ByteRange::of(QByteArrayView field, qint64 size)
{
    ByteRange whole;
    whole.length = size;
    field = field.trimmed();
    // Only the bytes unit is read, in any letter case; a field in any other unit leaves the whole
    // resource.
    if (field.size() < 6 || field.first(6).compare("bytes=", Qt::CaseInsensitive) != 0)
        return whole;
    const QByteArrayView spec = field.sliced(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    // A list of ranges is not served part by part: the whole resource goes out instead.
    if (dash < 0 || spec.contains(','))
        return whole;
    const QByteArrayView first = spec.first(dash).trimmed();
    const QByteArrayView last = spec.sliced(dash + 1).trimmed();
    ByteRange range;
    range.kind = Kind::part;
    if (first.isEmpty()) { // "-n": the last n bytes
        const auto n = number(last);
        if (!n)
            return whole;
        // A zero-length suffix, or an empty resource, leaves nothing to send, so the answer is
        // 416.
        if (*n == 0 || size == 0)
            return ByteRange{Kind::unsatisfiable, 0, 0};
        // A suffix longer than the resource starts at 0: "-500" on 300 bytes gives start 0 and,
        // below, length 300.
        range.start = std::max<qint64>(0, size - *n);
    } else {
        const auto a = number(first);
        // An open end ("100-") runs to the last byte; on an empty resource that is -1, but the
        // start check below then answers 416.
        const auto b = last.isEmpty() ? std::optional<qint64>(size - 1) : number(last);
        // A last byte before the first is malformed and ignored, not refused.
        if (!a || !b || (!last.isEmpty() && *b < *a))
            return whole;
        if (*a >= size)
            return ByteRange{Kind::unsatisfiable, 0, 0};
        range.start = *a;
        // The end is clamped to the last byte: "bytes=100-999" on 500 bytes gives start 100,
        // length 400.
        range.length = std::min(*b, size - 1) - *a + 1;
        return range;
    }
    range.length = size - range.start;
    return range;
}

int ByteRange::status() const
{
    switch (kind) {
    case Kind::whole: return 200;
    case Kind::part: return 206;
    case Kind::unsatisfiable: return 416;
    }
    return 200;
}

QByteArray ByteRange::fields(qint64 size) const
{
    QByteArray f = "Accept-Ranges: bytes\r\n";
    // Content-Range names the last byte inclusively: start 100, length 400 on 500 bytes gives
    // "bytes 100-499/500".
    if (kind == Kind::part)
        f += "Content-Range: bytes " + QByteArray::number(start) + '-' + QByteArray::number(start + length - 1)
            + '/' + QByteArray::number(size) + "\r\n";
    else if (kind == Kind::unsatisfiable)
        f += "Content-Range: bytes */" + QByteArray::number(size) + "\r\n";
    return f;
}

QByteArray contentTypeForFileName(QByteArrayView name)
{
    static const struct {
        const char *suffix;
        const char *type;
    } types[] = {
        {".mp4", "video/mp4"}, {".m4v", "video/mp4"}, {".mov", "video/quicktime"},
        {".mkv", "video/x-matroska"}, {".webm", "video/webm"}, {".ts", "video/mp2t"},
        {".m3u8", "application/vnd.apple.mpegurl"}, {".m3u", "audio/x-mpegurl"},
        {".mp3", "audio/mpeg"}, {".m4a", "audio/mp4"}, {".aac", "audio/aac"},
        {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".png", "image/png"}, {".gif", "image/gif"},
        {".webp", "image/webp"}, {".vtt", "text/vtt"}, {".srt", "application/x-subrip"},
        {".json", "application/json"}, {".html", "text/html; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
    };
    for (const auto &t : types) {
        const QByteArrayView suffix(t.suffix);
        // The name must be longer than the suffix, so a bare ".mp4" gets no type; the first
        // matching entry of the table wins.
        if (name.size() > suffix.size() && name.last(suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0)
            return t.type;
    }
    return "application/octet-stream";
}
