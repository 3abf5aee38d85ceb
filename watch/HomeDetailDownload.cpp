// The download button's end: the resolved file goes to the app's download manager, which the
// downloads screen (the first screen of the fourth tab) owns, and that tab is marked "+1".

#include "watch/HomeDetailViewController.h"

#include "components/downloads/DownloadManager.h"
#include "components/tabbar/AnimatedTabBarController.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/ui/controllers/UINavigationController.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "watch/DownloadsViewController.h"

namespace {
constexpr int kDownloadsTab = 3;

struct DownloadsTab {
    std::shared_ptr<AnimatedTabBarController> tabs;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<DownloadsViewController> screen;
};

std::optional<DownloadsTab> downloadsTabOf(const std::shared_ptr<UITabBarController> &tabBar)
{
    auto tabs = std::dynamic_pointer_cast<AnimatedTabBarController>(tabBar);
    if (!tabs || tabs->viewControllers().size() <= size_t(kDownloadsTab))
        return std::nullopt;
    auto nav = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[kDownloadsTab]);
    if (!nav || nav->viewControllers().empty())
        return std::nullopt;
    auto screen = std::dynamic_pointer_cast<DownloadsViewController>(nav->viewControllers().front());
    if (!screen)
        return std::nullopt;
    return DownloadsTab{tabs, nav, screen};
}
} // namespace

std::shared_ptr<UITabBarController> HomeDetailViewController::tabs() const
{
    if (auto t = tabBarController())
        return t;
    return tabs_.lock();
}

HomeDetailViewController::DownloadTarget HomeDetailViewController::downloadTarget(int episode) const
{
    return {tabs(), downloadFileName(episode), myDownloadPath};
}

void HomeDetailViewController::holdDownloadResolution(const DownloadTarget &target,
                                                      const std::shared_ptr<StreamResolver> &resolution)
{
    if (const auto tab = downloadsTabOf(target.tabs.lock()))
        tab->screen->holdDownloadResolution(resolution);
    else
        resolutions_.push_back(resolution); // it can only say why it cannot start
}

void HomeDetailViewController::startDownload(const QString &fileURL, int episode)
{
    startDownloadIn(downloadTarget(episode), fileURL);
}

void HomeDetailViewController::startDownloadIn(const DownloadTarget &target, const QString &fileURL)
{
    const auto tab = downloadsTabOf(target.tabs.lock());
    if (!tab) {
        Console::print(QStringLiteral("The download of ") + target.fileName
                       + QStringLiteral(" cannot start: the downloads screen is not there"));
        return;
    }
    auto manager = tab->screen->downloadManager();
    const QString existing = manager->baseFolder() + QStringLiteral("/My Downloads/") + target.fileName;
    // A file that is there, or on its way, is not fetched again; the tab is marked all the same.
    if (!NSFileManager::defaultManager().fileExistsAtPath(existing) && !manager->taskForFile(target.fileName, target.folder))
        manager->addDownloadTask(target.fileName, fileURL, target.folder);
    // The downloads screen in front shows the new row itself; a mark there would stay until the
    // user came back to it.
    if (!tab->screen->isOnScreen())
        tab->nav->tabBarItem()->setBadgeValue(QStringLiteral("+1"));
    tab->tabs->playSelectAnimation(kDownloadsTab);
    tab->tabs->playDeselectAnimation(kDownloadsTab);
}
