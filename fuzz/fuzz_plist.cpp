// fuzz-links: mirvo_model
// The property-list decoder as the preferences file and the favourites list ("fav") use it:
// anything must decode or be refused, within bounded time and memory, and whatever decodes as a
// favourites list must encode again to a list that decodes the same. The favourites read
// straight from the bytes must agree with the generic reading: a list decodes exactly when the
// generic value is a list of dictionaries holding the thirteen keys with their types, and then
// with those values.
#include "model/Favourites.h"
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isTextList(const QVariant &v)
{
    if (v.typeId() != QMetaType::QVariantList)
        return false;
    for (const QVariant &item : v.toList())
        if (item.typeId() != QMetaType::QString)
            return false;
    return true;
}

// The thirteen keys of a generic record, or an empty map when it is not one.
QVariantMap genericRecord(const QVariant &v)
{
    static const QStringList lists = {"lnks", "epis"};
    static const QStringList texts = {"title", "image", "desc", "rate", "trail", "type",
                                      "year",  "lang",  "tag",  "key",  "model"};
    if (v.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = v.toMap();
    QVariantMap record;
    for (const QString &k : texts) {
        if (map.value(k).typeId() != QMetaType::QString)
            return {};
        record.insert(k, map.value(k));
    }
    if (!isTextList(map.value("lnks")) || map.value("epis").typeId() != QMetaType::QVariantList)
        return {};
    QVariantList episodes; // in the types the encoded form uses
    for (const QVariant &episode : map.value("epis").toList()) {
        if (!isTextList(episode))
            return {};
        episodes.append(QVariant(episode.toStringList()));
    }
    record.insert("lnks", QVariant(map.value("lnks").toStringList()));
    record.insert("epis", QVariant(episodes));
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto root = PropertyList::fromBinaryData(bytes);
    if (root)
        (void)PropertyList::binaryData(*root);
    const auto list = Favourites::decode(bytes);

    bool generic = root && root->typeId() == QMetaType::QVariantList;
    const QVariantList elements = generic ? root->toList() : QVariantList();
    for (const QVariant &element : elements)
        generic = generic && !genericRecord(element).isEmpty();
    if (generic != bool(list))
        std::abort();
    if (!list)
        return 0;
    for (size_t i = 0; i < list->size(); ++i) {
        if (genericRecord(elements[qsizetype(i)]) != (*list)[i]->encoded())
            std::abort();
    }

    const auto again = Favourites::encode(*list);
    if (!again)
        std::abort();
    const auto back = Favourites::decode(*again);
    if (!back || back->size() != list->size())
        std::abort();
    for (size_t i = 0; i < list->size(); ++i)
        if ((*back)[i]->encoded() != (*list)[i]->encoded())
            std::abort();
    return 0;
}
