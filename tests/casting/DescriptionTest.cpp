/*
 * Checks how renderer descriptions are parsed and fetched. A table of device XML documents fixes
 * which ones RendererDescription::parse accepts and which control URLs it keeps. Another test
 * checks name cleanup and picking an embedded device by UDN. The last drives DescriptionFetch
 * against a loopback server with oversized, redirected and unanswered replies. The parse tests
 * share one helper that builds a renderer description with a chosen AVTransport control URL.
 */
#include "AppTestCase.h"
#include "fixtures/LoopbackHttpServer.h"

#include "components/casting/CastNetwork.h"
#include "components/casting/RendererDescription.h"


namespace {
const char *const kAV = "urn:schemas-upnp-org:service:AVTransport:";
const char *const kRC = "urn:schemas-upnp-org:service:RenderingControl:";
// Relative control URLs resolve against this location, and its scheme and host are the only ones a
// kept control URL may use.
const QUrl kLocation("http://10.0.0.5:49494/description.xml");

// The multi-argument arg fills %1 to %5 in order, so the name, AVTransport control URL, UDN, extra
// root-level XML and device type land where those markers sit. The defaults give a MediaRenderer
// whose UDN matches the one the parse calls here expect, and RenderingControl gets the relative
// /upnp/control/rc.
QByteArray description(const QString &name, const QString &avControl, const QString &extra = {},
                       const QString &udn = "uuid:tv-1", const QString &type = "MediaRenderer")
{
    return QStringLiteral(R"(<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">%4
 <device>
  <deviceType>urn:schemas-upnp-org:device:%5:1</deviceType>
  <friendlyName>%1</friendlyName>
  <UDN>%3</UDN>
  <serviceList>
   <service><serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>
    <serviceId>urn:upnp-org:serviceId:AVTransport</serviceId><controlURL>%2</controlURL></service>
   <service><serviceType>urn:schemas-upnp-org:service:RenderingControl:1</serviceType>
    <serviceId>urn:upnp-org:serviceId:RenderingControl</serviceId><controlURL>/upnp/control/rc</controlURL></service>
  </serviceList>
 </device>
</root>)").arg(name, avControl, udn, extra, type).toUtf8();
}
} // namespace

class DescriptionTest : public AppTestCase {};

TEST_F(DescriptionTest, ADescriptionCanOnlyPointAtItsOwnHost)
{
    // usable says whether parse returns a description at all; avTransport says whether its
    // AVTransport service survived the scheme and host check.
    struct Case {
        const char *what;
        QByteArray xml;
        bool usable;
        bool avTransport;
    };
    // A control URL leaving the location's scheme or host drops only that service, not the whole
    // description. A URLBase naming another host is not used, so "avt" still resolves against
    // kLocation. Malformed XML, a DTD declaring entities, a non-renderer and input one byte over
    // maxBytes reject the whole document.
    const Case cases[] = {
        {"relative control URL", description("TV", "/upnp/control/avt"), true, true},
        {"absolute URL on its host", description("TV", "http://10.0.0.5:50000/avt"), true, true},
        {"control URL on another host", description("TV", "http://192.168.1.1/avt"), true, false},
        {"scheme-relative URL to another host", description("TV", "//evil.example/avt"), true, false},
        {"control URL of another scheme", description("TV", "file:///etc/passwd"), true, false},
        {"URL base on another host is ignored", description("TV", "avt", "<URLBase>http://192.168.1.1/</URLBase>"), true, true},
        {"not a renderer", description("TV", "/avt", {}, "uuid:other", "MediaServer"), false, false},
        {"not XML", "<root><device>", false, false},
        {"entity expansion", "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\">"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><root><device><friendlyName>&b;"
                             "</friendlyName></device></root>", false, false},
        {"too large", QByteArray(RendererDescription::maxBytes + 1, ' '), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        auto d = RendererDescription::parse(c.xml, kLocation, "uuid:tv-1", &why);
        // ASSERT ends the loop at the first case whose acceptance differs, printing the reason
        // parse gave.
        ASSERT_EQ(bool(d), c.usable) << why.toStdString();
        if (d) {
            EXPECT_EQ(d->hasService(kAV), c.avTransport);
            // Every usable case keeps RenderingControl, whose URL is relative to the device's own
            // host.
            EXPECT_TRUE(d->hasService(kRC));
        }
    }
}

TEST_F(DescriptionTest, NamesComeCleanAndTheDeviceIsFoundByItsUDN)
{
    QString longName(300, QChar('x'));
    // The CR and LF are dropped without a space in their place, and the 311-character result is
    // cut to maxNameLength.
    auto d = RendererDescription::parse(description(QString("Living Room\r\n") + longName, "/avt"), kLocation, "uuid:tv-1");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->friendlyName(), ("Living Room" + longName).left(RendererDescription::maxNameLength));

    // A renderer embedded under another root device is picked out by the UDN of the announcement.
    const QByteArray embedded = R"(<root><device><deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>
        <UDN>uuid:box</UDN><friendlyName>Box</friendlyName><deviceList><device>
        <deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType><UDN>uuid:inner</UDN>
        <friendlyName>Inner TV</friendlyName><serviceList><service>
        <serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType><controlURL>/avt</controlURL>
        </service></serviceList></device></deviceList></device></root>)";
    // The outer Basic device has no services; parse goes into its deviceList and returns the
    // device whose UDN matches, even without an XML declaration or namespace.
    d = RendererDescription::parse(embedded, kLocation, "uuid:inner");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->friendlyName(), "Inner TV");
    EXPECT_TRUE(d->hasService(kAV));
}

