/*
 * Encodes a QVariant tree as binary property-list bytes through libplist. toNode turns each
 * supported QVariant type into a libplist node, recursing into lists and maps. It returns null for
 * an unsupported type, a text isWritableText rejects, or nesting deeper than kMaxDepth, and one
 * null anywhere fails the whole tree. binaryData serializes the root node and copies libplist's
 * buffer into a QByteArray. Containers sit in a PlistPtr while children are added, so an early
 * return frees the partial tree.
 */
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

using PropertyList::isWritableText;
using PropertyList::kMaxDepth;

// libplist takes texts as NUL-terminated UTF-8: a text that would be cut or altered on the way
// has no node.
plist_t textNode(const QString &text)
{
    // The temporary UTF-8 array lives until the end of the full expression, so constData() stays
    // valid while plist_new_string runs.
    return isWritableText(text) ? plist_new_string(text.toUtf8().constData()) : nullptr;
}

plist_t toNode(const QVariant &value, int depth)
{
    // The root is depth 0, so 64 levels of nesting below it pass and a 65th fails.
    if (depth > kMaxDepth)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::QString:
        return textNode(value.toString());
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
            // A null child ends the whole conversion: returning lets the PlistPtr free the array
            // and every child already appended, and the null child itself holds nothing.
            plist_t child = toNode(item, depth + 1);
            if (!child)
                return nullptr;
            plist_array_append_item(array.get(), child);
        }
        // Ownership passes to the caller, either the parent container or binaryData.
        return array.release();
    }
    case QMetaType::QVariantMap: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The key is checked before its value is built, so a bad key allocates nothing.
            if (!isWritableText(it.key()))
                return nullptr;
            plist_t child = toNode(it.value(), depth + 1);
            if (!child)
                return nullptr;
            // The key's temporary UTF-8 copy stays valid for the call; QVariantMap keys are
            // unique, so no entry is overwritten.
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), child);
        }
        return dict.release();
    }
    default:
        return nullptr;
    }
}

} // namespace

namespace PropertyList {

std::optional<QByteArray> binaryData(const QVariant &root)
{
    PlistPtr node(toNode(root, 0));
    if (!node)
        return std::nullopt;
    char *bytes = nullptr;
    uint32_t length = 0;
    // On failure libplist may leave bytes null, which the next check turns into none.
    plist_to_bin(node.get(), &bytes, &length);
    if (!bytes)
        return std::nullopt;
    // The bytes are copied out before libplist's buffer is released with its own free function.
    QByteArray out(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return out;
}

} // namespace PropertyList
