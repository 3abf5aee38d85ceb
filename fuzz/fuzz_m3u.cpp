// fuzz-links: mirvo_components
// The playlist parser on arbitrary bytes: it ends, every segment reads back, no text spans a line
// end, and the playlist's memory stays within a small multiple of the input.
#include "components/playlist/M3UPlaylist.h"

#include <cstdint>
#include <cstdlib>

namespace {
void checkText(const std::optional<QString> &text)
{
    if (text && (text->contains(QLatin1Char('\n')) || text->contains(QLatin1Char('\r'))))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const M3UMediaPlaylist playlist = M3UParser::parse(bytes);
    if (playlist.segmentCount() > size)
        std::abort();
    if (playlist.memoryFootprint() > std::size_t(bytes.capacity()) + 64 * size + 64)
        std::abort();
    for (std::size_t i = 0; i < playlist.segmentCount(); ++i) {
        const auto segment = playlist.segmentAtIndex(i);
        if (!segment)
            std::abort();
        checkText(segment->title());
        checkText(segment->path());
        if (const auto attributes = segment->extendedAttributes()) {
            for (auto it = attributes->begin(); it != attributes->end(); ++it) {
                checkText(it.key());
                checkText(it.value());
            }
        }
        (void)segment->attribute(QLatin1StringView("tvg-logo"));
        (void)segment->duration();
    }
    if (playlist.segmentAtIndex(playlist.segmentCount()))
        std::abort();
    return 0;
}
