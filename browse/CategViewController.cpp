/*
 * Shows ten fixed category cards built from a static table and opens a category's results on a
 * tap. The constructor copies the table's titles and image names into categs and images, so index
 * i of each list matches row i of the grid. cellForItemAtIndexPath fills a card from those lists.
 * prepareForSegue copies the chosen row's term and typo into the results screen. The storyboard
 * outlets of the card, this screen and ResultViewController are registered at the end.
 */
#include "browse/CategViewController.h"

#include "HelperMethods/AppUtility.h"
#include "browse/CategDetailViewController.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIImage.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "platform/ui/storyboard/UIStoryboard.h"

// Fields are in the order title, image name, term, typo: term is the prefix the record child named
// by typo must begin with. "lang" rows match a language code and "type" rows a genre prefix.
const std::array<CategViewController::Category, 10> &CategViewController::categories()
{
    static const std::array<Category, 10> table{{
        {QStringLiteral("افلام اجنبية"), QStringLiteral("action"), QStringLiteral("en"), QStringLiteral("lang")},
        {QStringLiteral("مسلسلات اجنبية"), QStringLiteral("bbww"), QStringLiteral("se"), QStringLiteral("model")},
        {QStringLiteral("افلام عربية"), QStringLiteral("ar"), QStringLiteral("ar"), QStringLiteral("lang")},
        {QStringLiteral("افلام هندية"), QStringLiteral("xx"), QStringLiteral("in"), QStringLiteral("lang")},
        {QStringLiteral("افلام اكشن"), QStringLiteral("mm"), QStringLiteral("اكش"), QStringLiteral("type")},
        {QStringLiteral("افلام كوميدي"), QStringLiteral("bb"), QStringLiteral("كوم"), QStringLiteral("type")},
        {QStringLiteral("خيال علمي"), QStringLiteral("ww"), QStringLiteral("خيا"), QStringLiteral("type")},
        {QStringLiteral("افلام كرتون"), QStringLiteral("cc"), QStringLiteral("كرت"), QStringLiteral("type")},
        {QStringLiteral("افلام رعب"), QStringLiteral("qq"), QStringLiteral("رعب"), QStringLiteral("type")},
        // Not the start of the title: the catalogue spells the genre this way.
        {QStringLiteral("افلام رومانسية"), QStringLiteral("tf"), QStringLiteral("رومن"), QStringLiteral("type")},
    }};
    return table;
}

CategViewController::CategViewController()
{
    // Runs per instance; categs and images each end up with ten entries.
    for (const auto &category : categories()) {
        categs << category.title;
        images << category.image;
    }
}

void CategViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto grid = categCollectionView.lock();
    if (!grid)
        return;
    auto layout = UICollectionViewFlowLayout::make();
    layout->sectionInset = UIEdgeInsets{1, 1, 1, 1};
    layout->scrollDirection = UICollectionViewScrollDirection::vertical;
    layout->minimumInteritemSpacing = 5;
    layout->minimumLineSpacing = 5;
    // About three cards fill the grid's height as it is now; not recomputed on resizing.
    layout->itemSize = CGSize{UIScreen::mainScreen().bounds().size.width - 10,
                              (grid->bounds().size.height - 10) / 3};
    grid->setCollectionViewLayout(layout);
}

long CategViewController::numberOfItemsInSection(UICollectionView &, long)
{
    // Matches the table's ten entries and the ten names copied into categs.
    return 10;
}

std::shared_ptr<UICollectionViewCell> CategViewController::cellForItemAtIndexPath(UICollectionView &grid,
                                                                                  const NSIndexPath &indexPath)
{
    auto cell = grid.dequeueReusableCellWithReuseIdentifier(QStringLiteral("categ"), indexPath);
    const long row = indexPath.item;
    // The card's outlets are weak, so each one is locked and skipped if the storyboard view is
    // gone.
    if (auto card = std::dynamic_pointer_cast<categCell>(cell); card && row >= 0 && row < categs.size()) {
        if (auto title = card->categTitle.lock())
            title->setText(categs[row]);
        if (auto poster = card->categPoster.lock())
            poster->setImage(UIImage::imageNamed(images[row]));
    }
    return cell;
}

void CategViewController::prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &)
{
    auto destination = std::dynamic_pointer_cast<CategDetailViewController>(segue.destinationViewController());
    auto grid = categCollectionView.lock();
    if (!destination || !grid)
        return;
    const auto selected = grid->indexPathsForSelectedItems();
    // No card selected (a segue started some other way): the results keep their own defaults.
    if (selected.empty())
        return;
    const long row = selected.front().item;
    // A selection outside the table leaves the results screen's defaults in place.
    if (row < 0 || row >= long(categories().size()))
        return;
    // Without these two lines the results screen would read its own default filter (type "lang",
    // prefix "كوم").
    destination->term = categories()[size_t(row)].term;
    destination->typo = categories()[size_t(row)].typo;
}

// The outlet names here must match the storyboard's names for the prototype "categ".
MIRVO_REGISTER_CLASS(categCell, UICollectionViewCell)
{
    cls.outlet("categPoster", &categCell::categPoster);
    cls.outlet("categTitle", &categCell::categTitle);
}

MIRVO_REGISTER_CLASS(CategViewController, UIViewController)
{
    cls.outlet("categCollectionView", &CategViewController::categCollectionView);
}

MIRVO_REGISTER_CLASS(ResultViewController, UIViewController) {}
