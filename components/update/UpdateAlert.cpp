/*
 * Presents an update alert over the top-most controller, reporting the index of the tapped button,
 * and opens a store page URL in another application.
 */
#include "components/update/UpdateAlert.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/controllers/UIAlertController.h"

#include <QUrl>

void showUpdateAlert(const UpdatePrompter::Alert &alert, std::function<void(int)> chosen)
{
    auto top = UIApplication::sharedApplication().topViewController();
    // With no controller on screen, no alert is shown and `chosen` is never called.
    if (!top)
        return;
    auto controller = UIAlertController::alertControllerWithTitle(alert.title, alert.message,
                                                                  UIAlertControllerStyleAlert);
    for (int i = 0; i < alert.buttons.size(); ++i) {
        // "Next time" is the alert's one cancel button; update and skip are plain buttons.
        controller->addAction(UIAlertAction::actionWithTitle(
            alert.buttons[i], i == 1 ? UIAlertActionStyleCancel : UIAlertActionStyleDefault,
            [chosen, i](UIAlertAction &) {
                if (chosen)
                    chosen(i);
            }));
    }
    top->presentViewController(controller, true);
}

void openStoreURL(const QString &url)
{
    const QUrl store(url);
    // Only http and https URLs are passed on; an invalid URL or any other scheme is ignored.
    if (!store.isValid() || (store.scheme() != "http" && store.scheme() != "https"))
        return;
    auto &app = UIApplication::sharedApplication();
    if (app.canOpenURL(store))
        app.openURL(store);
}
