// Reading binary property lists. The format is read here in one pass over its object table
// rather than through libplist: the installed libplist fetches array and dictionary elements by
// index, walking each container from its start every time (a 160 KB file of 160,000 booleans took
// half a minute), asserts on texts that hold a NUL, and copies every shared reference, so a few
// hundred hostile bytes would expand to gigabytes. Here every object is checked once and shared
// references reuse it; the expansion is still measured, in nodes and in bytes, because whoever
// walks or writes the result again pays for it in full. Values are then built from, or read
// straight out of, the checked document.
#include "platform/foundation/PropertyListDocument.h"

#include <cstring>

namespace PropertyList {

namespace {

// What one decoded node costs a walker, over its payload.
constexpr uint64_t kNodeOverhead = 32;

} // namespace

Document::Document(const QByteArray &bytes) : bytes_(bytes), size_(uint64_t(bytes.size())) {}

std::optional<Document> Document::open(const QByteArray &bytes)
{
    Document doc(bytes);
    if (!doc.readTrailer())
        return std::nullopt;
    doc.objects_.resize(doc.count_);
    doc.texts_.resize(doc.count_);
    if (!doc.visit(doc.top_, 0))
        return std::nullopt;
    return doc;
}

// Trailer: 6 unused bytes, offset width, reference width, object count, top object, offset
// table position. Objects lie between the header and the offset table.
bool Document::readTrailer()
{
    if (size_ < 8 + 32 || std::memcmp(d(), "bplist00", 8) != 0)
        return false;
    const uint8_t *t = d() + size_ - 32;
    offsetSize_ = t[6];
    refSize_ = t[7];
    count_ = bigEndian(t + 8, 8);
    const uint64_t top = bigEndian(t + 16, 8);
    table_ = bigEndian(t + 24, 8);
    top_ = Ref(top);
    return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 && count_ > 0
        && count_ <= kMaxNodes && top < count_ && table_ >= 8 && table_ <= size_ - 32
        && count_ <= (size_ - 32 - table_) / offsetSize_;
}

// The length that follows a marker's low nibble: the nibble itself, or an integer object after
// it when the nibble is 0xF. `at` moves past the length.
bool Document::length(uint8_t nibble, uint64_t &at, uint64_t &out) const
{
    if (nibble != 0xF) {
        out = nibble;
        return true;
    }
    if (at >= table_ || (d()[at] >> 4) != 0x1 || (d()[at] & 0xF) > 3)
        return false;
    const unsigned width = 1u << (d()[at] & 0xF);
    if (width > table_ - at - 1)
        return false;
    out = bigEndian(d() + at + 1, width);
    at += 1 + width;
    return true;
}

bool Document::fits(uint64_t at, uint64_t count, uint64_t width) const
{
    return at <= table_ && count <= (table_ - at) / width;
}

// Finds an object's payload and checks that it lies within the objects and is of a kind the app
// stores (no dates, UIDs, nulls or unknown markers); a text is decoded here and must survive
// being written again unchanged (no NUL, no unpaired surrogate).
bool Document::locate(uint64_t index)
{
    Object &o = objects_[index];
    if (o.located)
        return true;
    const uint64_t start = bigEndian(d() + table_ + index * offsetSize_, offsetSize_);
    if (start < 8 || start >= table_)
        return false;
    const uint8_t type = d()[start] >> 4, nibble = d()[start] & 0xF;
    uint64_t at = start + 1, n = 0;
    switch (type) {
    case 0x0:
        if (nibble != 0x8 && nibble != 0x9) // null and fill have no value here
            return false;
        o.kind = Kind::boolean;
        n = nibble == 0x9;
        break;
    case 0x1:
    case 0x2:
        if (type == 0x1 ? nibble > 4 : (nibble != 2 && nibble != 3))
            return false;
        o.kind = type == 0x1 ? Kind::integer : Kind::real;
        n = 1u << nibble;
        if (!fits(at, n, 1))
            return false;
        break;
    case 0x4:
        o.kind = Kind::data;
        if (!length(nibble, at, n) || !fits(at, n, 1))
            return false;
        break;
    case 0x5:
    case 0x6: {
        o.kind = Kind::text;
        if (!length(nibble, at, n) || !fits(at, n, type == 0x6 ? 2 : 1))
            return false;
        QString &text = texts_[index];
        if (type == 0x5) { // one byte a character: only a NUL would not survive
            if (std::memchr(d() + at, 0, n))
                return false;
            text = QString::fromLatin1(reinterpret_cast<const char *>(d() + at), qsizetype(n));
            break;
        }
        text = QString(qsizetype(n), Qt::Uninitialized);
        qFromBigEndian<char16_t>(d() + at, qsizetype(n), text.data());
        if (!isWritableText(text))
            return false;
        break;
    }
    case 0xA:
    case 0xC: // a set reads as an array, as libplist reads it
    case 0xD:
        o.kind = type == 0xD ? Kind::dictionary : Kind::array;
        if (!length(nibble, at, n) || n > kMaxNodes || !fits(at, type == 0xD ? 2 * n : n, refSize_))
            return false;
        break;
    default:
        return false;
    }
    o.at = at;
    o.length = n;
    o.located = true;
    return true;
}

bool Document::visit(uint64_t index, int depth)
{
    if (depth > kMaxDepth)
        return false;
    Object &self = objects_[index];
    self.state = State::open;
    if (!locate(index))
        return false;
    if (self.kind == Kind::array || self.kind == Kind::dictionary)
        return visitContainer(self, depth);
    uint64_t payload = 0;
    switch (self.kind) {
    case Kind::integer:
    case Kind::real:
        payload = 8;
        break;
    case Kind::data:
        payload = self.length;
        break;
    case Kind::text:
        payload = 2 * self.length;
        break;
    default:
        break;
    }
    self.nodes = 1;
    self.bytes = kNodeOverhead + payload;
    self.state = State::done;
    return true;
}

bool Document::visitContainer(Object &self, int depth)
{
    const uint64_t n = self.length;
    const bool dictionary = self.kind == Kind::dictionary;
    uint64_t nodes = 1, bytes = kNodeOverhead;
    for (uint64_t i = 0; i < n; ++i) {
        if (dictionary) {
            const uint64_t k = bigEndian(d() + self.at + i * refSize_, refSize_);
            if (k >= count_ || (!objects_[k].located && !locate(k)) || objects_[k].kind != Kind::text)
                return false;
            bytes += kNodeOverhead + 2 * objects_[k].length;
        }
        const uint64_t c = bigEndian(d() + self.at + ((dictionary ? n : 0) + i) * refSize_, refSize_);
        if (c >= count_ || objects_[c].state == State::open) // out of range, or a cycle
            return false;
        if (objects_[c].state == State::unseen && !visit(c, depth + 1))
            return false;
        nodes += objects_[c].nodes;
        bytes += objects_[c].bytes;
        if (nodes > kMaxNodes || bytes > kMaxDecodedBytes)
            return false;
    }
    self.nodes = uint32_t(nodes);
    self.bytes = bytes;
    self.state = State::done;
    return true;
}

qint64 Document::integer(Ref object) const
{
    // Eight bytes are signed; sixteen hold an unsigned value in their low half.
    const Object &o = objects_[object];
    return qint64(bigEndian(d() + o.at + (o.length == 16 ? 8 : 0), o.length == 16 ? 8 : unsigned(o.length)));
}

double Document::real(Ref object) const
{
    const Object &o = objects_[object];
    const uint64_t bits = bigEndian(d() + o.at, unsigned(o.length));
    if (o.length == 4) {
        float f;
        const uint32_t b = uint32_t(bits);
        std::memcpy(&f, &b, 4);
        return double(f);
    }
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

QByteArray Document::data(Ref object) const
{
    const Object &o = objects_[object];
    return QByteArray(reinterpret_cast<const char *>(d() + o.at), qsizetype(o.length));
}

} // namespace PropertyList

namespace {

// The QVariant form of a checked document. Objects are built in the order open() checked them,
// each once (shared references share the Qt value), so the recursion is as deep as open() allowed.
class VariantBuilder {
public:
    explicit VariantBuilder(const PropertyList::Document &doc)
        : doc_(doc), built_(doc.objectCount()), done_(doc.objectCount())
    {
    }

