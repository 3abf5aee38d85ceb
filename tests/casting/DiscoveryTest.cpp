/*
 * Exercises DLNA discovery and devices against a loopback HTTP server. The shared discovery
 * manager must stay off the network under tests. Announcements feed DLNADiscovery, which fetches
 * each description and keeps one device per USN, and DiscoveryManager posts a change notification
 * as its list changes. Devices report connection outcomes through a CastConnectableDeviceDelegate,
 * recorded here as strings. The media player's DIDL-Lite metadata is parsed back to check escaping
 * and field choice.
 */
#include "AppTestCase.h"
#include "fixtures/LoopbackHttpServer.h"

#include "components/casting/DLNADevice.h"
#include "components/casting/DLNADiscovery.h"
#include "components/casting/DLNAMediaPlayer.h"
#include "components/castui/DiscoveryManager.h"

#include "platform/foundation/NotificationCenter.h"

#include <QXmlStreamReader>

namespace {
// Serves a minimal renderer description, with UDN uuid:tv and one relative AVTransport URL, so two
// replies can differ only by friendly name.
QByteArray renderer(const QString &name)
{
    return LoopbackHttpServer::xml(QStringLiteral(
        "<root><device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"
        "<UDN>uuid:tv</UDN><friendlyName>%1</friendlyName><serviceList><service>"
        "<serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType><controlURL>/avt</controlURL>"
        "</service></serviceList></device></root>").arg(name).toUtf8());
}

// Records disconnect and failure callbacks in order. A disconnect carries its error's text so the
// reason can be compared.
struct Events : CastConnectableDeviceDelegate {
    QStringList seen;
    void connectableDeviceDisconnected(CastConnectableDevice &, const std::optional<NSError> &e) override
    {
        seen << "disconnected: " + (e ? e->localizedDescription() : QString());
    }
    void connectableDeviceConnectionFailed(CastConnectableDevice &, const QString &, const std::optional<NSError> &) override
    {
        seen << "failed";
    }
};
} // namespace

class DiscoveryTest : public AppTestCase {};

TEST_F(DiscoveryTest, TestsNeverStartDiscoveryOnTheNetwork)
{
    // The process-wide manager is asked to start, yet its DLNA search must not run, and only the
    // built-in mirroring entry is listed.
    auto manager = DiscoveryManager::sharedManager();
    manager->startDiscovery();
    EXPECT_FALSE(manager->dlna().isRunning());
    // Only the mirroring receiver is offered.
    ASSERT_EQ(manager->compatibleDevices().size(), 1u);
    EXPECT_EQ(manager->compatibleDevices()[0]->friendlyName(), QString::fromUtf8("النسخ المطابق للشاشة"));
}