TEST_F(DescriptionTest, FetchesGiveUpOnHugeRedirectedAndSilentDevicesWithoutBlocking)
{
    LoopbackHttpServer server;
    // /huge announces ten million bytes but sends 300000; /chunked declares one chunk of 0x493e0,
    // which is 300000 bytes. Both are expected to end in an error, and /moved must end in one
    // without its Location being followed.
    server.replies["/huge"] = "HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\n" + QByteArray(300000, 'x');
    server.replies["/chunked"] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n493e0\r\n" + QByteArray(300000, 'x') + "\r\n0\r\n\r\n";
    server.replies["/moved"] = "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n\r\n";
    server.replies["/silent"] = QByteArray();
    server.replies["/ok"] = LoopbackHttpServer::xml(description("TV", "/avt"));
    std::map<QString, QString> outcome;
    std::vector<std::unique_ptr<DescriptionFetch>> fetches;
    // path is captured by value so each callback records under its own key.
    for (QString path : {"/huge", "/chunked", "/moved", "/silent", "/ok"})
        fetches.push_back(std::make_unique<DescriptionFetch>(
            Casting::network(), QUrl(server.url(path)),
            [&outcome, path](const QByteArray &body, const QString &error) {
                outcome[path] = error.isEmpty() ? QString::fromUtf8(body.left(5)) : "error";
            }));
    // The callback is not called from inside the constructor, so no outcome exists yet.
    EXPECT_TRUE(outcome.empty()) << "answers come later, on the main loop";
    // Every reply but /silent settles without moving the clock; /silent only fails once advance
    // passes its read deadline.
    ASSERT_TRUE(waitFor([&] { return outcome.size() == 4; }, 30)); // generous: a loaded machine is slow
    EXPECT_FALSE(outcome.count("/silent"));
    advance(10); // the whole-read deadline of a cast reply
    ASSERT_TRUE(waitFor([&] { return outcome.size() == 5; }, 1));
    EXPECT_EQ(outcome["/ok"], "<?xml");
    for (QString path : {"/huge", "/chunked", "/moved", "/silent"})
        EXPECT_EQ(outcome[path], "error") << path.toStdString();
    // The redirect target was never requested, so the 302 ended as an error rather than being
    // followed.
    EXPECT_EQ(server.hits.count("/elsewhere"), 0u);
}
