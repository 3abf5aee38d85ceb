// Behaviour both lists must share: every case runs against the collection view and the table view.
#include "UITestCase.h"

#include "platform/ui/render/UIRenderer.h"

#include <set>

namespace {

// What the delegates heard, by cell object (a moved cell keeps its object, not its path).
struct Log {
    // asked holds every path the data source was asked to make a cell for, so a case can tell a
    // moved item's reused cell apart from one made again.
    std::vector<NSIndexPath> selected, deselected, asked;
    std::set<const UIView *> live;  // displayed and not yet ended
    std::vector<NSIndexPath> ended; // paths of the cells that left
    // Counts didEnd calls for a cell that was not live, meaning a cell ended twice or ended
    // without being displayed; expectConsistent requires zero.
    int doubleEnds = 0;
    // Empties the per-step records only. live and doubleEnds carry over, because live must keep
    // mirroring what is on screen across steps for expectConsistent to compare it with the visible
    // cells.
    void clear()
    {
        selected.clear();
        deselected.clear();
        asked.clear();
        ended.clear();
    }
    void willDisplay(const UIView *cell) { live.insert(cell); }
    // The path is recorded first, so an unbalanced end still shows in ended. erase returns 0 when
    // the cell was not in live, and that is what counts as a double end.
    void didEnd(const UIView *cell, const NSIndexPath &p)
    {
        ended.push_back(p);
        if (!live.erase(cell))
            ++doubleEnds;
    }
};

// drawnSelected counts a cell as selected when its sampled pixel equals Qt::red, so both cell
// kinds paint their selected background with this colour.
const UIColor kSelectedRed = UIColor::redColor();

class GridCell : public UICollectionViewCell {
public:
    // The label spans x 20 to 120, so it never covers the point samplePoint reads three points in
    // from the cell's left edge.
    explicit GridCell(const CGRect &frame) : UICollectionViewCell(frame)
    {
        auto red = std::make_shared<UIView>(CGRectZero);
        red->setBackgroundColor(kSelectedRed);
        setSelectedBackgroundView(red);
        contentView()->addSubview(label);
    }
    // A default member initialiser runs before the constructor body, so label already exists when
    // the constructor adds it to the content view.
    std::shared_ptr<UILabel> label = std::make_shared<UILabel>(CGRectMake(20, 20, 100, 20));
};

// Every item is 172.5 by 250. In the 375-wide view with 10-point insets, 355 points remain; two
// items take 345 and leave 10 between them, giving two columns.
class GridSource : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    GridSource(QStringList &names, Log &log) : names(names), log(log) {}
    // Held by reference: the test edits the same list before each update call, so the counts the
    // view asks for already match the change.
    QStringList &names;
    Log &log;
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView &, UICollectionViewFlowLayout &,
                                                 const NSIndexPath &) override
    {
        return CGSize{172.5, 250};
    }
    long numberOfItemsInSection(UICollectionView &, long) override { return names.size(); }
    // The path is logged before dequeuing. The static cast holds only because Grid registers
    // GridCell under "c". names.value yields an empty string for an index past the end.
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &cv, const NSIndexPath &p) override
    {
        log.asked.push_back(p);
        auto cell = std::static_pointer_cast<GridCell>(cv.dequeueReusableCellWithReuseIdentifier("c", p));
        cell->label->setText(names.value(int(p.item)));
        return cell;
    }
    void willDisplayCell(UICollectionView &, const std::shared_ptr<UICollectionViewCell> &c, const NSIndexPath &) override
    {
        log.willDisplay(c.get());
    }
    void didEndDisplayingCell(UICollectionView &, const std::shared_ptr<UICollectionViewCell> &c,
                              const NSIndexPath &p) override
    {
        log.didEnd(c.get(), p);
    }
    void didSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &p) override { log.selected.push_back(p); }
    void didDeselectItemAtIndexPath(UICollectionView &, const NSIndexPath &p) override { log.deselected.push_back(p); }
};

