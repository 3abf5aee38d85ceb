/*
 * Drives the More tab through the shared browse fixture. MoreTest opens tab 5, finds the screen's
 * buttons by their normal-state title, and can open the suggestion card and type and send through
 * it. MoreBackendTest reruns the send test once on the embedded backend and once on the hosted
 * backend. The share test checks the address built from the store link and the query-component
 * encoder. The form tests read what each send leaves under the Queries node, and on the hosted
 * backend they also read the PUT requests the fake server recorded.
 */
#include "BrowseFixture.h"
#include <QJsonDocument>
#include "FakeDesktop.h"

#include "Sources/CardAlert/CardAlertController.h"
#include "browse/MoreViewController.h"
#include "components/push/PushRegistration.h"
#include "fixtures/FakeHostedDatabase.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controls/UIButton.h"
#include "platform/ui/controls/UIStackView.h"
#include "platform/ui/core/UIWindow.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Every helper acts through window taps and the virtual clock, and each one reads screen, so
// openMore has to run before any of them.
class MoreTest : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        // The resets come after the base SetUp, so each test starts with no opened URLs and no
        // device token; the token-less test depends on this.
        UIApplication::resetForTesting();
        PushRegistration::resetForTesting();
    }
    void TearDown() override
    {
        BrowseTest::TearDown();
        // The singletons are cleared again after the base teardown, so URLs or a token set during
        // this test are not seen by the next one.
        UIApplication::resetForTesting();
        PushRegistration::resetForTesting();
    }
    void openMore()
    {
        // The More screen is expected on top of tab 5. If another controller is there, the cast
        // gives null and a fatal failure is recorded.
        openTab(5);
        screen = std::dynamic_pointer_cast<MoreViewController>(topOfTab());
        ASSERT_TRUE(screen);
    }
    // The screen's button with this title.
    std::shared_ptr<UIButton> button(const QString &title) const
    {
        // Only the direct subviews of the root view are scanned, so a button nested deeper is not
        // found and nullptr is returned.
        for (const auto &view : screen->view()->subviews())
            if (auto b = std::dynamic_pointer_cast<UIButton>(view); b && b->titleForState(UIControlStateNormal) == title)
                return b;
        return nullptr;
    }
    std::shared_ptr<CardAlertController> openForm()
    {
        // One step of virtual time lets the card be presented. If what is presented is not a
        // CardAlertController, the result is null and a non-fatal failure is recorded.
        window->tapView(button("أرسل اقتراح"));
        advance(1);
        auto alert = std::dynamic_pointer_cast<CardAlertController>(screen->presentedViewController());
        EXPECT_TRUE(alert);
        return alert;
    }
    // The alert's stack, top to bottom: the field's placeholder, then the buttons' titles.
    QStringList stackRows(const std::shared_ptr<CardAlertController> &alert) const
    {
        QStringList rows;
        // The stack is held weakly, so lock() gives the live stack. Arranged views that are
        // neither text fields nor buttons are left out of the rows.
        for (const auto &view : alert->alertActionStackView.lock()->arrangedSubviews()) {
            if (auto field = std::dynamic_pointer_cast<UITextField>(view))
                rows << "field: " + field->placeholder();
            else if (auto action = std::dynamic_pointer_cast<UIButton>(view))
                rows << action->titleForState(UIControlStateNormal);
        }
        return rows;
    }
    void send(const std::shared_ptr<CardAlertController> &alert, const QString &text)
    {
        // The first text field is focused before typing so that sendText lands in it. Then each
        // action carrying the send title is tapped.
        window->tapView(alert->textFields.front());
        window->sendText(text);
        for (const auto &view : alert->alertActionStackView.lock()->arrangedSubviews())
            if (auto b = std::dynamic_pointer_cast<CardAlertAction>(view); b && b->titleForState(UIControlStateNormal) == "إرسال")
                window->tapView(b);
        advance(3); // the card falls away
    }

    // Null until openMore sets it.
    std::shared_ptr<MoreViewController> screen;
};

// Each TEST_P body runs once for every Backend value listed at instantiation.
class MoreBackendTest : public MoreTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override
    {
        MoreTest::SetUp();
        // The backend is chosen only after the base SetUp, so the singleton resets have already
        // run.
        useBackend(GetParam());
    }
};
} // namespace

