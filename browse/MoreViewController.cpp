/*
 * Lets the user recommend the app through a messaging app and send suggestions. For sharing, the
 * share sentence and store link are joined, percent-encoded and put into the messaging app's send
 * address, which is opened only if the system can open it. For suggestions, a card alert with one
 * text field is shown; its Send button writes the text, and the push token when one exists, under
 * a new key in "Queries". `ref` is set in `viewDidLoad`, so it must run before a suggestion is
 * sent.
 */
#include "browse/MoreViewController.h"

#include "HelperMethods/AppUtility.h"
#include "Sources/CardAlert/CardAlertController.h"
#include "components/hud/HUD.h"
#include "components/backend/BackendConfiguration.h"
#include "components/push/PushRegistration.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/app/UIApplication.h"
#include "platform/ui/storyboard/NSClassRegistry.h"

namespace {
// Used whenever the "storeURL" setting is empty.
const QString kDefaultStoreLink = QStringLiteral("https://apps.apple.com/app/mirvo/id1000000000");

// This installation's registration token, once the platform has handed over the device token.
std::optional<QString> registrationToken()
{
    auto &push = PushRegistration::shared();
    // Without a device token there is no registration token, and the suggestion goes without one.
    if (!push.deviceToken())
        return std::nullopt;
    return push.registrationToken();
}
} // namespace

void MoreViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    ref = Database::database()->reference();
}

QString MoreViewController::encodeQueryComponent(const QString &text)
{
    // Text is turned into UTF-8, then every byte outside the unreserved set and the listed
    // characters becomes %XX. For example, a space becomes %20 and a newline %0A. The result is
    // ASCII only.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("!$&'()*+,;=:@/?"));
}

QString MoreViewController::storeLink()
{
    const QString configured = BackendConfiguration::shared().value(QStringLiteral("storeURL"));
    return configured.isEmpty() ? kDefaultStoreLink : configured;
}

QString MoreViewController::shareText()
{
    // After encoding, the " \n " separator becomes %20%0A%20.
    return QStringLiteral("افضل تطبيق تشاهد عليه افلام عربية واجنبية") + QStringLiteral(" \n ") + storeLink();
}

QString MoreViewController::shareAddress()
{
    return QStringLiteral("whatsapp://send?text=") + encodeQueryComponent(shareText());
}

void MoreViewController::shareApp(const std::shared_ptr<UIResponder> &)
{
    const auto url = NSURL::URLWithString(shareAddress());
    // If the address cannot be parsed into a URL, nothing happens.
    if (!url)
        return;
    auto &app = UIApplication::sharedApplication();
    // Without the messaging app nothing happens and nothing is shown.
    if (app.canOpenURL(*url))
        app.openURL(*url);
}

void MoreViewController::sendQuery(const std::shared_ptr<UIResponder> &)
{
    auto alert = CardAlertController::make(QStringLiteral("أرسل اقتراح"), QString(), nullptr,
                                           CardAlertControllerStyle::fullWidth);
    alert->addTextField([](const std::shared_ptr<UITextField> &field) {
        field->setPlaceholder(QStringLiteral("اكتب طلبك هنا ..."));
    });
    auto cancel = CardAlertAction::make(QStringLiteral("إلغاء"), CardAlertActionStyle::cancel, nullptr);
    // The alert owns its buttons: the action refers to it weakly, and to the screen for `ref`.
    std::weak_ptr<CardAlertController> weakAlert = alert;
    auto self = sharedAs<MoreViewController>();
    // The suggestion is sent only if the alert still exists when Send is tapped.
    auto send = CardAlertAction::make(QStringLiteral("إرسال"), CardAlertActionStyle::default_, [self, weakAlert] {
        if (auto shown = weakAlert.lock())
            self->sendSuggestion(*shown);
    });
    alert->addAction(send);
    alert->addAction(cancel);
    presentViewController(alert, true);
}

void MoreViewController::sendSuggestion(CardAlertController &alert)
{
    // Each suggestion gets a new generated key, so sending twice never overwrites an earlier one.
    const DatabaseReference entry = ref.child(QStringLiteral("Queries")).childByAutoId();
    // An empty field, or an alert with no fields, still writes an empty string under "a".
    const QString text = alert.textFields.empty() ? QString() : alert.textFields.front()->text();
    entry.child(QStringLiteral("a")).setValue(text);
    // Before the platform has registered the device there is no token: the suggestion goes
    // without one rather than not at all.
    if (const auto token = registrationToken())
        entry.child(QStringLiteral("token")).setValue(*token);
    // Success is shown as soon as the writes are issued, without waiting for the database to
    // confirm them.
    ProgressHUD::showSuccess();
}

// Connects the two selector names to their member functions so controls can call them.
MIRVO_REGISTER_CLASS(MoreViewController, UIViewController)
{
    cls.action("shareApp:", &MoreViewController::shareApp);
    cls.action("sendQuery:", &MoreViewController::sendQuery);
}
