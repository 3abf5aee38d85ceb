// fuzz-links: mirvo_model
// The property-list decoder as the preferences file and the favourites list ("fav") use it:
// anything must decode or be refused, within bounded time and memory, and whatever decodes as a
// favourites list must encode again to a list that decodes the same.
#include "model/Favourites.h"
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto root = PropertyList::fromBinaryData(bytes))
        (void)PropertyList::binaryData(*root);
    if (const auto list = Favourites::decode(bytes)) {
        const auto again = Favourites::encode(*list);
        if (!again)
            std::abort();
        const auto back = Favourites::decode(*again);
        if (!back || back->size() != list->size())
            std::abort();
        for (size_t i = 0; i < list->size(); ++i)
            if ((*back)[i]->encoded() != (*list)[i]->encoded())
                std::abort();
    }
    return 0;
}
