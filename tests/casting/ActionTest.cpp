// A connected renderer's answers are outside input: each action and each description read ends,
// once, within the cast limits, whatever the TV does (hangs, trickles for ever, sends nonsense).
#include "AppTestCase.h"
#include "fixtures/LoopbackHttpServer.h"

#include "components/casting/DLNADevice.h"

#include "platform/foundation/NSUserDefaults.h"

#include <QXmlStreamReader>

namespace {
// A minimal renderer description: one MediaRenderer with a single AVTransport service. Its control
// URL /avt is where every action is posted, and it is the path actionsSent filters on.
const QByteArray kDescription = LoopbackHttpServer::xml(
    "<root><device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"
    "<UDN>uuid:tv</UDN><friendlyName>TV</friendlyName><serviceList><service>"
    "<serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType><controlURL>/avt</controlURL>"
    "</service></serviceList></device></root>");

QByteArray soap(const QByteArray &inner)
{
    // Wraps a body fragment in an XML declaration and a SOAP envelope; answered and refused both
    // build on it.
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
           inner + "</s:Body></s:Envelope>";
}

QByteArray answered(const QByteArray &action, const QByteArray &out = {})
{
    // A successful reply: an element named after the action plus "Response", in the AVTransport
    // namespace, holding any out arguments. For example, answered("Play") gives an empty
    // PlayResponse.
    return LoopbackHttpServer::xml(soap("<u:" + action + "Response xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">" +
                                  out + "</u:" + action + "Response>"));
}

QByteArray refused(int code, const QByteArray &text)
{
    // A UPnP fault carrying the given code and text, sent as a raw HTTP 500 with Connection:
    // close. Content-Length is the envelope's size in bytes.
    const QByteArray body = soap("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                                 "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                                 QByteArray::number(code) + "</errorCode><errorDescription>" + text +
                                 "</errorDescription></UPnPError></detail></s:Fault>");
    return "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The action a request names in its SOAPAction header ("<service type>#<action>").
QByteArray actionOf(const QByteArray &request)
{
    const qsizetype at = request.indexOf("#");
    // Takes the text after the first "#" in the request, up to the next double quote. A header
    // ending "AVTransport:1#Stop" gives Stop. A request with no "#" gives an empty action.
    return at < 0 ? QByteArray() : request.mid(at + 1, request.indexOf('"', at) - at - 1);
}

// The text of each element of a request's SOAP body, by name.
QMap<QString, QString> argumentsOf(const QByteArray &request)
{
    // The body starts after the first blank line. Only elements with no namespace are kept, which
    // leaves out the prefixed envelope and action elements. A later element with the same name
    // overwrites an earlier one.
    QXmlStreamReader xml(request.mid(request.indexOf("\r\n\r\n") + 4));
    QMap<QString, QString> seen;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.namespaceUri().isEmpty())
            seen[xml.name().toString()] = xml.readElementText();
    return seen;
}

// Records connection outcomes in order. A failure without an error is recorded with nothing after
// the colon.
struct Events : CastConnectableDeviceDelegate {
    QStringList seen;
    void connectableDeviceReady(CastConnectableDevice &) override { seen << "ready"; }
    void connectableDeviceConnectionFailed(CastConnectableDevice &, const QString &, const std::optional<NSError> &e) override
    {
        seen << "failed: " + (e ? e->localizedDescription() : QString());
    }
};
} // namespace

class ActionTest : public AppTestCase {
protected:
    void TearDown() override
    {
        // The device is dropped first, so it lets go of the server's connections before the base
        // fixture is torn down. The reply limit set by the misbehaviour test is removed as well.
        device.reset();
        NSUserDefaults::standardUserDefaults().removeObjectForKey("Mirvo.castReplyLimitBytes");
        AppTestCase::TearDown();
    }
    // A device of the server's renderer; connected unless the description is the case under test.
    void makeDevice()
    {
        // connect() starts fetching /d.xml, so the server's reply for that path must be set before
        // makeDevice is called.
        device = std::make_shared<DLNADevice>("uuid:tv", QUrl(server.url("/d.xml")), "TV", nullptr);
        device->setDelegate(events);
        device->connect();
    }
    // Plays a film on the device; what it reports goes to outcome, in order.
    void play(const QString &url = "http://127.0.0.1:9/film.mp4")
    {
        CastMediaInfo media(NSURL::URLWithString(url), "video/mp4");
        // The title contains "&", "<" and ">" so the test can check that they are escaped in the
        // metadata sent.
        media.title = "Tom & <Jerry>";
        device->mediaPlayer()->playMedia(
            media, false, [this](const CastLaunchObject &) { outcome << "playing"; },
            [this](const std::optional<NSError> &e) { outcome << (e ? e->description() : "nil"); });
    }
    QList<QByteArray> actionsSent() const
    {
        QList<QByteArray> actions;
        // Only POSTs to the control URL count, kept in the order the server received them.
        for (const auto &r : server.requests)
            if (r.startsWith("POST /avt "))
                actions << actionOf(r);
        return actions;
    }

