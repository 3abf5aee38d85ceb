/*
 * Lets the user filter a list of movie names as they type and open the title they pick. The names
 * come from the built-in titles and are then replaced by the "Names" list once that read succeeds;
 * categs holds the current names, filter_ holds a copy of them, and resulty holds the rows on
 * screen. Picking a row runs a prefix query on the "Home" titles and keeps one record in currenty,
 * which prepareForSegue hands to the detail screen. viewDidLoad must set ref before any read.
 * lookup_ numbers each lookup, so only the latest pick can end its spinner or open a title.
 */
#include "browse/SearchViewController.h"

#include "HelperMethods/AppUtility.h"
#include "browse/PrefixQuery.h"
#include "components/database/DatabaseOrdering.h"
#include "platform/foundation/Console.h"
#include "platform/ui/controllers/UINavigationItem.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/core/UIColor.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "platform/ui/storyboard/UIStoryboard.h"
#include "watch/HomeDetailViewController.h"

#include <QJsonArray>

// The four built-in titles are searchable at once, before the "Names" read answers or if it fails.
SearchViewController::SearchViewController()
    : searchBar(UISearchBar::make()),
      categs{QStringLiteral("The IronMan"), QStringLiteral("SuperMan"),
             QStringLiteral("The avengers redemption"), QStringLiteral("black widow")}
{
    filter_.setNames(categs);
}

void SearchViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // fetchNames and openMovie dereference ref, so it is set before the first read.
    ref = Database::database()->reference();
    fetchNames();
    searchBar->setPlaceholder(QStringLiteral("Search for your Movie"));
    searchBar->setDelegate(sharedAs<SearchViewController>());
    searchBar->setSearchBarStyle(UISearchBarStyle::prominent);
    searchBar->searchTextField()->setReturnKeyType(UIReturnKeyType::done);
    searchBar->setTintColor(UIColor::whiteColor());
    searchBar->setBarTintColor(UIColor::blackColor());
    searchBar->setShowsCancelButton(true);
    navigationItem()->setTitleView(searchBar);
}

void SearchViewController::fetchNames()
{
    // The strong capture keeps the screen alive until the single read answers or fails.
    auto self = sharedAs<SearchViewController>();
    ref->child(QStringLiteral("Names"))
        .observeSingleEventOfType(DataEventType::value, [self](const DataSnapshot &snapshot) {
            // Anything but a list of texts keeps the names the screen has.
            if (!snapshot.value().isArray())
                return;
            QStringList names;
            for (const QJsonValue &name : snapshot.value().toArray()) {
                // One non-text element drops the whole reply. For example, ["A", 3] leaves the
                // current names unchanged rather than applying "A" alone.
                if (!name.isString())
                    return;
                names << name.toString();
            }
            // The list on screen stays until the text changes.
            self->setNames(names);
        }, [self](const NSError &error) {
            Console::print(QStringLiteral("Search: the names could not be read (%1)").arg(error.localizedDescription()));
            // viewWillAppear reads this flag and asks again on the next appearance.
            self->namesFailed_ = true;
        });
}

void SearchViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // ref is empty until viewDidLoad runs, so without this check an appearance before loading
    // would dereference an empty reference.
    if (namesFailed_ && ref) {
        // The flag is cleared first, so a new failure of this read sets it again.
        namesFailed_ = false;
        fetchNames();
    }
}

void SearchViewController::setNames(const QStringList &names)
{
    // Both copies change together, so the buffer check in searchBarTextDidChange finds them equal.
    categs = names;
    filter_.setNames(names);
}

void SearchViewController::searchBarTextDidChange(UISearchBar &, const QString &searchText)
{
    // The names may have been replaced from outside since the last keystroke (a list shares its
    // text buffer with its copies, so the same buffer means the same names).
    if (filter_.names().constData() != categs.constData() || filter_.names().size() != categs.size())
        filter_.setNames(categs);
    // The matches replace the rows. The table is reloaded only while the weak outlet still points
    // to one.
    resulty = filter_.filter(searchText);
    if (auto table = myTableView.lock())
        table->reloadData();
}

void SearchViewController::searchBarCancelButtonClicked(UISearchBar &)
{
    // Cancel clears the text and the rows, then hides the keyboard.
    searchBar->setText(QString());
    resulty.clear();
    if (auto table = myTableView.lock())
        table->reloadData();
    searchBar->resignFirstResponder();
}

void SearchViewController::searchBarSearchButtonClicked(UISearchBar &)
{
    searchBar->resignFirstResponder();
}

void SearchViewController::searchBarTextDidEndEditing(UISearchBar &)
{
    searchBar->resignFirstResponder();
}

