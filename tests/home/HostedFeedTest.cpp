// The home feed over the hosted protocol: what goes on the wire, and a service that never answers.
#include "HomeFeedFixture.h"

#include "browse/HomeViewController.h"
#include "components/hud/HUD.h"
#include "components/database/EmbeddedStore.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

class TokenSource final : public DatabaseTokenSource {
public:
    void fetchIDToken(std::function<void(const QString &)> completion) override
    {
        NSRunLoop::dispatchMain([completion] { completion(QStringLiteral("tok-7")); });
    }
};

void configureHosted(const QString &url)
{
    DatabaseSettings settings;
    settings.backend = DatabaseSettings::Backend::hosted;
    settings.hostedURL = url + "/";
    Database::configure(settings, std::make_shared<TokenSource>());
}

// Accepts connections and reads requests, but never answers.
class SilentServer {
public:
    SilentServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { received += socket->readAll(); });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    QTcpServer server;
    QByteArray received;
};

} // namespace

TEST_F(HomeFeedTest, HostedReadsOnTheWire)
{
    FakeHostedDatabase fake(home() + "/hosted");
    QString error;
    const QJsonObject records = homeRecords(45);
    for (auto it = records.begin(); it != records.end(); ++it)
        ASSERT_TRUE(fake.store().write({"Home", it.key()}, it.value(), &error)) << error.toStdString();
    ASSERT_TRUE(fake.store().write(
        {"Banner"}, QJsonObject{{"apk", true}, {"movies", QJsonObject{{"a", movieRecord("Featured A")}}}}, &error));
    fake.setRequiredToken("tok-7");
    ASSERT_TRUE(fake.start());
    configureHosted(fake.url());

    open(false);
    EXPECT_EQ(MessageHUD::text(), "Loading....") << "up while the first page is on its way";
    ASSERT_TRUE(waitFor([&] { return homeScreen->movieArray.size() == 21; }));
    settle();
    EXPECT_FALSE(MessageHUD::isVisible());
    ASSERT_EQ(fake.requests().size(), 2);
    EXPECT_EQ(fake.requests()[0], "GET /Home.json?orderBy=%22%24key%22&limitToLast=20&auth=tok-7");
    EXPECT_EQ(fake.requests()[1], "GET /Banner.json?auth=tok-7");
    EXPECT_EQ(visibleTitles().mid(0, 3), (QStringList{"Featured A", "Film 44", "Film 43"}))
        << "the service's unordered reply is shown in key order, newest first";

    wheelToEnd();
    ASSERT_TRUE(waitFor([&] { return homeScreen->movieArray.size() == 40; }));
    ASSERT_EQ(fake.requests().size(), 3);
    EXPECT_EQ(fake.requests()[2],
              "GET /Home.json?orderBy=%22%24key%22&endAt=%22k0025%22&limitToLast=20&auth=tok-7");
    EXPECT_EQ(homeScreen->movieArray[21]->title, "Film 6") << "a further page runs oldest first";
    EXPECT_EQ(homeScreen->movieArray[39]->title, "Film 24");
}

TEST_F(HomeFeedTest, ReadsThatNeverAnswerLeaveAnEmptyFeedAndAWorkingApp)
{
    SilentServer silent;
    configureHosted(silent.url());
    open(false);
    ASSERT_TRUE(waitFor([&] {
        return silent.received.contains("GET /Home.json") && silent.received.contains("GET /Banner.json");
    }));
    advance(120);
    EXPECT_TRUE(homeScreen->movieArray.empty());
    EXPECT_EQ(grid->visibleCells().size(), 0u);
    EXPECT_EQ(silent.received.count("GET /"), 2) << "no retries of its own";
    EXPECT_EQ(MessageHUD::text(), "Loading....") << "the HUD stays up";

    tabs->setSelectedIndex(5);
    advance(0.5);
    EXPECT_TRUE(tabs->selectedViewController()->isVisible()) << "the other tabs still work";
}