    LoopbackHttpServer server;
    std::shared_ptr<Events> events = std::make_shared<Events>();
    std::shared_ptr<DLNADevice> device;
    QStringList outcome;
};

TEST_F(ActionTest, ACastPostsStopTheURIAndPlayAndAnswersComeBackOnce)
{
    server.replies["/d.xml"] = kDescription;
    // The lambda captures this by reference, so reassigning it later changes what Play gets back.
    QByteArray playAnswer = answered("Play");
    // When answer is set, the server computes each reply from the path and the request.
    server.answer = [&](const QByteArray &path, const QByteArray &request) -> QByteArray {
        if (path == "/d.xml")
            return kDescription;
        const QByteArray action = actionOf(request);
        if (action == "Stop")
            return refused(701, "Transition not available"); // nothing was playing: fine
        if (action == "Play")
            return playAnswer;
        if (action == "GetTransportInfo")
            return answered(action, "<CurrentTransportState>PLAYING</CurrentTransportState>"
                                    "<CurrentTransportStatus>OK</CurrentTransportStatus>");
        return answered(action);
    };
    makeDevice();
    ASSERT_TRUE(waitFor([&] { return !events->seen.isEmpty(); }));
    ASSERT_EQ(events->seen, QStringList{"ready"});

    play("http://127.0.0.1:9/live.m3u8?a=1&b=2");
    ASSERT_TRUE(waitFor([&] { return !outcome.isEmpty(); }));
    EXPECT_EQ(outcome, QStringList{"playing"});
    ASSERT_EQ(actionsSent(), (QList<QByteArray>{"Stop", "SetAVTransportURI", "Play"}));
    // requests[0] is the description fetch and requests[1] is Stop, so requests[2] is
    // SetAVTransportURI, matching the action order asserted above.
    const QByteArray &setURI = server.requests[2];
    EXPECT_TRUE(setURI.contains("\r\nSOAPAction: \"urn:schemas-upnp-org:service:AVTransport:1#SetAVTransportURI\"\r\n"))
        << setURI.toStdString();
    const auto arguments = argumentsOf(setURI);
    EXPECT_EQ(arguments["InstanceID"], "0");
    EXPECT_EQ(arguments["CurrentURI"], "http://127.0.0.1:9/live.m3u8?a=1&b=2");
    // In the raw XML the URL's "&" is sent as &amp;, while the parsed argument reads back
    // unescaped.
    EXPECT_TRUE(setURI.contains("<CurrentURI>http://127.0.0.1:9/live.m3u8?a=1&amp;b=2</CurrentURI>"));
    // The metadata is itself escaped text inside CurrentURIMetaData, so after one parse the title
    // still shows one level of escaping.
    EXPECT_TRUE(arguments["CurrentURIMetaData"].contains("<dc:title>Tom &amp; &lt;Jerry&gt;</dc:title>"))
        << arguments["CurrentURIMetaData"].toStdString();

    QString state;
    device->transportState([&](const QString &s, const std::optional<NSError> &) { state = s; });
    ASSERT_TRUE(waitFor([&] { return !state.isEmpty(); }));
    EXPECT_EQ(state, "PLAYING");

    // A refused Play is the renderer's own error, reported once.
    outcome.clear();
    // From here on Play is refused with 716, and exactly that fault must reach the error callback.
    playAnswer = refused(716, "Resource not found");
    play();
    ASSERT_TRUE(waitFor([&] { return !outcome.isEmpty(); }));
    // Every conversation with the renderer is over and every deadline past: nothing more to report.
    ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; }));
    advance(30);
    EXPECT_EQ(outcome, QStringList{"Error Domain=gupnp-control-error-quark Code=716 \"Resource not found\""});
}

