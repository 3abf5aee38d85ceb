// Reading binary property lists. The format is read here in one pass over its object table
// rather than through libplist: the installed libplist fetches array and dictionary elements by
// index, walking each container from its start every time (a 160 KB file of 160,000 booleans took
// half a minute), asserts on texts that hold a NUL, and copies every shared reference, so a few
// hundred hostile bytes would expand to gigabytes. Here every object is decoded once and shared
// references reuse it (Qt values share their data); the expansion is still measured, in nodes
// and in bytes, because whoever walks or writes the result again pays for it in full.
#include "platform/foundation/PropertyList.h"

#include <QStringView>

#include <cstring>
#include <vector>

namespace {

using PropertyList::kMaxDecodedBytes;
using PropertyList::kMaxDepth;
using PropertyList::kMaxNodes;

// What one decoded node costs a walker, over its payload.
constexpr uint64_t kNodeOverhead = 32;

uint64_t bigEndian(const uint8_t *p, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray &bytes)
        : d_(reinterpret_cast<const uint8_t *>(bytes.constData())), size_(uint64_t(bytes.size()))
    {
    }

    std::optional<QVariant> read()
    {
        if (!readTrailer())
            return std::nullopt;
        objects_.assign(count_, Object{});
        if (!decode(top_, 0))
            return std::nullopt;
        return objects_[top_].value;
    }

private:
    enum class State : uint8_t { unseen, open, done };
    struct Object {
        QVariant value;
        uint64_t nodes = 0, bytes = 0; // once every shared reference is expanded
        State state = State::unseen;
    };

    // Trailer: 6 unused bytes, offset width, reference width, object count, top object, offset
    // table position. Objects lie between the header and the offset table.
    bool readTrailer()
    {
        if (size_ < 8 + 32 || std::memcmp(d_, "bplist00", 8) != 0)
            return false;
        const uint8_t *t = d_ + size_ - 32;
        offsetSize_ = t[6];
        refSize_ = t[7];
        count_ = bigEndian(t + 8, 8);
        top_ = bigEndian(t + 16, 8);
        table_ = bigEndian(t + 24, 8);
        return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 && count_ > 0
            && count_ <= kMaxNodes && top_ < count_ && table_ >= 8 && table_ <= size_ - 32
            && count_ <= (size_ - 32 - table_) / offsetSize_;
    }

    // The length that follows a marker's low nibble: the nibble itself, or an integer object
    // after it when the nibble is 0xF. `at` moves past the length.
    bool length(uint8_t nibble, uint64_t &at, uint64_t &out) const
    {
        if (nibble != 0xF) {
            out = nibble;
            return true;
        }
        if (at >= table_ || (d_[at] >> 4) != 0x1 || (d_[at] & 0xF) > 3)
            return false;
        const unsigned width = 1u << (d_[at] & 0xF);
        if (width > table_ - at - 1)
            return false;
        out = bigEndian(d_ + at + 1, width);
        at += 1 + width;
        return true;
    }

    bool fits(uint64_t at, uint64_t count, uint64_t width) const
    {
        return at <= table_ && count <= (table_ - at) / width;
    }

    // Texts must survive being written again unchanged: no NUL, no unpaired surrogate.
    static bool writable(const QString &text) { return PropertyList::isWritableText(text); }

    bool decode(uint64_t index, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        Object &self = objects_[index];
        self.state = State::open;
        const uint64_t start = bigEndian(d_ + table_ + index * offsetSize_, offsetSize_);
        if (start < 8 || start >= table_)
            return false;
        const uint8_t marker = d_[start];
        const uint8_t kind = marker >> 4, nibble = marker & 0xF;
        uint64_t at = start + 1;
        uint64_t payload = 0;
        QVariant value;
        switch (kind) {
        case 0x0:
            if (nibble != 0x8 && nibble != 0x9) // null and fill have no value here
                return false;
            value = QVariant(nibble == 0x9);
            break;
        case 0x1: {
            if (nibble > 4)
                return false;
            const uint64_t width = 1u << nibble;
            if (!fits(at, width, 1))
                return false;
            // Eight bytes are signed; sixteen hold an unsigned value in their low half.
            value = QVariant(qint64(bigEndian(d_ + at + (width == 16 ? 8 : 0), width == 16 ? 8 : unsigned(width))));
            payload = 8;
            break;
        }
        case 0x2: {
            if (nibble != 2 && nibble != 3)
                return false;
            const unsigned width = 1u << nibble;
            if (!fits(at, width, 1))
                return false;
            const uint64_t bits = bigEndian(d_ + at, width);
            if (width == 4) {
                float f;
                const uint32_t b = uint32_t(bits);
                std::memcpy(&f, &b, 4);
                value = QVariant(double(f));
            } else {
                double v;
                std::memcpy(&v, &bits, 8);
                value = QVariant(v);
            }
            payload = 8;
            break;
        }
        case 0x4: {
            uint64_t n = 0;
            if (!length(nibble, at, n) || !fits(at, n, 1))
                return false;
            value = QVariant(QByteArray(reinterpret_cast<const char *>(d_ + at), qsizetype(n)));
            payload = n;
            break;
        }
        case 0x5:
        case 0x6: {
            QString text;
            if (!readText(start, text))
                return false;
            value = QVariant(text);
            payload = uint64_t(text.size()) * 2;
            break;
        }
        case 0xA:
        case 0xC: // a set reads as an array, as libplist reads it
        case 0xD:
            return decodeContainer(index, kind, nibble, at, depth);
        default: // dates, UIDs and unknown markers: nothing the app stores
            return false;
        }
        self.value = std::move(value);
        self.nodes = 1;
        self.bytes = kNodeOverhead + payload;
        self.state = State::done;
        return true;
    }

