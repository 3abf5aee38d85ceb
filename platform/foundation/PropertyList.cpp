#include "platform/foundation/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct PlistFree {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Nesting deeper than this is refused: a hostile file must not exhaust the stack.
constexpr int kMaxDepth = 64;

plist_t toNode(const QVariant &value, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        // Negative values travel as their two's complement in the 8-byte integer form.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        PlistPtr array(plist_new_array());
        for (const QVariant &item : value.toList()) {
            plist_t child = toNode(item, depth + 1);
            if (!child)
                return nullptr;
            plist_array_append_item(array.get(), child);
        }
        return array.release();
    }
    case QMetaType::QVariantMap: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t child = toNode(it.value(), depth + 1);
            if (!child)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), child);
        }
        return dict.release();
    }
    default:
        return nullptr;
    }
}

std::optional<QVariant> fromNode(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        char *text = nullptr;
        plist_get_string_val(node, &text);
        QString s = QString::fromUtf8(text ? text : "");
        std::free(text);
        return QVariant(s);
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return QVariant(qint64(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return QVariant(d);
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QByteArray data(bytes ? bytes : "", qsizetype(bytes ? length : 0));
        std::free(bytes);
        return QVariant(data);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t n = plist_array_get_size(node);
        list.reserve(qsizetype(n));
        for (uint32_t i = 0; i < n; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            list.append(*item);
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return std::nullopt;
        bool ok = true;
        for (;;) {
            char *key = nullptr;
            plist_t child = nullptr;
            plist_dict_next_item(node, iter, &key, &child);
            if (!child) {
                std::free(key);
                break;
            }
            auto item = fromNode(child, depth + 1);
            if (!item || !key) {
                std::free(key);
                ok = false;
                break;
            }
            map.insert(QString::fromUtf8(key), *item);
            std::free(key);
        }
        std::free(iter);
        if (!ok)
            return std::nullopt;
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

// libplist parses recursively and gives every reference its own copy of the object it names, so
// a few hundred hostile bytes (a deep chain of arrays, or arrays that each name the next one twice)
// would exhaust the stack or the memory before the depth check above is reached. The object graph
// is therefore measured first, without recursion: its depth and the number of nodes its expansion
// would make.
constexpr uint64_t kMaxNodes = 2'000'000;

uint64_t bigEndian(const uint8_t *p, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

class BinaryShape {
public:
    explicit BinaryShape(const QByteArray &bytes)
        : d_(reinterpret_cast<const uint8_t *>(bytes.constData())), size_(uint64_t(bytes.size()))
    {
    }

    bool isSafe()
    {
        if (!readTrailer())
            return false;
        height_.assign(count_, kUnseen);
        nodes_.assign(count_, 0);
        if (!open(top_))
            return false;
        while (!stack_.empty()) {
            Frame &f = stack_.back();
            if (f.next < f.refCount) {
                const uint64_t child = bigEndian(d_ + f.refsAt + f.next * refSize_, refSize_);
                ++f.next;
                if (child >= count_ || height_[child] == kOpen) // out of range, or a cycle
                    return false;
                if (height_[child] == kUnseen) {
                    if (!open(child))
                        return false;
                } else if (!add(f, height_[child], nodes_[child])) {
                    return false;
                }
                continue;
            }
            const unsigned height = f.refCount ? f.maxChildHeight + 1 : 0;
            const uint64_t nodes = f.nodes;
            if (height > unsigned(kMaxDepth))
                return false;
            height_[f.object] = uint8_t(height);
            nodes_[f.object] = uint32_t(nodes);
            stack_.pop_back();
            if (!stack_.empty() && !add(stack_.back(), height, nodes))
                return false;
        }
        return true;
    }

private:
    static constexpr uint8_t kUnseen = 0xFF;
    static constexpr uint8_t kOpen = 0xFE;
    struct Frame {
        uint64_t object, refsAt, refCount, next;
        unsigned maxChildHeight;
        uint64_t nodes;
    };

    // Trailer: 6 unused bytes, offset width, reference width, object count, top object, offset
    // table position. Objects lie between the header and the offset table.
    bool readTrailer()
    {
        if (size_ < 8 + 32)
            return false;
        const uint8_t *t = d_ + size_ - 32;
        offsetSize_ = t[6];
        refSize_ = t[7];
        count_ = bigEndian(t + 8, 8);
        top_ = bigEndian(t + 16, 8);
        table_ = bigEndian(t + 24, 8);
        return offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8 && count_ > 0
            && count_ <= kMaxNodes && top_ < count_ && table_ >= 8 && table_ <= size_ - 32
            && count_ * offsetSize_ <= size_ - 32 - table_;
    }

    bool open(uint64_t object)
    {
        const uint64_t at = bigEndian(d_ + table_ + object * offsetSize_, offsetSize_);
        if (at < 8 || at >= table_)
            return false;
        const unsigned kind = d_[at] >> 4;
        uint64_t count = d_[at] & 0xF;
        uint64_t refsAt = at + 1;
        if (kind != 0xA && kind != 0xC && kind != 0xD) { // not a container
            count = 0;
        } else if (count == 0xF) { // the count follows as an integer object
            if (refsAt >= table_ || (d_[refsAt] >> 4) != 0x1 || (d_[refsAt] & 0xF) > 3)
                return false;
            const unsigned width = 1u << (d_[refsAt] & 0xF);
            if (refsAt + 1 + width > table_)
                return false;
            count = bigEndian(d_ + refsAt + 1, width);
            refsAt += 1 + width;
        }
        if (count > kMaxNodes)
            return false;
        if (kind == 0xD)
            count *= 2; // keys, then values
        if (count * refSize_ > table_ - refsAt)
            return false;
        height_[object] = kOpen;
        stack_.push_back({object, refsAt, count, 0, 0, 1});
        return stack_.size() <= size_t(kMaxDepth) + 1;
    }

    static bool add(Frame &parent, unsigned childHeight, uint64_t childNodes)
    {
        parent.maxChildHeight = std::max(parent.maxChildHeight, childHeight);
        parent.nodes += childNodes;
        return parent.nodes <= kMaxNodes;
    }

    const uint8_t *d_;
    uint64_t size_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    uint64_t count_ = 0, top_ = 0, table_ = 0;
    std::vector<uint8_t> height_;
    std::vector<uint32_t> nodes_;
    std::vector<Frame> stack_;
};

} // namespace

namespace PropertyList {

std::optional<QByteArray> binaryData(const QVariant &root)
{
    PlistPtr node(toNode(root, 0));
    if (!node)
        return std::nullopt;
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node.get(), &bytes, &length);
    if (!bytes)
        return std::nullopt;
    QByteArray out(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return out;
}

std::optional<QVariant> fromBinaryData(const QByteArray &data)
{
    if (data.size() < 8 || !data.startsWith("bplist00") || !BinaryShape(data).isSafe())
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &raw);
    PlistPtr node(raw);
    if (!node)
        return std::nullopt;
    return fromNode(node.get(), 0);
}

} // namespace PropertyList
