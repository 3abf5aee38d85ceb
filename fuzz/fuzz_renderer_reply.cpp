// fuzz-links: mirvo_services
// What a TV sends back: any description is parsed or refused, any SOAP answer (a reply or a
// fault) is read or refused; never a crash, and within bounded time. The first byte picks which,
// and the HTTP status of the answer.
#include "components/casting/RendererDescription.h"
#include "components/casting/SoapAction.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 3) {
    case 0: {
        QString why;
        if (auto d = RendererDescription::parse(bytes, QUrl("http://10.0.0.5:49494/d.xml"), "uuid:tv", &why))
            (void)d->service("urn:schemas-upnp-org:service:AVTransport:");
        break;
    }
    default: {
        SoapAction::Results results;
        (void)SoapAction::read(QStringLiteral("GetTransportInfo"), data[0] % 3 == 1 ? 200 : 500, bytes, &results);
        break;
    }
    }
    return 0;
}