TEST_F(ActionTest, AHangingTricklingOrGarbledRendererEndsTheCastOnce)
{
    // Caps replies at 4096 bytes, so the trickling cases end on size rather than on time.
    NSUserDefaults::standardUserDefaults().setObject(QString("4096"), "Mirvo.castReplyLimitBytes");
    enum class Reply { hangs, trickles, notXML, notSOAP, documentType };
    struct Case {
        const char *what;
        bool description; // the description misbehaves (else the first action does)
        Reply reply;
        QString reported;
    };
    const Case cases[] = {
        {"description hangs", true, Reply::hangs, "failed: description fetch failed: no complete reply within 10 s"},
        {"description trickles", true, Reply::trickles, "failed: description fetch failed: reply larger than 4096 bytes"},
        {"description is not XML", true, Reply::notXML, "failed: description is not well-formed XML"},
        {"action hangs", false, Reply::hangs,
         "Error Domain=CastErrorDomain Code=5 \"No answer from the device to Stop: no complete reply within 10 s\""},
        {"action trickles", false, Reply::trickles,
         "Error Domain=CastErrorDomain Code=5 \"No answer from the device to Stop: reply larger than 4096 bytes\""},
        {"action answer is not XML", false, Reply::notXML,
         "Error Domain=CastErrorDomain Code=6 \"The device's answer to Stop was not understood: reply is not well-formed XML\""},
        {"action answer is no SOAP reply", false, Reply::notSOAP,
         "Error Domain=CastErrorDomain Code=6 \"The device's answer to Stop was not understood: no StopResponse in the reply\""},
        {"action answer has a document type", false, Reply::documentType,
         "Error Domain=CastErrorDomain Code=6 \"The device's answer to Stop was not understood: reply carries a document type\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // All server and report state is reset, so each case starts with a fresh device and counts
        // only its own requests.
        server.requests.clear();
        server.hits.clear();
        server.replies.clear();
        events->seen.clear();
        outcome.clear();
        const QByteArray path = c.description ? "/d.xml" : "/avt";
        server.replies["/d.xml"] = kDescription;
        switch (c.reply) {
        // An empty reply means the server never answers that path; this is the hanging case.
        case Reply::hangs: server.replies[path] = QByteArray(); break;
        case Reply::trickles: server.replies[path] = LoopbackHttpServer::endlessChunks(); break;
        case Reply::notXML: server.replies[path] = LoopbackHttpServer::xml("<root><device>"); break;
        case Reply::notSOAP: server.replies[path] = LoopbackHttpServer::xml("<html><body>Hello</body></html>"); break;
        case Reply::documentType:
            // A DOCTYPE with an internal entity heads the document. The XML declaration is removed
            // so that the DOCTYPE comes first.
            server.replies[path] = LoopbackHttpServer::xml("<!DOCTYPE s:Envelope [<!ENTITY a \"aaaa\">]>" +
                                                     soap("<u:StopResponse/>").replace("<?xml version=\"1.0\"?>", ""));
            break;
        }
        makeDevice();
        // In the action cases the description has to load first. play() then sends Stop, the first
        // action, and Stop gets the bad reply.
        if (!c.description) {
            ASSERT_TRUE(waitFor([&] { return !events->seen.isEmpty(); }));
            ASSERT_EQ(events->seen, QStringList{"ready"});
            play();
        }
        // Description failures reach the device delegate, while action failures reach the play
        // callback.
        QStringList &reported = c.description ? events->seen : outcome;
        if (c.reply == Reply::hangs) {
            // Only the deadline ends it, on the virtual clock.
            ASSERT_TRUE(waitFor([&] { return server.hits[path] == 1; }));
            // At 9.9 of the 10 s limit nothing has been reported yet; 0.2 more crosses the limit.
            advance(9.9);
            EXPECT_TRUE(reported.isEmpty());
            advance(0.2);
        }
        ASSERT_TRUE(waitFor([&] { return !reported.isEmpty(); }));
        // Advancing well past every deadline would reveal a second report if one were sent.
        advance(30);
        ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; })); // the cast has let go
        EXPECT_EQ(reported.join(" / ").toStdString(), c.reported.toStdString());
        // Stop is the first action, so a bad answer to it must end the cast before
        // SetAVTransportURI is posted.
        EXPECT_FALSE(actionsSent().contains("SetAVTransportURI")) << "the cast ends at the first bad answer";
        device.reset();
    }
}