// The table counterpart of GridSource. Rows take the table's fixed row height, so no size callback
// is given.
class RowSource : public UITableViewDataSource, public UITableViewDelegate {
public:
    RowSource(QStringList &names, Log &log) : names(names), log(log) {}
    QStringList &names;
    Log &log;
    long numberOfRowsInSection(UITableView &, long) override { return names.size(); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView &tv, const NSIndexPath &p) override
    {
        log.asked.push_back(p);
        auto cell = tv.dequeueReusableCellWithIdentifier("r", p);
        // A dequeued cell that was served before keeps its red view, so one is made only the first
        // time a cell object is handed out.
        if (!cell->selectedBackgroundView()) {
            auto red = std::make_shared<UIView>(CGRectZero);
            red->setBackgroundColor(kSelectedRed);
            cell->setSelectedBackgroundView(red);
        }
        cell->textLabel()->setText(names.value(int(p.row())));
        return cell;
    }
    void willDisplayCell(UITableView &, const std::shared_ptr<UITableViewCell> &c, const NSIndexPath &) override
    {
        log.willDisplay(c.get());
    }
    void didEndDisplayingCell(UITableView &, const std::shared_ptr<UITableViewCell> &c, const NSIndexPath &p) override
    {
        log.didEnd(c.get(), p);
    }
    void didSelectRowAtIndexPath(UITableView &, const NSIndexPath &p) override { log.selected.push_back(p); }
    void didDeselectRowAtIndexPath(UITableView &, const NSIndexPath &p) override { log.deselected.push_back(p); }
};

// One face for both lists, so a case is written once.
struct AnyList {
    virtual ~AnyList() = default;
    // The scroll view itself. It is added straight to the window at its origin, which tapItem and
    // samplePoint rely on.
    virtual std::shared_ptr<UIScrollView> view() = 0;
    // Cells come back as plain UIView pointers, so cases compare them by object identity whichever
    // list runs.
    virtual std::vector<UIView::Ptr> visibleCells() = 0;
    virtual UIView::Ptr cellAt(const NSIndexPath &p) = 0;
    virtual std::optional<NSIndexPath> pathOf(const UIView::Ptr &cell) = 0;
    virtual std::optional<CGRect> frameFor(const NSIndexPath &p) = 0;
    // The text a cell currently shows. Cases use it as the item's identity across inserts and
    // deletes.
    virtual QString shownText(const UIView::Ptr &cell) = 0;
    // The grid may hold several selected paths; the table reports at most one.
    virtual std::vector<NSIndexPath> selected() = 0;
    virtual void select(const NSIndexPath &p) = 0;
    virtual void setAllowsSelection(bool on) = 0;
    // Callers change names first; these calls only tell the view.
    virtual void remove(const std::vector<NSIndexPath> &p) = 0;
    virtual void insert(const std::vector<NSIndexPath> &p) = 0;
    virtual void reload() = 0;
};

// A 375 by 667 grid with 10-point section insets, with its GridSource acting as both data source
// and delegate.
struct Grid : AnyList {
    std::shared_ptr<UICollectionView> cv;
    std::shared_ptr<GridSource> source;
    Grid(QStringList &names, Log &log) : source(std::make_shared<GridSource>(names, log))
    {
        auto layout = UICollectionViewFlowLayout::make();
        layout->sectionInset = {10, 10, 10, 10};
        cv = UICollectionView::make(CGRectMake(0, 0, 375, 667), layout);
        cv->registerClass<GridCell>("c");
        cv->setDataSource(source);
        cv->setDelegate(source);
    }
    std::shared_ptr<UIScrollView> view() override { return cv; }
    std::vector<UIView::Ptr> visibleCells() override
    {
        auto cells = cv->visibleCells();
        // Building the vector from this range upcasts each collection cell pointer to UIView::Ptr.
        return {cells.begin(), cells.end()};
    }
    UIView::Ptr cellAt(const NSIndexPath &p) override { return cv->cellForItemAtIndexPath(p); }
    std::optional<NSIndexPath> pathOf(const UIView::Ptr &c) override
    {
        // dynamic_cast turns a view that is not a collection cell into null rather than a bad
        // pointer.
        return cv->indexPathForCell(dynamic_cast<UICollectionViewCell *>(c.get()));
    }
    std::optional<CGRect> frameFor(const NSIndexPath &p) override { return cv->frameForItemAtIndexPath(p); }
    QString shownText(const UIView::Ptr &c) override { return std::static_pointer_cast<GridCell>(c)->label->text(); }
    std::vector<NSIndexPath> selected() override { return cv->indexPathsForSelectedItems(); }
    void select(const NSIndexPath &p) override { cv->selectItemAtIndexPath(p, false, UICollectionViewScrollPosition::none); }
    void setAllowsSelection(bool on) override { cv->setAllowsSelection(on); }
    void remove(const std::vector<NSIndexPath> &p) override { cv->deleteItemsAtIndexPaths(p); }
    void insert(const std::vector<NSIndexPath> &p) override { cv->insertItemsAtIndexPaths(p); }
    void reload() override { cv->reloadData(); }
};