TEST_F(DiscoveryTest, RenderersAreListedUpdatedAndRemovedAsTheyAnnounceThemselves)
{
    LoopbackHttpServer server;
    server.replies["/a.xml"] = renderer("Kitchen TV");
    server.replies["/b.xml"] = renderer("Kitchen TV (renamed)");
    int changes = 0;
    DiscoveryManager manager;
    // Counts only notifications posted by this manager; each device added, renamed or removed
    // should add one.
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(
        CastDiscoveryManagerDevicesDidChangeNotification, &manager, [&](const NSNotification &) { ++changes; });
    auto &dlna = manager.dlna();
    // A USN of the form UDN::device type. Every announcement below uses it, so they all refer to
    // the same device.
    const QString usn = "uuid:tv::urn:schemas-upnp-org:device:MediaRenderer:1";

    // Unusable locations are not even fetched: names to look up, other schemes.
    dlna.resourceAvailable(nullptr, usn, {"http://tv.example/a.xml", "ftp://127.0.0.1/a.xml"});
    // Only this loopback URL leads to a device; the host name and ftp locations before it were
    // skipped.
    dlna.resourceAvailable(nullptr, usn, {server.url("/a.xml")});
    ASSERT_TRUE(waitFor([&] { return dlna.devices().size() == 1; }));
    EXPECT_EQ(dlna.devices()[0]->friendlyName(), "Kitchen TV");
    EXPECT_EQ(manager.compatibleDevices().front()->friendlyName(), "Kitchen TV");
    EXPECT_EQ(changes, 1);

    // Same USN and location as before gives no second fetch, so the hit count of /a.xml stays 1.
    // The new location is fetched, and its new name updates the existing entry with one more
    // change notification.
    dlna.resourceAvailable(nullptr, usn, {server.url("/a.xml")}); // repeated announcement
    dlna.resourceAvailable(nullptr, usn, {server.url("/b.xml")}); // moved: read again
    ASSERT_TRUE(waitFor([&] { return dlna.devices()[0]->friendlyName() == "Kitchen TV (renamed)"; }));
    EXPECT_EQ(server.hits["/a.xml"], 1);
    EXPECT_EQ(dlna.devices().size(), 1u);
    EXPECT_EQ(changes, 2);

    auto device = dlna.devices()[0];
    auto events = std::make_shared<Events>();
    device->setDelegate(events);
    // A null reply keeps the description request open, so the device is still connecting when it
    // leaves.
    server.replies["/b.xml"] = QByteArray(); // it hangs while we connect
    device->connect();
    // Removing the USN drops the device, posts the third change and tells the delegate it
    // disconnected with that reason, rather than that the connection failed.
    dlna.resourceUnavailable(usn);
    EXPECT_TRUE(dlna.devices().empty());
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(events->seen, QStringList{"disconnected: The device left the network"});
    EXPECT_FALSE(device->isConnected());
    // The observer's block captures locals, so it is removed before they go out of scope.
    NSNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(DiscoveryTest, AFailedConnectionOrAnUnconnectedDeviceReportsInsteadOfCrashing)
{
    LoopbackHttpServer server;
    server.replies["/gone.xml"] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    auto device = std::make_shared<DLNADevice>("uuid:tv", QUrl(server.url("/gone.xml")), "TV", nullptr);
    auto events = std::make_shared<Events>();
    device->setDelegate(events);
    // A 404 for the description ends the connection attempt with exactly one failure callback.
    device->connect();
    ASSERT_TRUE(waitFor([&] { return !events->seen.isEmpty(); }));
    EXPECT_EQ(events->seen, QStringList{"failed"});

    QStringList printed;
    CastMediaInfo media(NSURL::URLWithString("http://127.0.0.1/a.mp4"), "video/mp4");
    // Without a connection the failure callback runs before playMedia returns, as the check right
    // after it shows.
    device->mediaPlayer()->playMedia(media, false, [&](const CastLaunchObject &) { printed << "ok"; },
                                     [&](const std::optional<NSError> &e) { printed << e->localizedDescription(); });
    EXPECT_EQ(printed, QStringList{"The device is not connected"});
}

TEST_F(DiscoveryTest, TheMediaIsDescribedInDIDLLite)
{
    CastMediaInfo media(NSURL::URLWithString("http://10.0.0.1/film.mp4"), "video/mp4");
    media.title = "Tom & <Jerry>";
    media.description = QString::fromUtf8("تطبيق Mirvo");
    media.addImage(CastImageInfo(NSURL::URLWithString("http://10.0.0.1/thumb.png"), 2));
    media.addImage(CastImageInfo(NSURL::URLWithString("http://10.0.0.1/icon.png"), 1));
    // The title's ampersand and angle brackets must be escaped for the reader to parse without
    // error and give back the original text.
    QXmlStreamReader xml(DLNAMediaPlayer::didlLite(media, "object.item.videoItem"));
    QMap<QString, QString> seen;
    while (!xml.atEnd()) {
        // Only start tags are examined. readElementText then consumes each element up to its end
        // tag, so each leaf element's text is stored under its qualified name.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.qualifiedName().toString();
        // The attribute is read before readElementText moves past the element.
        if (name == "res")
            seen["protocolInfo"] = xml.attributes().value("protocolInfo").toString();
        if (name != "DIDL-Lite" && name != "item")
            seen[name] = xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(seen["dc:title"], "Tom & <Jerry>");
    EXPECT_EQ(seen["dc:description"], QString::fromUtf8("تطبيق Mirvo"));
    EXPECT_EQ(seen["upnp:class"], "object.item.videoItem");
    // Of the two images, the one added with 1 is reported, though it was added second.
    EXPECT_EQ(seen["upnp:albumArtURI"], "http://10.0.0.1/icon.png");
    EXPECT_EQ(seen["res"], "http://10.0.0.1/film.mp4");
    // protocolInfo is built from the MIME type, with wildcards in the other three fields.
    EXPECT_EQ(seen["protocolInfo"], "http-get:*:video/mp4:*");
}