    bool readText(uint64_t start, QString &out) const
    {
        const uint8_t kind = d_[start] >> 4;
        uint64_t at = start + 1, n = 0;
        if (!length(d_[start] & 0xF, at, n) || !fits(at, n, kind == 0x6 ? 2 : 1))
            return false;
        if (kind == 0x5) {
            out = QString::fromLatin1(reinterpret_cast<const char *>(d_ + at), qsizetype(n));
        } else {
            out.resize(qsizetype(n));
            QChar *chars = out.data();
            for (uint64_t i = 0; i < n; ++i)
                chars[i] = QChar(char16_t((d_[at + 2 * i] << 8) | d_[at + 2 * i + 1]));
        }
        return writable(out);
    }

    bool child(uint64_t refsAt, uint64_t i, int depth, uint64_t &index)
    {
        index = bigEndian(d_ + refsAt + i * refSize_, refSize_);
        if (index >= count_)
            return false;
        if (objects_[index].state == State::open) // a cycle
            return false;
        return objects_[index].state == State::done || decode(index, depth + 1);
    }

    bool decodeContainer(uint64_t index, uint8_t kind, uint8_t nibble, uint64_t at, int depth)
    {
        uint64_t n = 0;
        if (!length(nibble, at, n) || n > kMaxNodes || !fits(at, kind == 0xD ? 2 * n : n, refSize_))
            return false;
        uint64_t nodes = 1, bytes = kNodeOverhead;
        const auto add = [&](uint64_t i) {
            nodes += objects_[i].nodes;
            bytes += objects_[i].bytes;
            return nodes <= kMaxNodes && bytes <= kMaxDecodedBytes;
        };
        QVariant value;
        if (kind != 0xD) {
            QVariantList list;
            list.reserve(qsizetype(n));
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t c = 0;
                if (!child(at, i, depth, c) || !add(c))
                    return false;
                list.append(objects_[c].value);
            }
            value = QVariant(std::move(list));
        } else {
            QVariantMap map;
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t k = bigEndian(d_ + at + i * refSize_, refSize_), c = 0;
                if (k >= count_)
                    return false;
                const uint64_t keyAt = bigEndian(d_ + table_ + k * offsetSize_, offsetSize_);
                QString key;
                if (keyAt < 8 || keyAt >= table_ || ((d_[keyAt] >> 4) != 0x5 && (d_[keyAt] >> 4) != 0x6)
                    || !readText(keyAt, key))
                    return false;
                if (!child(at + n * refSize_, i, depth, c) || !add(c))
                    return false;
                bytes += kNodeOverhead + uint64_t(key.size()) * 2;
                if (bytes > kMaxDecodedBytes)
                    return false;
                map.insert(key, objects_[c].value);
            }
            value = QVariant(std::move(map));
        }
        Object &self = objects_[index];
        self.value = std::move(value);
        self.nodes = nodes;
        self.bytes = bytes;
        self.state = State::done;
        return true;
    }

    const uint8_t *d_;
    uint64_t size_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    uint64_t count_ = 0, top_ = 0, table_ = 0;
    std::vector<Object> objects_;
};

} // namespace

namespace PropertyList {

std::optional<QVariant> fromBinaryData(const QByteArray &data)
{
    return BinaryReader(data).read();
}

bool isWritableText(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i].isNull())
            return false;
        if (c[i].isHighSurrogate()) {
            if (i + 1 == n || !c[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace PropertyList
