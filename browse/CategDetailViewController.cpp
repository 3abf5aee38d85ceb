/*
 * Reads one category's titles from the database and shows them in a grid. viewDidLoad shows the
 * spinner, takes the database reference and calls fetchMovies before it sets up the layout.
 * fetchMovies opens a numbered WaitedRead attempt, and a reply reaches showReply only when
 * read_.answer accepts that number. Failures and deadlines go to showFailure. viewWillAppear asks
 * again while no reply has been shown, and prepareForSegue hands the tapped title to the detail
 * screen, then posts "Interstitials" a second later.
 */
#include "browse/CategDetailViewController.h"

#include "HelperMethods/AppUtility.h"
#include "browse/PrefixQuery.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "views/MovieCell.h"
#include "watch/HomeDetailViewController.h"

#include <algorithm>

CategDetailViewController::CategDetailViewController() : nc(&NSNotificationCenter::defaultCenter()) {}

void CategDetailViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    hud_.showSpinner(view());
    ref = Database::database()->reference();
    fetchMovies();
    auto grid = myCollectionView.lock();
    if (!grid)
        return;
    auto layout = UICollectionViewFlowLayout::make();
    layout->sectionInset = UIEdgeInsets{1, 1, 1, 1};
    layout->scrollDirection = UICollectionViewScrollDirection::vertical;
    layout->minimumInteritemSpacing = 3;
    layout->minimumLineSpacing = 3;
    // Two columns per row with rows 2.5 to the grid's height; for example, a 375-point-wide screen
    // gives items 182.5 points wide.
    layout->itemSize = CGSize{(UIScreen::mainScreen().bounds().size.width - 10) * 0.5,
                              grid->bounds().size.height / 2.5};
    grid->setCollectionViewLayout(layout);
}

void CategDetailViewController::fetchMovies()
{
    // The completion holds the screen until it has run, as the client's callers expect; the
    // deadline's does not (it goes with the screen).
    auto self = sharedAs<CategDetailViewController>();
    std::weak_ptr<CategDetailViewController> weak = self;
    // The number names this attempt, so the reply and error handlers below can tell read_ which
    // attempt they belong to.
    const unsigned number = read_.start([weak](const QString &why) {
        if (auto screen = weak.lock())
            screen->showFailure(why);
    });
    // Filters "Home" on the child named by typo beginning with term, keeping the last kLimit (30)
    // records in query order.
    prefixQuery(ref->child(QStringLiteral("Home")), typo, term)
        .queryLimitedToLast(kLimit)
        .observeSingleEventOfType(DataEventType::value, [self, number](const DataSnapshot &snapshot) {
            if (self->read_.answer(number))
                self->showReply(snapshot);
        }, [self, number](const NSError &error) { self->read_.fail(number, error.localizedDescription()); });
}

void CategDetailViewController::showReply(const DataSnapshot &snapshot)
{
    // Set once any reply is shown, so viewWillAppear stops asking again.
    answered_ = true;
    MovieList movies = moviesOfSnapshot(snapshot);
    movieList.insert(movieList.end(), movies.begin(), movies.end());
    // The query returns ascending order and the reversal puts the greatest first; for example,
    // values a, b, c are shown as c, b, a.
    std::reverse(movieList.begin(), movieList.end());
    if (auto grid = myCollectionView.lock())
        grid->reloadData();
    hud_.hide();
}

void CategDetailViewController::showFailure(const QString &why)
{
    Console::print(QStringLiteral("Category: the titles could not be read (%1)").arg(why));
    hud_.showText(view(), WaitedRead::failureText());
}

void CategDetailViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // A visit after a failed read asks again.
    if (!answered_ && !read_.isWaiting() && ref) {
        hud_.showSpinner(view());
        fetchMovies();
    }
}

long CategDetailViewController::numberOfItemsInSection(UICollectionView &, long)
{
    return long(movieList.size());
}

std::shared_ptr<UICollectionViewCell> CategDetailViewController::cellForItemAtIndexPath(UICollectionView &grid,
                                                                                        const NSIndexPath &indexPath)
{
    auto cell = grid.dequeueReusableCellWithReuseIdentifier(QStringLiteral("categs"), indexPath);
    const long row = indexPath.item;
    // Only MovieCells with a row inside movieList are filled; any other cell is returned as
    // dequeued.
    if (auto movieCell = std::dynamic_pointer_cast<MovieCell>(cell); movieCell && row >= 0 && row < long(movieList.size()))
        movieCell->fill(*movieList[size_t(row)], MovieCell::Tag::leave);
    return cell;
}

void CategDetailViewController::prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &)
{
    auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(segue.destinationViewController());
    auto grid = myCollectionView.lock();
    if (!detail || !grid)
        return;
    const auto selected = grid->indexPathsForSelectedItems();
    // Nothing is passed when no item is selected or the selection lies outside movieList.
    if (selected.empty() || selected.front().item < 0 || selected.front().item >= long(movieList.size()))
        return;
    detail->currentMovie = movieList[size_t(selected.front().item)];
    // Each opening asks for its own interstitial; the timer holds the screen until it fires.
    auto self = sharedAs<CategDetailViewController>();
    // The interstitial is posted kInterstitialDelaySeconds (one second) after the segue, with this
    // screen as the sender.
    NSTimer::scheduledTimerWithTimeInterval(kInterstitialDelaySeconds, false, [self](NSTimer &) {
        self->nc->postNotificationName("Interstitials", self.get());
    });
}

MIRVO_REGISTER_CLASS(CategDetailViewController, UIViewController)
{
    cls.outlet("myCollectionView", &CategDetailViewController::myCollectionView);
}
