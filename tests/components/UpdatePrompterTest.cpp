/*
 * Tests the UpdatePrompter singleton. Each test describes the latest version as JSON, either in a
 * file or served over HTTP, and points the "Mirvo.latestVersionURL" default at it. It then runs
 * checkVersion(immediately) and inspects the alerts shown. SetUp resets the singleton, sets the
 * current version to 1.4.0 and installs a presenter that records each Alert and keeps its answer
 * callback, so tests pick a button by index through choice. The last test resets the singleton
 * again to use the real platform presenter.
 */
#include "AppTestCase.h"

#include "components/update/UpdatePrompter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/core/UIWindow.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>

class UpdatePrompterTest : public AppTestCase {
protected:
    void SetUp() override
    {
        AppTestCase::SetUp();
        UpdatePrompter::resetForTesting();
        prompter().currentVersion = "1.4.0";
        // Only the latest callback is kept, so choice always answers the most recent alert.
        prompter().setPresenterForTesting([this](const UpdatePrompter::Alert &alert, auto choose) {
            alerts.push_back(alert);
            choice = choose;
        });
    }
    void TearDown() override
    {
        UpdatePrompter::resetForTesting();
        AppTestCase::TearDown();
    }
    UpdatePrompter &prompter() { return UpdatePrompter::sharedInstance(); }
    // The URL is stored as a file URL string, so the prompter reads the JSON from disk and needs
    // no server.
    void source(const QByteArray &json)
    {
        const QString path = home() + "/latest.json";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
        f.close();
        NSUserDefaults::standardUserDefaults().setObject(QUrl::fromLocalFile(path).toString(),
                                                         "Mirvo.latestVersionURL");
    }
    // advance(0) runs the queued check, so alerts is already updated when this returns.
    void check()
    {
        prompter().checkVersion(UpdatePrompter::immediately);
        advance(0);
    }
    std::vector<UpdatePrompter::Alert> alerts;
    std::function<void(int)> choice;
};

TEST_F(UpdatePrompterTest, AlertsOnlyForANewerVersionOutLongEnough)
{
    // Both dates are built in UTC, a release three days old and one from now, to separate a
    // release that is old enough from a brand-new one.
    const QString old = QDateTime::currentDateTimeUtc().addDays(-3).toString(Qt::ISODate);
    const QString today = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    struct Case { QString json; bool alerts; };
    // The first case alerts although "1.10.0" sorts before "1.4.0" as text, which shows versions
    // are compared part by part. Equal or older versions, a release dated today, an unreadable
    // version, broken JSON and an empty object all give no alert.
    const std::vector<Case> cases = {
        {R"({"version": "1.10.0", "releaseDate": ")" + old + "\"}", true},
        {R"({"version": "1.4.0", "releaseDate": ")" + old + "\"}", false},
        {R"({"version": "1.3.9"})", false},
        {R"({"version": "2.0", "releaseDate": ")" + today + "\"}", false},
        {R"({"version": "not a version"})", false},
        {R"([1, 2)", false},
        {R"({})", false},
    };
    for (const auto &c : cases) {
        // Alerts are cleared per case, so each expected count is for that case alone.
        alerts.clear();
        source(c.json.toUtf8());
        check();
        EXPECT_EQ(alerts.size(), c.alerts ? 1u : 0u) << c.json.toStdString();
    }
}

TEST_F(UpdatePrompterTest, AlertTextsAndButtonsFollowTheSettings)
{
    source(R"({"version": "9.0.0", "releaseDate": "2020-01-01T00:00:00Z"})");
    // The skip type gives three buttons in the order update, next time, skip, which fixes the
    // indices that choice uses below.
    prompter().alertType = UpdatePrompter::skip;
    prompter().alertTitle = "Update";
    prompter().alertMessage = "New update available";
    prompter().updateButtonTitle = "Update Now";
    prompter().nextTimeButtonTitle = "OK";
    prompter().skipButtonTitle = "Skip";
    check();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Update");
    EXPECT_EQ(alerts[0].message, "New update available");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"Update Now", "OK", "Skip"}));

    // Index 1 is "next time", which stores nothing, so the same version prompts again.
    choice(1); // next time: asked again
    check();
    EXPECT_EQ(alerts.size(), 2u);
    // Index 2 is "skip", which suppresses 9.0.0 only; 9.0.1 prompts again.
    choice(2); // skip this version: never again for 9.0.0
    check();
    EXPECT_EQ(alerts.size(), 2u);
    source(R"({"version": "9.0.1", "releaseDate": "2020-01-01T00:00:00Z"})");
    check();
    EXPECT_EQ(alerts.size(), 3u) << "a later version is offered again";

    // The none type shows nothing even for the newer 9.0.1.
    prompter().alertType = UpdatePrompter::none;
    check();
    EXPECT_EQ(alerts.size(), 3u);

    // An answer still on its way when the shared prompter is replaced goes nowhere.
    prompter().alertType = UpdatePrompter::option;
    prompter().checkVersion(UpdatePrompter::immediately);
    // The check is still queued when the singleton is reset, and the new presenter must not see it
    // once advance(0) runs it.
    UpdatePrompter::resetForTesting();
    prompter().setPresenterForTesting([this](const UpdatePrompter::Alert &alert, auto) { alerts.push_back(alert); });
    advance(0);
    EXPECT_EQ(alerts.size(), 3u);
}

TEST_F(UpdatePrompterTest, ReadsTheLatestVersionOverHttp)
{
    QHttpServer server;
    server.route("/latest.json", [](const QHttpServerRequest &) {
        return QHttpServerResponse(QJsonObject{{"version", "3.0.0"}, {"releaseDate", "2020-01-01T00:00:00Z"}});
    });
    // Port 0 lets the system pick a free port, which listen returns.
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    NSUserDefaults::standardUserDefaults().setObject(QString("http://127.0.0.1:%1/latest.json").arg(port),
                                                     "Mirvo.latestVersionURL");
    prompter().checkVersion(UpdatePrompter::immediately);
    // The HTTP reply arrives asynchronously, so the test waits for an alert instead of using
    // check().
    ASSERT_TRUE(waitFor([&] { return !alerts.empty(); }));
    EXPECT_EQ(prompter().lastSeenVersion(), QString("3.0.0"));
}

TEST_F(UpdatePrompterTest, ShowsThePlatformAlertOverTheTopController)
{
    // Resetting drops SetUp's recording presenter, so the alert goes through UIAlertController on
    // the key window.
    UpdatePrompter::resetForTesting(); // the real presenter
    prompter().currentVersion = "1.0.0";
    source(R"({"version": "1.1", "releaseDate": "2020-01-01T00:00:00Z"})");
    auto window = UIWindow::make();
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    check();
    advance(1);
    auto alert = std::dynamic_pointer_cast<UIAlertController>(root->presentedViewController());
    ASSERT_TRUE(alert);
    // Without setting alertType, the reset prompter's alert has two actions, and the first is the
    // update button.
    EXPECT_EQ(alert->actions().size(), 2u);
    EXPECT_EQ(alert->actions()[0]->title(), prompter().updateButtonTitle);
    // The test made its own window key, so the application state is reset before the next test.
    UIApplication::resetForTesting();
}
