#pragma once

#include "HelperMethods/PortraitOnly.h"
#include "browse/NameFilter.h"
#include "browse/WaitedRead.h"
#include "components/database/Database.h"
#include "components/hud/ScreenHUD.h"
#include "model/MovieModel.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/controls/UISearchBar.h"
#include "platform/ui/lists/UITableView.h"

#include <QStringList>

#include <memory>
#include <optional>

class UILabel;

// Search by title: the names of "Names" filtered as the user types in the search bar of the
// navigation bar; picking a name looks it up among the "Home" titles and opens the title found.
// A lookup that fails or goes unanswered for WaitedRead::deadlineSeconds ends its spinner with a
// passing message (the next pick asks again); a failed "Names" read is asked again on the next
// appearance.
class SearchViewController : public PortraitOnly<UIViewController>,
                             public UISearchBarDelegate,
                             public UITableViewDataSource,
                             public UITableViewDelegate {
public:
    SearchViewController();

    std::weak_ptr<UILabel> emptyLabel;
    std::optional<DatabaseReference> ref;
    std::shared_ptr<UISearchBar> searchBar;
    std::weak_ptr<UITableView> myTableView;
    QStringList categs;
    QStringList resulty;
    std::shared_ptr<MovieModel> currenty;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyleLightContent; }
    void prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &sender) override;

    void fetchNames();
    void openMovie(const QString &title);
    // Of a lookup's reply (records keyed under "Home" whose title begins with the name), the one
    // to open: the record whose title is the name itself, else the newest (greatest key); records
    // that are not movie records do not count. None when no record qualifies.
    static std::shared_ptr<MovieModel> pickRecord(const DataSnapshot &reply, const QString &name);

    // The lookup's spinner, and the message after a failed one; drawn in this screen only.
    const ScreenHUD &hud() const { return hud_; }
    // How long the message after a failed lookup stays.
    static constexpr double failureMessageSeconds = 3;

    // Search bar.
    void searchBarTextDidChange(UISearchBar &, const QString &searchText) override;
    void searchBarCancelButtonClicked(UISearchBar &) override;
    void searchBarSearchButtonClicked(UISearchBar &) override;
    void searchBarTextDidEndEditing(UISearchBar &) override;

    // Table and its scrolling.
    long numberOfRowsInSection(UITableView &, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView &, const NSIndexPath &) override;
    void didSelectRowAtIndexPath(UITableView &, const NSIndexPath &) override;
    void scrollViewDidScroll(UIScrollView &) override;

private:
    void setNames(const QStringList &names);
    NameFilter filter_;
    ScreenHUD hud_;
    WaitedRead lookup_;
    bool namesFailed_ = false;
};