void SearchViewController::scrollViewDidScroll(UIScrollView &)
{
    searchBar->resignFirstResponder();
}

long SearchViewController::numberOfRowsInSection(UITableView &, long)
{
    // The empty label shows only when there are no rows. It is updated here because every reload
    // asks for the row count.
    if (auto label = emptyLabel.lock())
        label->setHidden(!resulty.isEmpty());
    return long(resulty.size());
}

std::shared_ptr<UITableViewCell> SearchViewController::cellForRowAtIndexPath(UITableView &table,
                                                                             const NSIndexPath &indexPath)
{
    auto cell = table.dequeueReusableCellWithIdentifier(QStringLiteral("search"), indexPath);
    // A row outside resulty, as after the matches shrink, leaves the cell's text as dequeued.
    if (indexPath.row() >= 0 && indexPath.row() < resulty.size())
        cell->textLabel()->setText(resulty[indexPath.row()]);
    // Light names on the dark list (a plain cell's label is dark by default).
    cell->textLabel()->setTextColor(UIColor::whiteColor());
    return cell;
}

void SearchViewController::didSelectRowAtIndexPath(UITableView &, const NSIndexPath &indexPath)
{
    if (indexPath.row() >= 0 && indexPath.row() < resulty.size())
        openMovie(resulty[indexPath.row()]);
}

void SearchViewController::openMovie(const QString &title)
{
    // The spinner stays up until the reply answers the lookup or the failure callback replaces it
    // with a message.
    hud_.showSpinner(view());
    auto self = sharedAs<SearchViewController>();
    // The failure callback can run from the deadline timer after the screen is gone, so it holds
    // the screen only weakly.
    std::weak_ptr<SearchViewController> weak = self;
    // A new pick supersedes a lookup still on its way: only the last one may open a title.
    const unsigned number = lookup_.start([weak](const QString &why) {
        auto screen = weak.lock();
        if (!screen)
            return;
        Console::print(QStringLiteral("Search: the title could not be looked up (%1)").arg(why));
        screen->hud_.showMessage(screen->view(), WaitedRead::failureText(), failureMessageSeconds);
    });
    // The query matches every title beginning with the picked name: "Bat" matches "Bat" and
    // "Batman".
    prefixQuery(ref->child(QStringLiteral("Home")), QStringLiteral("title"), title)
        .observeSingleEventOfType(DataEventType::value, [self, title, number](const DataSnapshot &snapshot) {
            // answer() is false when a newer pick has started or this lookup already failed or
            // timed out, so a late reply changes nothing.
            if (!self->lookup_.answer(number))
                return;
            auto movie = pickRecord(snapshot, title);
            // With no usable record, currenty keeps the previous movie, the spinner goes away and
            // no segue runs.
            if (movie)
                self->currenty = movie;
            self->hud_.hide();
            if (movie)
                self->performSegueWithIdentifier(QStringLiteral("movie"), self);
        }, [self, number](const NSError &error) { self->lookup_.fail(number, error.localizedDescription()); });
}

std::shared_ptr<MovieModel> SearchViewController::pickRecord(const DataSnapshot &reply, const QString &name)
{
    // exact collects records whose title equals the name, and newest collects all the other
    // matches; each slot keeps the greatest key seen so far.
    std::shared_ptr<MovieModel> exact, newest;
    for (const DataSnapshot &child : reply.children()) {
        auto movie = MovieModel::fromRecord(child.value(), child.key());
        if (!movie)
            continue;
        // For name "Bat", a record titled "Bat" goes to exact and one titled "Batman" to newest,
        // so "Bat" is opened even if "Batman" has the greater key.
        auto &slot = movie->title == name ? exact : newest;
        // Only a strictly greater key replaces the slot, so among equal keys the first one in the
        // reply stays.
        if (!slot || DatabaseOrdering::compareKeys(movie->key, slot->key) > 0)
            slot = movie;
    }
    if (exact)
        return exact;
    return newest;
}

void SearchViewController::prepareForSegue(UIStoryboardSegue &segue, const std::shared_ptr<UIResponder> &)
{
    // Only the "movie" segue passes a movie along.
    if (segue.identifier() != QLatin1String("movie"))
        return;
    // A destination of any other type gets nothing.
    if (auto detail = std::dynamic_pointer_cast<HomeDetailViewController>(segue.destinationViewController()))
        detail->currentMovie = currenty;
}

// The storyboard connects emptyLabel and myTableView by these names; both are weak, so code checks
// them before use.
MIRVO_REGISTER_CLASS(SearchViewController, UIViewController)
{
    cls.outlet("emptyLabel", &SearchViewController::emptyLabel);
    cls.outlet("myTableView", &SearchViewController::myTableView);
}