TEST(ShareAddressTest, TheShareTextIsEncodedAsAQueryComponent)
{
    const QString address = MoreViewController::shareAddress();
    const QString link = MoreViewController::storeLink();
    // Each Arabic letter is its UTF-8 bytes; the spaces and the line feed are %20 and %0A; the
    // link's ":", "/" and "." are allowed in a query and stay.
    const QString expected = "whatsapp://send?text="
                             "%D8%A7%D9%81%D8%B6%D9%84%20"                          // افضل
                             "%D8%AA%D8%B7%D8%A8%D9%8A%D9%82%20"                    // تطبيق
                             "%D8%AA%D8%B4%D8%A7%D9%87%D8%AF%20"                    // تشاهد
                             "%D8%B9%D9%84%D9%8A%D9%87%20"                          // عليه
                             "%D8%A7%D9%81%D9%84%D8%A7%D9%85%20"                    // افلام
                             "%D8%B9%D8%B1%D8%A8%D9%8A%D8%A9%20"                    // عربية
                             "%D9%88%D8%A7%D8%AC%D9%86%D8%A8%D9%8A%D8%A9"           // واجنبية
                             "%20%0A%20" + link;
    // The whole address must match exactly: the scheme prefix, the encoded text, the encoded
    // separator, then the store link unchanged.
    EXPECT_EQ(address, expected);
    EXPECT_TRUE(link.startsWith("https://"));
    // The finished address must also parse as a URL.
    EXPECT_TRUE(NSURL::URLWithString(address).has_value());

    // These cases call encodeQueryComponent directly. "+", "=", "&", "?", "/", ":" and "@" pass
    // through unchanged. "%" becomes %25, a space %20 and "#" %23, so "100% #1" gives
    // 100%25%20%231. "é" becomes its two UTF-8 bytes.
    struct Case {
        QString text, encoded;
    } cases[] = {
        {" \n ", "%20%0A%20"},
        {"a+b=c&d", "a+b=c&d"},          // the query set keeps sub-delimiters
        {"x?y/z:@", "x?y/z:@"},
        {"100% #1", "100%25%20%231"},
        {"é", "%C3%A9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoreViewController::encodeQueryComponent(c.text), c.encoded) << c.text.toStdString();
}

TEST_F(MoreTest, ShareOpensTheMessagingAppOnlyWhenItIsInstalled)
{
    FakeDesktop desktop;
    openMore();
    // Only an https handler exists at first, so the share tap has nothing to open.
    const QString other = desktop.registerHandler("browser", {"https"});
    window->tapView(button("شارك التطبيق"));
    advance(1);
    EXPECT_TRUE(UIApplication::sharedApplication().openedURLs().empty());
    EXPECT_FALSE(screen->presentedViewController()) << "nothing is shown";
    // The file registered for the https handler is never created, so the tap did not hand the
    // address to that handler instead.
    EXPECT_FALSE(QFile::exists(other));

    const QString record = desktop.registerHandler("chat", {"whatsapp"});
    window->tapView(button("شارك التطبيق"));
    advance(1);
    // Once a handler for the share scheme exists, the same tap passes it exactly one address, the
    // share address.
    EXPECT_EQ(desktop.recorded(record), QStringList{MoreViewController::shareAddress()});
}

TEST_P(MoreBackendTest, EachSendWritesTheTextAndTokenUnderANewKey)
{
    // A fixed 32-byte token is set so the registration token is known before the screen opens;
    // each stored entry is expected to carry it.
    PushRegistration::shared().setDeviceToken(QByteArray(32, '\x07'), PushTokenType::production);
    const QString token = *PushRegistration::shared().registrationToken();
    openMore();
    auto alert = openForm();
    ASSERT_TRUE(alert);
    // The card lists the text field first, then the send action, then the cancel action.
    EXPECT_EQ(stackRows(alert), (QStringList{"field: اكتب طلبك هنا ...", "إرسال", "إلغاء"}));
    EXPECT_TRUE(screen->isVisible()) << "the form is over the screen, which stays";
    // The trailing spaces are kept, because the stored text is compared verbatim.
    send(alert, "مسلسل جديد  ");
    EXPECT_FALSE(screen->presentedViewController());
    send(openForm(), ""); // an empty field is sent as it is

    QJsonObject queries;
    // The writes arrive asynchronously, so this waits until two entries exist and each has both
    // its fields; on timeout the node is printed.
    ASSERT_TRUE(waitFor([&] {
        queries = readNode("Queries").toObject();
        return queries.size() == 2 && queries.begin()->toObject().size() == 2
               && (queries.begin() + 1)->toObject().size() == 2;
    }, 10)) << QJsonDocument(queries).toJson().toStdString();
    const QStringList keys = queries.keys(); // generated keys grow with time: first sent first
    EXPECT_EQ(queries[keys[0]].toObject(), (QJsonObject{{"a", "مسلسل جديد  "}, {"token", token}}));
    EXPECT_EQ(queries[keys[1]].toObject(), (QJsonObject{{"a", ""}, {"token", token}}));
    if (GetParam() == Backend::hosted) {
        // Two set-value requests per suggestion, both under its one key (they may arrive in
        // either order: the client does not wait for one before sending the next).
        QStringList puts;
        for (const QString &request : fake->requests().filter(QRegularExpression("^PUT /Queries/")))
            puts << request.section('?', 0, 0);
        // Both lists are sorted because the four writes may arrive in any order.
        puts.sort();
        QStringList expected{"PUT /Queries/" + keys[0] + "/a.json", "PUT /Queries/" + keys[0] + "/token.json",
                             "PUT /Queries/" + keys[1] + "/a.json", "PUT /Queries/" + keys[1] + "/token.json"};
        expected.sort();
        EXPECT_EQ(puts, expected);
    }
}

// Each test's name ends with the backend's name.
INSTANTIATE_TEST_SUITE_P(Backends, MoreBackendTest, ::testing::Values(Backend::embedded, Backend::hosted),
                         [](const auto &info) { return std::string(backendName(info.param)); });

// SetUp cleared the token, so the entry holds only field a. Cancelling the first card writes
// nothing.
TEST_F(MoreTest, WithoutATokenTheTextGoesAloneAndCancelSendsNothing)
{
    openMore();
    auto alert = openForm();
    ASSERT_TRUE(alert);
    for (const auto &view : alert->alertActionStackView.lock()->arrangedSubviews())
        if (auto b = std::dynamic_pointer_cast<CardAlertAction>(view); b && b->titleForState(UIControlStateNormal) == "إلغاء")
            window->tapView(b);
    advance(3);
    EXPECT_FALSE(screen->presentedViewController());
    send(openForm(), "hello");
    QJsonObject queries;
    ASSERT_TRUE(waitFor([&] {
        queries = readNode("Queries").toObject();
        // Waiting for exactly one entry also shows that the cancelled card wrote none; a second
        // entry would make the wait time out.
        return queries.size() == 1;
    }, 10));
    EXPECT_EQ(queries.begin()->toObject(), (QJsonObject{{"a", "hello"}}));
}