struct Table : AnyList {
    std::shared_ptr<UITableView> tv;
    std::shared_ptr<RowSource> source;
    Table(QStringList &names, Log &log) : source(std::make_shared<RowSource>(names, log))
    {
        // At 60 points a row, 440 points show rows 0 to 7 at offset 0, with row 7 only in part.
        tv = UITableView::make(CGRectMake(0, 0, 375, 440));
        tv->setRowHeight(60);
        tv->setDataSource(source);
        tv->setDelegate(source);
    }
    std::shared_ptr<UIScrollView> view() override { return tv; }
    std::vector<UIView::Ptr> visibleCells() override
    {
        auto cells = tv->visibleCells();
        return {cells.begin(), cells.end()};
    }
    UIView::Ptr cellAt(const NSIndexPath &p) override { return tv->cellForRowAtIndexPath(p); }
    std::optional<NSIndexPath> pathOf(const UIView::Ptr &c) override
    {
        return tv->indexPathForCell(dynamic_cast<UITableViewCell *>(c.get()));
    }
    std::optional<CGRect> frameFor(const NSIndexPath &p) override { return tv->rectForRowAtIndexPath(p); }
    QString shownText(const UIView::Ptr &c) override
    {
        return std::static_pointer_cast<UITableViewCell>(c)->textLabel()->text();
    }
    std::vector<NSIndexPath> selected() override
    {
        // A table keeps one selected row, so the optional becomes a list of zero or one path,
        // matching the form Grid returns.
        auto p = tv->indexPathForSelectedRow();
        return p ? std::vector<NSIndexPath>{*p} : std::vector<NSIndexPath>{};
    }
    void select(const NSIndexPath &p) override { tv->selectRowAtIndexPath(p, false, UITableViewScrollPosition::none); }
    void setAllowsSelection(bool on) override { tv->setAllowsSelection(on); }
    void remove(const std::vector<NSIndexPath> &p) override { tv->deleteRowsAtIndexPaths(p); }
    void insert(const std::vector<NSIndexPath> &p) override { tv->insertRowsAtIndexPaths(p); }
    void reload() override { tv->reloadData(); }
};

// Builds section-0 paths from item numbers: items({1, 2}) gives {0, 1} and {0, 2}.
std::vector<NSIndexPath> items(std::initializer_list<long> list)
{
    std::vector<NSIndexPath> out;
    for (long i : list)
        out.push_back({0, i});
    return out;
}

// Runs each case once per parameter: "grid" builds a Grid, and anything else builds a Table.
class SharedListTest : public UITestCase, public testing::WithParamInterface<const char *> {
protected:
    QStringList names;
    Log log;
    std::unique_ptr<AnyList> list;
    std::shared_ptr<UIWindow> window;

    // Forty names, item 0 to item 39, are in place before the list is built, since its source
    // reads them. settle then lays the list out, so cells are displayed and logged before the case
    // starts.
    void SetUp() override
    {
        UITestCase::SetUp();
        for (int i = 0; i < 40; ++i)
            names << QStringLiteral("item %1").arg(i);
        if (QByteArray(GetParam()) == "grid")
            list = std::make_unique<Grid>(names, log);
        else
            list = std::make_unique<Table>(names, log);
        window = makeWindow();
        window->addSubview(list->view());
        settle();
    }
    void TearDown() override
    {
        list.reset();
        window.reset();
        UITestCase::TearDown();
    }
    // Lays out the window and the list with it. Cases call this after each change and before
    // checking anything.
    void settle() { window->layoutIfNeeded(); }

