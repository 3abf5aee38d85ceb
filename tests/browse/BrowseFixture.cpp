/*
 * Implements the browse tests' fixture. Each test starts on an embedded store under its home
 * folder and can switch to a fake hosted service. Tests seed nodes and read them back by waiting
 * on single value events, and open the app's tab bar at a chosen tab. Teardown releases the
 * screens before the database and the fake server, then resets the app's globals. movieRecord
 * builds a complete title record that a test can override field by field.
 */
#include "BrowseFixture.h"

#include "HelperMethods/AppGlobals.h"
#include "app/AppDelegate.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UITabBarController.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/storyboard/UIStoryboard.h"

#include <QJsonArray>

namespace {
// Supplies the same token the fake server is told to require in useBackend, so hosted requests are
// accepted.
class FixedTokenSource final : public DatabaseTokenSource {
public:
    void fetchIDToken(std::function<void(const QString &)> completion) override
    {
        // The token is handed back through the main run loop, so the completion never runs inside
        // the fetchIDToken call itself.
        NSRunLoop::dispatchMain([completion] { completion(QStringLiteral("id-token")); });
    }
};
} // namespace

QJsonObject movieRecord(const QString &title, const QJsonObject &extra)
{
    QJsonObject record{{"title", title}, {"poster", ""},  {"desc", "about " + title},
                       {"rate", "7.0"},  {"trail", "abc"}, {"type", "أجنبي"},
                       {"year", "2020"}, {"lang", "en"},   {"lnks", QJsonArray{"https://pages.invalid/1"}}};
    // insert replaces an existing key, so extra overrides base fields, for example a record whose
    // lnks is replaced by an empty array.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

const char *backendName(Backend backend)
{
    return backend == Backend::hosted ? "hosted" : "embedded";
}

void BrowseTest::SetUp()
{
    KeyWindowTestCase::SetUp();
    registerAppClasses();
    resetAppGlobalsForTesting();
    useBackend(Backend::embedded);
}

void BrowseTest::TearDown()
{
    // Screens go first and queued work is settled while the database still exists; the database is
    // then reset before the fake server it may be talking to is destroyed.
    tabs.reset();
    window.reset();
    settle();
    Database::resetForTesting();
    fake.reset();
    resetAppGlobalsForTesting();
    KeyWindowTestCase::TearDown();
}

void BrowseTest::useBackend(Backend backend)
{
    // Both are cleared before configuring, so switching backends in the middle of a test drops the
    // previous store and server.
    Database::resetForTesting();
    fake.reset();
    DatabaseSettings settings;
    // Without the sample catalogue a test sees only what it seeds itself.
    settings.importSampleCatalogue = false;
    if (backend == Backend::hosted) {
        fake = std::make_unique<FakeHostedDatabase>(home() + "/fake");
        fake->setRequiredToken("id-token");
        // A failed start ends useBackend at this point, leaving the database unconfigured after
        // the reset above.
        ASSERT_TRUE(fake->start());
        settings.backend = DatabaseSettings::Backend::hosted;
        settings.hostedURL = fake->url();
        Database::configure(settings, std::make_shared<FixedTokenSource>());
    } else {
        settings.storePath = home() + "/db";
        Database::configure(settings);
    }
}

void BrowseTest::seed(const QString &node, const QJsonValue &value)
{
    Database::database()->reference().child(node).setValue(value);
    // The service stores no empty lists, so the node as read may differ: it only has to be there.
    ASSERT_TRUE(waitFor([&] { return !readNode(node).isNull(); }, 10));
}

QJsonValue BrowseTest::readNode(const QString &path)
{
    bool answered = false;
    QJsonValue value;
    Database::database()->reference().child(path).observeSingleEventOfType(
        DataEventType::value, [&](const DataSnapshot &snapshot) {
            value = snapshot.value();
            answered = true;
        });
    // Waits with the default timeout; if no answer comes, the default-constructed QJsonValue,
    // which is null, is returned.
    waitFor([&] { return answered; });
    return value;
}

void BrowseTest::openTab(int index)
{
    tabs = showAppTabs(index);
    ASSERT_TRUE(tabs);
}

// A single read of a throwaway node, followed by settling, so checks made afterwards come after a
// completed round trip to the database.
void BrowseTest::flushDatabase()
{
    bool answered = false;
    Database::database()->reference().child("Flush").observeSingleEventOfType(
        DataEventType::value, [&](const DataSnapshot &) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    settle();
}

std::shared_ptr<UINavigationController> BrowseTest::navigation() const
{
    // Null when the selected tab is not a navigation controller; topOfTab then falls back to the
    // tab's own screen.
    return std::dynamic_pointer_cast<UINavigationController>(tabs->selectedViewController());
}

std::shared_ptr<UIViewController> BrowseTest::topOfTab() const
{
    if (auto nav = navigation())
        return nav->topViewController();
    return tabs->selectedViewController();
}
