#pragma once

#include "HelperMethods/PortraitOnly.h"
#include "platform/ui/controllers/UIViewController.h"
#include "platform/ui/lists/UICollectionView.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class UIImageView;
class UILabel;

// One card of the category grid; its look comes from the storyboard's prototype "categ".
class categCell : public UICollectionViewCell {
public:
    explicit categCell(const CGRect &frame = CGRectZero) : UICollectionViewCell(frame) {}
    std::weak_ptr<UIImageView> categPoster;
    std::weak_ptr<UILabel> categTitle;
};

// The ten fixed categories of the catalogue, one card per row; a tap opens the category's results
// (CategDetailViewController) with the record child to filter on and the prefix it must begin with.
class CategViewController : public PortraitOnly<UIViewController>, public UICollectionViewDataSource {
public:
    struct Category {
        QString title;
        QString image;
        QString term;
        QString typo;
    };
    static const std::array<Category, 10> &categories();

    CategViewController();

    std::weak_ptr<UICollectionView> categCollectionView;
    QStringList categs;
    QStringList images;

    void viewDidLoad() override;
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyleLightContent; }
    void prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &sender) override;

    long numberOfItemsInSection(UICollectionView &, long section) override;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &,
                                                                 const NSIndexPath &indexPath) override;
};

// A plain screen of the storyboard with nothing of its own.
class ResultViewController : public UIViewController {
public:
    void viewDidLoad() override { UIViewController::viewDidLoad(); }
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyleLightContent; }
};