    void tapItem(long item)
    {
        // frameFor is in content coordinates, and subtracting the offset gives the window point;
        // this holds because the list sits at the window's origin. Example: a table row 3 at
        // offset 0 spans y 180 to 240, so the tap lands at (5, 210). The optional is dereferenced,
        // so the item must have a frame.
        const CGRect f = *list->frameFor({0, item});
        const CGPoint o = list->view()->contentOffset();
        window->tapAt({f.minX() + 5 - o.x, f.midY() - o.y});
    }

    // What the screen shows agrees with what the list says: every visible cell is on screen at
    // its item's frame showing its item, the path lookups agree both ways, and the cells the
    // delegate was told about (displayed and not ended) are exactly the visible ones.
    void expectConsistent()
    {
        const auto cells = list->visibleCells();
        std::set<const UIView *> visible;
        for (const auto &cell : cells) {
            visible.insert(cell.get());
            auto path = list->pathOf(cell);
            // On failure, ASSERT returns from this helper, not from the case.
            ASSERT_TRUE(path);
            EXPECT_EQ(list->cellAt(*path), cell);
            EXPECT_EQ(cell->superview().get(), list->view().get());
            EXPECT_EQ(cell->frame(), list->frameFor(*path));
            EXPECT_EQ(list->shownText(cell), names.value(int(path->item))) << "item " << path->item;
        }
        // This holds only because Log::clear leaves live alone.
        EXPECT_EQ(visible, log.live);
        EXPECT_EQ(log.doubleEnds, 0);
    }

    // Where a cell's selected background shows, in the list's visible area (none: off screen).
    std::optional<CGPoint> samplePoint(const UIView::Ptr &cell)
    {
        // The frame is in content coordinates, and the bounds' origin is the content offset.
        // Example: a cell spanning y 600 to 660 at offset 300 is sampled at y 630, which becomes y
        // 330 in the rendered image. A point outside the bounds means the cell's left middle is
        // scrolled away.
        const CGRect f = cell->frame();
        const CGRect b = list->view()->bounds();
        const CGPoint p{f.minX() + 3, f.midY()};
        if (!b.contains(p))
            return std::nullopt;
        return CGPoint{p.x - b.minX(), p.y - b.minY()};
    }

    // The cells drawn red (selected), by item, from the rendered list.
    std::set<long> drawnSelected()
    {
        // Rendered at scale 1, so image pixels line up with the points samplePoint returns.
        const QImage img = UIRenderer::renderView(list->view(), 1);
        std::set<long> out;
        for (const auto &cell : list->visibleCells())
            if (auto p = samplePoint(cell); p && pixel(img, p->x, p->y, 1) == QColor(Qt::red))
                out.insert(list->pathOf(cell)->item);
        return out;
    }
};

