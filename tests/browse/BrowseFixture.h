#pragma once

#include "KeyWindowTestCase.h"

#include "components/database/Database.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>

class FakeHostedDatabase;
class UINavigationController;
class UITabBarController;
class UIViewController;

// A "Home" record; posters are empty so no test touches the network.
QJsonObject movieRecord(const QString &title, const QJsonObject &extra = {});

enum class Backend { embedded, hosted };
const char *backendName(Backend backend);

// The app's storyboard in a window over a database the test fills: the embedded store (no sample
// catalogue) or the hosted protocol through the loopback fake.
class BrowseTest : public KeyWindowTestCase {
protected:
    void SetUp() override;
    void TearDown() override;

    void useBackend(Backend backend);
    // Writes the node through the client and waits until it is stored.
    void seed(const QString &node, const QJsonValue &value);
    // The node as stored, read through the client (waits for the answer).
    QJsonValue readNode(const QString &path);

    // Shows the tab bar and selects the tab.
    void openTab(int index);
    // Lets every read asked so far answer.
    void flushDatabase();
    // The controller on top of the tab's navigation stack (or the tab itself).
    std::shared_ptr<UIViewController> topOfTab() const;
    std::shared_ptr<UINavigationController> navigation() const;

    std::shared_ptr<UITabBarController> tabs;
    std::unique_ptr<FakeHostedDatabase> fake;
};
