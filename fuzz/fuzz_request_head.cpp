// fuzz-links: mirvo_components
// Request heads from any client on the network, and the Range field inside them: any bytes give
// a verdict within the limits, views stay inside the input, and a range stays inside the file.
#include "components/httpserver/ByteRange.h"
#include "components/httpserver/HttpRequestHead.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    const HttpRequestHead head = HttpRequestHead::read(bytes, qsizetype(size));
    const auto inside = [&](QByteArrayView view) {
        return view.isEmpty() || (view.data() >= bytes && view.data() + view.size() <= bytes + size);
    };
    if (head.verdict == HttpRequestHead::Verdict::good) {
        if (head.length <= 0 || head.length > qsizetype(size) || head.length > HttpRequestHead::kMaxHeadBytes
            || !inside(head.method) || !inside(head.range) || !head.target.startsWith('/'))
            std::abort();
        for (const qint64 fileSize : {qint64(0), qint64(1), qint64(1000), qint64(1) << 40}) {
            const ByteRange range = ByteRange::of(head.range, fileSize);
            if (range.start < 0 || range.length < 0 || range.start + range.length > fileSize)
                std::abort();
        }
    } else if (head.verdict == HttpRequestHead::Verdict::incomplete && qsizetype(size) > HttpRequestHead::kMaxHeadBytes) {
        std::abort();
    }
    return 0;
}
