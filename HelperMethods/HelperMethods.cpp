/*
 * Holds the helpers the screens share: a bounded random source for shuffling, the Wi-Fi
 * interface's address as plain text or as a URL host, readable file sizes, a one-time copy of a
 * bundled file into the documents folder, and the console form of optional errors. The Wi-Fi
 * helpers read the interface list through currentNetworkInterfaces, so tests can feed their own
 * list. They pick the interface by setting, then by name, then by the wireless flag. The copy
 * helper aborts the process when there is no documents folder or the bundle lacks the resource,
 * but reports read, write and decoding failures through *error.
 */
#include "HelperMethods/HelperMethods.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/NetworkInterfaces.h"
#include "components/backend/BackendConfiguration.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSFileManager.h"

#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <netdb.h>
#include <netinet/in.h>

uint32_t systemUniformRandom(uint32_t bound)
{
    // QRandomGenerator::bounded needs a bound above zero, so 0 is answered directly. The shuffle
    // never asks for it, since it passes n - i, which is at least 2.
    return bound == 0 ? 0 : QRandomGenerator::global()->bounded(bound);
}

namespace {
// The setting when it names one; otherwise "en0" where the machine has it, else its first
// wireless interface (desktops name them wlan0, wlp2s0...), else "en0" all the same.
QString wifiInterfaceName(const std::vector<NetworkInterfaceEntry> &interfaces)
{
    const QString configured = BackendConfiguration::shared().value("wifiInterface").trimmed();
    if (!configured.isEmpty())
        return configured;
    const QString en0 = QStringLiteral("en0");
    const auto named = [&](const NetworkInterfaceEntry &e) { return e.name == en0; };
    // An en0 entry is taken even when another interface is the wireless one. Otherwise the first
    // wireless entry in list order wins.
    if (std::any_of(interfaces.begin(), interfaces.end(), named))
        return en0;
    const auto wireless = std::find_if(interfaces.begin(), interfaces.end(),
                                       [](const NetworkInterfaceEntry &e) { return e.wireless; });
    return wireless != interfaces.end() ? wireless->name : en0;
}

// The Wi-Fi interface's IPv4 and IPv6 entries, in the system's order.
std::vector<NetworkInterfaceEntry> wifiEntries()
{
    const auto interfaces = currentNetworkInterfaces();
    // No list at all, as when getifaddrs fails, gives no entries, so both address helpers return
    // none.
    if (!interfaces)
        return {};
    const QString interfaceName = wifiInterfaceName(*interfaces);
    std::vector<NetworkInterfaceEntry> entries;
    for (const NetworkInterfaceEntry &entry : *interfaces) {
        const int family = entry.address.ss_family;
        // Entries without an address, or of families other than IPv4 and IPv6, are left out. The
        // same interface name appears once per address.
        if (entry.hasAddress && entry.name == interfaceName && (family == AF_INET || family == AF_INET6))
            entries.push_back(entry);
    }
    return entries;
}

QString numericHost(const NetworkInterfaceEntry &entry)
{
    char host[NI_MAXHOST];
    std::fill(std::begin(host), std::end(host), '\0');
    // Numeric only: never waits for a name server. The status is not needed: the buffer was
    // zeroed, so a failed call gives the empty text.
    (void)getnameinfo(reinterpret_cast<const sockaddr *>(&entry.address), entry.addressLength, host,
                      sizeof(host), nullptr, 0, NI_NUMERICHOST);
    // The last byte is forced to a terminator, so the UTF-8 read can never run past the buffer.
    host[sizeof(host) - 1] = '\0';
    return QString::fromUtf8(host);
}
} // namespace

std::optional<QString> getWiFiAddress()
{
    std::optional<QString> address;
    // Each entry overwrites the one before. With both an IPv4 and an IPv6 entry, whichever the
    // system lists later is returned.
    for (const NetworkInterfaceEntry &entry : wifiEntries())
        address = numericHost(entry);
    return address;
}

