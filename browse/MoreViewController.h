#pragma once

#include "HelperMethods/PortraitOnly.h"
#include "components/database/Database.h"
#include "platform/ui/controllers/UIViewController.h"

#include <QString>

#include <memory>

class CardAlertController;

// The More screen: recommends the app through the messaging app and sends suggestions, which
// land in the database under "Queries" with this installation's push registration token.
class MoreViewController : public PortraitOnly<UIViewController> {
public:
    DatabaseReference ref;

    void viewDidLoad() override;

    void shareApp(const std::shared_ptr<UIResponder> &sender);
    void sendQuery(const std::shared_ptr<UIResponder> &sender);
    // The form's Send button: the text of the alert's first field and the token under one new key.
    void sendSuggestion(CardAlertController &alert);

    // The address handed to the messaging app: its send address with the share text,
    // percent-encoded as a URL query component.
    static QString shareAddress();
    // The share sentence, " \n " and the link to the app's page in the store.
    static QString shareText();
    // Percent-encodes all but the platform's URL-query-allowed characters: the unreserved ones,
    // the sub-delimiters, ":", "@", "/" and "?".
    static QString encodeQueryComponent(const QString &text);
    // The store link: the "storeURL" setting, or the app's page when none is set.
    static QString storeLink();
};