TEST_P(SharedListTest, UpdatesMoveCellsAndSelectionWithTheirItems)
{
    // Item 5 is selected before any step, and each step's expectations follow from the steps
    // before it.
    list->select({0, 5});
    struct Step {
        const char *what;
        std::function<void()> change;
        std::vector<NSIndexPath> selectedAfter;
        std::vector<NSIndexPath> endedAfter; // cells reported leaving
    } steps[] = {
        {"delete two items above the selection",
         [&] {
             // Removing index 2 before index 1 keeps index 1 naming the original item 1. With
             // items 1 and 2 gone, the selected item 5 becomes 3.
             names.removeAt(2);
             names.removeAt(1);
             list->remove(items({1, 2}));
         },
         items({3}), items({1, 2})},
        {"insert one at the top",
         [&] {
             // Everything shifts down one, so the selection goes from 3 to 4.
             names.insert(0, "new");
             list->insert(items({0}));
         },
         items({4}), {}},
        {"insert below the selection",
         [&] {
             // Index 5 lies past the selection at 4, so the selection stays at 4.
             names.insert(5, "new 2");
             list->insert(items({5}));
         },
         items({4}), {}},
        {"delete the selected item",
         [&] {
             // Deleting the selected item leaves nothing selected, and its cell must be reported
             // leaving.
             names.removeAt(4);
             list->remove(items({4}));
         },
         {}, items({4})},
    };
    for (auto &step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        // The cells that stay must be the same objects afterwards, at their items' new paths.
        std::map<QString, const UIView *> before;
        for (const auto &cell : list->visibleCells())
            before[list->shownText(cell)] = cell.get();
        // The names change before the view is told, so the counts it reads already match the
        // update.
        step.change();
        settle();
        EXPECT_EQ(list->selected(), step.selectedAfter);
        std::set<long> wantDrawn;
        for (const auto &p : step.selectedAfter)
            wantDrawn.insert(p.item);
        // Selected items must also appear red in the rendered list.
        EXPECT_EQ(drawnSelected(), wantDrawn);
        // Off-screen items may scroll out after an insert; those that left must be reported too.
        std::set<NSIndexPath> ended(log.ended.begin(), log.ended.end());
        // Only the listed paths are required; extra endings caused by scrolling are allowed.
        for (const auto &p : step.endedAfter)
            EXPECT_TRUE(ended.count(p)) << "item " << p.item << " left unreported";
        // Any item on screen both before and after the change must keep the same cell object.
        for (const auto &cell : list->visibleCells()) {
            auto was = before.find(list->shownText(cell));
            if (was != before.end()) {
                EXPECT_EQ(was->second, cell.get()) << "a moved item's cell was made again";
            }
        }
        // asked holds new paths, so names.value gives the current item at each one; none of them
        // may be an item that was already on screen.
        for (const auto &p : log.asked)
            EXPECT_FALSE(before.count(names.value(int(p.item)))) << "asked again for moved item " << p.item;
        expectConsistent();
    }

    log.clear();
    list->select({0, 1});
    // With 39 names left, the reload keeps the same visible count, so each visible cell should end
    // once and be asked for once.
    const size_t shown = list->visibleCells().size();
    list->reload();
    settle();
    EXPECT_TRUE(list->selected().empty()) << "a reload clears the selection";
    EXPECT_TRUE(drawnSelected().empty());
    EXPECT_EQ(log.ended.size(), shown) << "every cell leaves on a reload";
    EXPECT_EQ(log.asked.size(), shown);
    expectConsistent();
}

TEST_P(SharedListTest, TapsSelectOneItemAndTellTheDelegateOfBoth)
{
    // Tapping a second item moves the single selection, so the delegate hears 3 deselected and 4
    // selected.
    tapItem(3);
    EXPECT_EQ(log.selected, items({3}));
    EXPECT_TRUE(log.deselected.empty());
    tapItem(4);
    EXPECT_EQ(log.deselected, items({3}));
    EXPECT_EQ(log.selected, items({3, 4}));
    EXPECT_EQ(list->selected(), items({4}));
    EXPECT_EQ(drawnSelected(), (std::set<long>{4}));

    // With selection off neither a tap nor a call selects, and nothing is reported.
    log.clear();
    list->setAllowsSelection(false);
    tapItem(1);
    // A programmatic select is tried as well; with selection off, item 4 must remain the only
    // selection.
    list->select({0, 2});
    EXPECT_TRUE(log.selected.empty());
    EXPECT_TRUE(log.deselected.empty());
    EXPECT_EQ(list->selected(), items({4}));
    EXPECT_EQ(drawnSelected(), (std::set<long>{4}));
}

TEST_P(SharedListTest, ScrollingKeepsCellsLookupsAndDelegateInStep)
{
    auto view = list->view();
    // Item 9 stays selected through every offset, so it must be drawn red exactly when its cell
    // exists and its sample point is on screen.
    list->select({0, 9});
    const CGFloat bottom = view->maximumContentOffset().y;
    // The offsets go down past several rows, reach the very bottom, then come back to the top, so
    // cells both leave and return.
    for (CGFloat y : {CGFloat(130), CGFloat(700), bottom, CGFloat(333), CGFloat(0)}) {
        SCOPED_TRACE(testing::Message() << "offset " << y);
        view->setContentOffset({0, y});
        settle();
        expectConsistent();
        auto cell = list->cellAt({0, 9});
        // count gives 0 or 1, which is compared with whether the cell is visible enough to sample.
        EXPECT_EQ(drawnSelected().count(9), cell && samplePoint(cell) ? 1u : 0u);
    }
    // A narrower list lays out again for its new width.
    view->setFrame(CGRectMake(0, 0, 300, 440));
    settle();
    EXPECT_EQ(view->contentSize().width, 300);
    expectConsistent();
}

// Names each instance by its parameter, so the cases read as .../grid and .../table.
INSTANTIATE_TEST_SUITE_P(BothLists, SharedListTest, testing::Values("grid", "table"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
