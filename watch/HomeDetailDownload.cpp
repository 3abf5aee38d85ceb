// The download button's end: the resolved file goes to the app's download manager, which the
// downloads screen (the first screen of the fourth tab) owns, and that tab is marked "+1".

#include "watch/HomeDetailViewController.h"

#include "components/downloads/DownloadManager.h"
#include "components/tabbar/AnimatedTabBarController.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "watch/DownloadsViewController.h"

namespace {
constexpr int kDownloadsTab = 3;
}

void HomeDetailViewController::startDownload(const QString &fileURL, int episode)
{
    auto tabs = std::dynamic_pointer_cast<AnimatedTabBarController>(tabBarController());
    if (!tabs || tabs->viewControllers().size() <= size_t(kDownloadsTab))
        return;
    auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[kDownloadsTab]);
    if (!nav || nav->viewControllers().empty())
        return;
    auto downloads = std::dynamic_pointer_cast<DownloadsViewController>(nav->viewControllers().front());
    if (!downloads)
        return;
    const QString fileName = downloadFileName(episode);
    auto manager = downloads->downloadManager();
    const QString existing = manager->baseFolder() + QStringLiteral("/My Downloads/") + fileName;
    if (!NSFileManager::defaultManager().fileExistsAtPath(existing))
        manager->addDownloadTask(fileName, fileURL, myDownloadPath);
    nav->tabBarItem()->setBadgeValue(QStringLiteral("+1"));
    tabs->playSelectAnimation(kDownloadsTab);
    tabs->playDeselectAnimation(kDownloadsTab);
}