std::optional<QString> getWiFiURLHost()
{
    const auto entries = wifiEntries();
    // An IPv4 address wins over any IPv6 entry, wherever it stands in the list.
    for (const NetworkInterfaceEntry &entry : entries)
        if (entry.address.ss_family == AF_INET)
            return numericHost(entry);
    for (const NetworkInterfaceEntry &entry : entries) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&entry.address);
        // The length check makes sure the entry holds a full sockaddr_in6 before its address bytes
        // are read.
        if (entry.addressLength >= socklen_t(sizeof(sockaddr_in6)) && !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr)
            && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) && !IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr))
            return '[' + numericHost(entry) + ']';
    }
    return std::nullopt;
}

QString fileSizeText(unsigned long long size)
{
    if (size < 1023)
        return QString::asprintf("%lu bytes", static_cast<unsigned long>(size));
    // Integer division drops the remainder before scaling. For example, 5,000,000 bytes gives a
    // quotient of 4882, too many for KB; then 4882 / 1024 ≈ 4.77, printed as "4.8 MB".
    const unsigned long long quotient = size / 1024;
    const float k = static_cast<float>(quotient);
    if (quotient < 1023)
        return QString::asprintf("%.1f KB", static_cast<double>(k));
    const float m = k / 1024.0f;
    if (m < 1023.0f)
        return QString::asprintf("%.1f MB", static_cast<double>(m));
    return QString::asprintf("%.1f GB", static_cast<double>(m / 1024.0f));
}

std::optional<QString> fileSize(const QString &fromPath)
{
    NSError error;
    const auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(fromPath, &error);
    if (!attributes) {
        Console::print("File size error: " + error.localizedDescription());
        return std::nullopt;
    }
    const QVariant size = attributes->value(NSFileSize);
    // Only an unsigned 64-bit size is accepted; any other type reads as no size, without a console
    // line.
    if (size.typeId() != QMetaType::ULongLong)
        return std::nullopt;
    return fileSizeText(size.toULongLong());
}

namespace {
[[noreturn]] void fatalError(const QString &message)
{
    std::fprintf(stderr, "Fatal error: %s\n", message.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}
} // namespace

std::optional<NSURL> copyFileToDocumentsFolder(const QString &name, const QString &resource,
                                               NSError *error)
{
    auto &fm = NSFileManager::defaultManager();
    const auto folders = fm.URLsForDirectory(NSSearchPathDirectory::NSDocumentDirectory,
                                             NSSearchPathDomainMask::NSUserDomainMask);
    if (folders.empty())
        fatalError("No document directory found in application bundle.");
    // The last listed folder is used when the platform returns several.
    const NSURL documents = folders.back();
    const NSURL target = documents.URLByAppendingPathComponent(name);

    // An existing copy is never overwritten. It is only read so its contents can be printed, and
    // it must be valid UTF-8.
    if (target.checkResourceIsReachable()) {
        const auto bytes = fm.contentsOfURL(target, error);
        if (!bytes)
            return std::nullopt;
        // The whole buffer is decoded in one stateless call, so hasError covers every byte.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString content = decoder.decode(*bytes);
        if (decoder.hasError()) {
            NSErrorSet(error, NSError(NSCocoaErrorDomain, 261,
                                      QString("The file “%1” couldn’t be opened using text encoding "
                                              "Unicode (UTF-8).").arg(name)));
            return std::nullopt;
        }
        Console::print("File “" + name + "” already exists in “" + documents.absoluteString()
                       + "”.\nContents:\n" + content);
        return target;
    }

    const auto source = NSBundle::mainBundle().URLForResource(resource);
    if (!source)
        fatalError("Cannot find original file “" + resource + "” in application bundle’s resources.");
    const auto bytes = fm.contentsOfURL(*source, error);
    if (!bytes)
        return std::nullopt;
    // The write is atomic, so a failure leaves no half-written file that the next call would take
    // for an existing copy.
    if (!fm.writeDataAtomically(*bytes, target.path(), error))
        return std::nullopt;
    Console::print("Made a writable copy of file “" + resource + "” in “" + documents.absoluteString()
                   + "\\" + name + "”.");
    return target;
}

QString optionalErrorDescription(const std::optional<NSError> &error)
{
    return error ? "Optional(" + error->description() + ")" : QStringLiteral("nil");
}
