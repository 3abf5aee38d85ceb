#pragma once

#include "HelperMethods/PortraitOnly.h"
#include "browse/WaitedRead.h"
#include "components/database/Database.h"
#include "components/hud/ScreenHUD.h"
#include "model/MovieModel.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/lists/UICollectionView.h"

#include <QString>

#include <memory>
#include <optional>

class NSNotificationCenter;

// The titles of one category: the "Home" records whose child `typo` begins with `term`, the last
// thirty in that order, shown greatest value (and, among equal values, newest) first. Read when
// the view loads, and again on the next appearance when that read failed or went unanswered for
// WaitedRead::deadlineSeconds (the spinner then gives way to a message); a tap opens the title in
// the detail screen.
class CategDetailViewController : public PortraitOnly<UIViewController>,
                                  public UICollectionViewDataSource,
                                  public UICollectionViewDelegate {
public:
    CategDetailViewController();

    QString term = QStringLiteral("كوم");
    QString typo = QStringLiteral("lang");
    std::optional<DatabaseReference> ref;
    MovieList movieList;
    NSNotificationCenter *nc;
    std::weak_ptr<UICollectionView> myCollectionView;

    static constexpr int kLimit = 30;
    static constexpr double kInterstitialDelaySeconds = 1.0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyleLightContent; }
    void prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &sender) override;

    void fetchMovies();

    // The spinner while the read is on, the message after it failed; drawn in this screen only.
    const ScreenHUD &hud() const { return hud_; }

    long numberOfItemsInSection(UICollectionView &, long section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &,
                                                                 const NSIndexPath &indexPath) override;

private:
    void showReply(const DataSnapshot &snapshot);
    void showFailure(const QString &why);

    ScreenHUD hud_;
    WaitedRead read_;
    bool answered_ = false;
};