    // A reference into the cache, which never grows: appending a const reference is Qt's fast path.
    const QVariant &get(PropertyList::Document::Ref r) { return done_[r] ? built_[r] : build(r); }

private:
    const QVariant &build(PropertyList::Document::Ref r)
    {
        using Kind = PropertyList::Document::Kind;
        QVariant value;
        switch (doc_.kind(r)) {
        case Kind::boolean:
            value = QVariant(doc_.boolean(r));
            break;
        case Kind::integer:
            value = QVariant(doc_.integer(r));
            break;
        case Kind::real:
            value = QVariant(doc_.real(r));
            break;
        case Kind::data:
            value = QVariant(doc_.data(r));
            break;
        case Kind::text:
            value = QVariant(doc_.text(r));
            break;
        case Kind::array: {
            QVariantList list;
            list.reserve(doc_.count(r));
            for (uint32_t i = 0; i < doc_.count(r); ++i)
                list.append(get(doc_.element(r, i)));
            value = QVariant(std::move(list));
            break;
        }
        case Kind::dictionary: {
            QVariantMap map;
            for (uint32_t i = 0; i < doc_.count(r); ++i)
                map.insert(doc_.text(doc_.key(r, i)), get(doc_.value(r, i)));
            value = QVariant(std::move(map));
            break;
        }
        }
        built_[r] = std::move(value);
        done_[r] = true;
        return built_[r];
    }

    const PropertyList::Document &doc_;
    std::vector<QVariant> built_;
    std::vector<uint8_t> done_;
};

} // namespace

namespace PropertyList {

std::optional<QVariant> fromBinaryData(const QByteArray &data)
{
    const auto doc = Document::open(data);
    if (!doc)
        return std::nullopt;
    return VariantBuilder(*doc).get(doc->top());
}

bool isWritableText(const QString &text)
{
    const qsizetype n = text.size();
    const char16_t *c = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        if ((c[i] & 0xF800) != 0xD800) { // not a surrogate
            if (c[i] == 0)
                return false;
            continue;
        }
        if (c[i] >= 0xDC00 || i + 1 == n || (c[i + 1] & 0xFC00) != 0xDC00) // a low one first, or a lone high one
            return false;
        ++i;
    }
    return true;
}

} // namespace PropertyList
