// fuzz-links: mirvo_foundation
// A page as link resolution reads it: bytes in any encoding a reply may declare, decoded, then the
// links found in the text. Decoding never fails; every link range lies inside the text, in page
// order without overlap, and starts as a link does.
#include "platform/foundation/LinkDetector.h"
#include "platform/foundation/PageText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const QByteArray contentTypes[] = {
        "", "text/html; charset=utf-8", "text/html; charset=windows-1256", "text/html; charset=utf-16",
        "text/html; charset=iso-8859-1", "text/html; charset=\"x-unknown\"",
    };
    const QByteArray &contentType = contentTypes[data[0] % std::size(contentTypes)];
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString text = PageText::decode(bytes, contentType);
    qsizetype end = 0;
    for (const NSRange &r : LinkDetector::matches(text)) {
        if (r.location < end || r.length <= 0 || r.location + r.length > text.size())
            std::abort();
        const QString link = text.mid(r.location, r.length).toLower();
        if (!link.startsWith(QLatin1String("http://")) && !link.startsWith(QLatin1String("https://"))
            && !link.startsWith(QLatin1String("file://")) && !link.startsWith(QLatin1String("www.")))
            std::abort();
        end = r.location + r.length;
    }
    return 0;
}
