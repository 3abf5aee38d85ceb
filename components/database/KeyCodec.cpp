/*
 * Encodes keys and values as bytes whose unsigned byte comparison matches the service's order. A
 * leading tag byte separates the kinds: integer keys 0x01, text keys 0x02, and values from null
 * 0x01 up to objects 0x06. The readers parse these bytes back and advance pos past them.
 */
#include "components/database/KeyCodec.h"

#include "components/database/DatabaseOrdering.h"

#include <cstring>

namespace KeyCodec {

void appendKey(std::string &out, const QString &key)
{
    qint32 n = 0;
    if (DatabaseOrdering::isIntegerKey(key, &n)) {
        // Flipping the sign bit makes two's-complement integers compare as big-endian unsigned: -1
        // becomes 0x7FFFFFFF, 0 becomes 0x80000000, 1 becomes 0x80000001.
        const quint32 u = quint32(n) ^ 0x80000000u;
        out.push_back('\x01');
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char((u >> shift) & 0xff));
        return;
    }
    // Valid keys hold no control characters, so 0x00 can end them.
    out.push_back('\x02');
    const QByteArray utf8 = key.toUtf8();
    out.append(utf8.constData(), size_t(utf8.size()));
    // The 0x00 end byte is below any UTF-8 byte, so "a" sorts before "ab".
    out.push_back('\0');
}

bool readKey(std::string_view in, size_t &pos, QString *key)
{
    if (pos >= in.size())
        return false;
    if (in[pos] == '\x01') {
        if (pos + 5 > in.size())
            return false;
        quint32 u = 0;
        for (int i = 1; i <= 4; ++i)
            u = (u << 8) | quint8(in[pos + i]);
        *key = QString::number(qint32(u ^ 0x80000000u));
        pos += 5;
        return true;
    }
    if (in[pos] != '\x02')
        return false;
    const size_t end = in.find('\0', pos + 1);
    if (end == std::string_view::npos)
        return false;
    *key = QString::fromUtf8(in.data() + pos + 1, qsizetype(end - pos - 1));
    pos = end + 1;
    return true;
}

void appendValue(std::string &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        // false (0x02) and true (0x03) sit between null (0x01) and numbers (0x04).
        out.push_back(value.toBool() ? '\x03' : '\x02');
        return;
    case QJsonValue::Double: {
        double d = value.toDouble();
        if (d == 0)
            d = 0; // -0 sorts with 0
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        // Positives get the sign bit set, so they sort above every negative. Negatives are
        // inverted whole, so a larger magnitude sorts lower: 1.0 (0x3FF0…) becomes 0xBFF0…, and
        // -1.0 (0xBFF0…) becomes 0x400F….
        bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
        out.push_back('\x04');
        for (int shift = 56; shift >= 0; shift -= 8)
            out.push_back(char((bits >> shift) & 0xff));
        return;
    }
    case QJsonValue::String: {
        out.push_back('\x05');
        const QByteArray utf8 = value.toString().toUtf8();
        for (const char c : utf8) {
            out.push_back(c);
            if (c == '\0')
                out.push_back('\xff');
        }
        out.push_back('\0');
        out.push_back('\0');
        return;
    }
    case QJsonValue::Object:
    case QJsonValue::Array:
        // Only the tag is written, so all objects and arrays compare equal to each other.
        out.push_back('\x06');
        return;
    default:
        out.push_back('\x01');
        return;
    }
}

bool skipValue(std::string_view in, size_t &pos)
{
    if (pos >= in.size())
        return false;
    switch (in[pos]) {
    case '\x01':
    case '\x02':
    case '\x03':
    case '\x06':
        pos += 1;
        return true;
    case '\x04':
        pos += 9;
        return pos <= in.size();
    case '\x05':
        // Scans for the 0x00 0x00 end, stepping over each escaped 0x00 0xFF pair.
        for (size_t i = pos + 1; i + 1 < in.size(); ++i) {
            if (in[i] != '\0')
                continue;
            if (in[i + 1] == '\0') {
                pos = i + 2;
                return true;
            }
            ++i; // an escaped 0x00
        }
        return false;
    default:
        return false;
    }
}

} // namespace KeyCodec
