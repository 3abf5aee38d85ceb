#include "components/update/UpdateAlert.h"

#include "platform/ui/app/UIApplication.h"

#include <QUrl>

void showUpdateAlert(const UpdatePrompter::Alert &, std::function<void(int)>)
{
    // Shown with the platform alert once it is available.
}

void openStoreURL(const QString &url)
{
    const QUrl store(url);
    if (!store.isValid() || (store.scheme() != "http" && store.scheme() != "https"))
        return;
    auto &app = UIApplication::sharedApplication();
    if (app.canOpenURL(store))
        app.openURL(store);
}
