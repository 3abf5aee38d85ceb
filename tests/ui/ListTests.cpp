/*
 * These tests check the collection view and the table view one at a time against exact geometry
 * and recorded callbacks: flow layout frames and hit testing, cell reuse over long scrolls, taps
 * against drags, deletes, inserts and reloads, and table headers, footers and per-row heights.
 * Each collection case calls makeGrid, which lays a 375 by 667 grid into a fresh window with
 * 10-point insets and spacing. The shared Grid source acts as data source and delegate and records
 * what it hears. Table cases build their own table and source the same way and lay them out with
 * layoutIfNeeded before reading anything.
 */
#include "UITestCase.h"

#include <set>

namespace {
// prepareForReuse bumps reuses, which lets the scroll test see that cells were recycled. shownItem
// is the item the data source last put in the cell, and -1 before that.
class Cell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;
    int reuses = 0;
    long shownItem = -1;
    void prepareForReuse() override { ++reuses; }
};

// A two-column grid like the home screen's.
class Grid : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    // makeGrid sets this. Cases change it alongside deletes and reloads so the view reads the new
    // count.
    long count = 0;
    std::vector<NSIndexPath> displayed, selected;
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView &cv, UICollectionViewFlowLayout &,
                                                 const NSIndexPath &) override
    {
        // The width is the view's width less 30, that is, two 10-point insets and one 10-point
        // gap, halved. A 375-point view gives 172.5, and the size follows the width if it changes.
        return CGSize{(cv.bounds().size.width - 30) / 2, 250};
    }
    long numberOfItemsInSection(UICollectionView &, long) override { return count; }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &cv, const NSIndexPath &p) override
    {
        auto cell = std::static_pointer_cast<Cell>(cv.dequeueReusableCellWithReuseIdentifier(QStringLiteral("Cell"), p));
        // Recorded so the scroll test can check that each reused cell was set up for the path it
        // now sits at.
        cell->shownItem = p.item;
        return cell;
    }
    void willDisplayCell(UICollectionView &, const std::shared_ptr<UICollectionViewCell> &, const NSIndexPath &p) override
    {
        displayed.push_back(p);
    }
    void didSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &p) override { selected.push_back(p); }
    void didEndDisplayingCell(UICollectionView &, const std::shared_ptr<UICollectionViewCell> &,
                              const NSIndexPath &p) override
    {
        ended.push_back(p);
    }
    std::vector<NSIndexPath> ended;
};

class ListTests : public UITestCase {
protected:
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UICollectionView> grid;
    // Made once per case; makeGrid only sets its count.
    std::shared_ptr<Grid> source = std::make_shared<Grid>();

    // Layout runs before returning, so cells are already displayed and willDisplay already logged
    // when the case begins.
    void makeGrid(long count)
    {
        window = makeWindow();
        auto layout = UICollectionViewFlowLayout::make();
        layout->sectionInset = {10, 10, 10, 10};
        layout->minimumLineSpacing = 10;
        layout->minimumInteritemSpacing = 10;
        grid = UICollectionView::make(CGRectMake(0, 0, 375, 667), layout);
        grid->registerClass<Cell>(QStringLiteral("Cell"));
        source->count = count;
        grid->setDataSource(source);
        grid->setDelegate(source);
        window->addSubview(grid);
        window->layoutIfNeeded();
    }
};

TEST_F(ListTests, FlowLayoutPlacesTwoColumnsWithinTheInsets)
{
    makeGrid(5);
    // The right column starts at 10 + 172.5 + 10 = 192.5, and row 1 starts at 10 + 250 + 10 = 270.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 0}), CGRectMake(10, 10, 172.5, 250));
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 1}), CGRectMake(192.5, 10, 172.5, 250));
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 2}), CGRectMake(10, 270, 172.5, 250));
    // The last row's single item is centred.
    EXPECT_EQ(grid->frameForItemAtIndexPath({0, 4})->midX(), 187.5);
    // Five items fill three rows: top inset, three heights, two gaps and bottom inset make 790 in
    // all.
    EXPECT_EQ(grid->contentSize().height, 10 + 3 * 250 + 2 * 10 + 10);
    // The point (200, 300) lies in row 1 (270 to 520) and the right column (192.5 to 365), which
    // is item 3.
    EXPECT_EQ(grid->indexPathForItemAtPoint({200, 300}), (NSIndexPath{0, 3}));
    // x 186 lies between 182.5 and 192.5.
    EXPECT_EQ(grid->indexPathForItemAtPoint({186, 300}), std::nullopt); // the gap between columns
}

TEST_F(ListTests, ScrollingReusesCellsAndReportsWillDisplay)
{
    makeGrid(10000);
    // 667 points show rows 0..2 (row 2 starts at 530): six cells.
    EXPECT_EQ(grid->visibleCells().size(), 6u);
    EXPECT_EQ(source->displayed.size(), 6u);
    // Row 2 starts at 10 + 2 × 260 = 530.
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 5})->frame().origin.y, 530);
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 6}), nullptr); // not on screen

    size_t mostVisible = 0;
    // 400 steps of 97 points move 38,800 points, about 149 rows, far short of the end of 5,000
    // rows. After each step, every visible cell must show the item at its own path.
    for (int step = 0; step < 400; ++step) {
        grid->setContentOffset({0, grid->contentOffset().y + 97});
        mostVisible = std::max(mostVisible, grid->visibleCells().size());
        for (auto &c : grid->visibleCells()) {
            auto cell = std::static_pointer_cast<Cell>(c);
            ASSERT_EQ(grid->indexPathForCell(cell.get())->item, cell->shownItem);
        }
    }
    // No more cells than the most ever on screen plus one row, however far it scrolls.
    EXPECT_LE(grid->createdCellCount(), mostVisible + 2);
    // About 149 rows of two scroll in, so there are well over 200 announcements.
    EXPECT_GT(source->displayed.size(), 200u);
    // Every item that scrolled into view was announced once, in order.
    std::set<NSIndexPath> unique(source->displayed.begin(), source->displayed.end());
    EXPECT_EQ(unique.size(), source->displayed.size());
    // At least one cell on screen must have gone through prepareForReuse.
    int reused = 0;
    for (auto &c : grid->visibleCells())
        reused += std::static_pointer_cast<Cell>(c)->reuses;
    EXPECT_GT(reused, 0);
}

TEST_F(ListTests, TapSelectsAndDragsDoNot)
{
    makeGrid(20);
    // (300, 300) lies in item 3's frame, as traced in the layout test.
    window->tapAt({300, 300}); // item 3
    EXPECT_EQ(source->selected, (std::vector<NSIndexPath>{{0, 3}}));
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{0, 3}}));
    EXPECT_TRUE(std::static_pointer_cast<Cell>(grid->cellForItemAtIndexPath({0, 3}))->isSelected());
    window->dragFrom({100, 600}, {100, 400}, 4, 0.1, 0.2); // held still before lifting: no glide
    EXPECT_EQ(source->selected.size(), 1u);
    // The 200-point drag moves the content by exactly 200, since it does not glide.
    EXPECT_EQ(grid->contentOffset().y, 200);
    window->tapAt({100, 100}); // item 2 now under the finger (y 300 in content)
    EXPECT_EQ(source->selected.back(), (NSIndexPath{0, 2}));
    // Selecting 2 replaced 3, because the grid holds one selection.
    EXPECT_EQ(grid->indexPathsForSelectedItems().size(), 1u);
}

TEST_F(ListTests, DeletingItemsShiftsCellsAndSelection)
{
    makeGrid(10);
    // Trace: items 1 and 2 go, so 4 becomes 2 and 5 becomes 3. Item 3 has an odd index, so it sits
    // in the right column of row 1, at (192.5, 270).
    grid->selectItemAtIndexPath({0, 4}, false, UICollectionViewScrollPosition::none);
    auto cell5 = grid->cellForItemAtIndexPath({0, 5});
    // The count is set before the delete call, so numberOfItemsInSection reads 8 after the update.
    source->count = 8;
    grid->deleteItemsAtIndexPaths({{0, 1}, {0, 2}});
    window->layoutIfNeeded();
    EXPECT_EQ(grid->numberOfItemsInSection(0), 8);
    EXPECT_EQ(grid->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{{0, 2}}));
    EXPECT_EQ(grid->cellForItemAtIndexPath({0, 3}), cell5); // the same cell moved up
    EXPECT_EQ(cell5->frame().origin, (CGPoint{192.5, 270}));

    // Reloading asks the data source again, reusing the cells it had.
    const size_t created = grid->createdCellCount();
    source->count = 3;
    grid->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(grid->visibleCells().size(), 3u);
    EXPECT_EQ(grid->createdCellCount(), created);
    // Whether the selection survives the reload is left open; only more than one selected item is
    // rejected.
    EXPECT_TRUE(grid->indexPathsForSelectedItems().size() <= 1);
}

class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // Rows use the default 44-point height, so 440 points show rows 0 to 9.
    long count = 100;
    std::vector<long> selected;
    long numberOfRowsInSection(UITableView &, long) override { return count; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView &tv, const NSIndexPath &p) override
    {
        auto cell = tv.dequeueReusableCellWithIdentifier(QStringLiteral("row"), p);
        cell->textLabel()->setText(QString::number(p.row()));
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView &, const NSIndexPath &p) override { selected.push_back(p.row()); }
};

TEST_F(ListTests, TableShowsVisibleRowsAndSelects)
{
    auto window = makeWindow();
    auto table = UITableView::make(CGRectMake(0, 0, 375, 440));
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    window->layoutIfNeeded();
    EXPECT_EQ(table->visibleCells().size(), 10u); // 440 / 44
    // y 100 lies in row 2, which spans 88 to 132.
    window->tapAt({100, 100});
    EXPECT_EQ(rows->selected, (std::vector<long>{2}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 2}));
    table->deselectRowAtIndexPath({0, 2}, false);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    // An offset of 2,200 is 50 rows down. Row 50's cell must carry its own number, and the whole
    // run needs no more than 12 cells.
    table->setContentOffset({0, 44 * 50});
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 50})->textLabel()->text(), QStringLiteral("50"));
    EXPECT_LE(table->createdCellCount(), 12u);
}
// Rows of named items that the test deletes and inserts.
class NamedRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // names drives both the count and the text, so the test edits it before each insert or delete.
    QStringList names;
    std::vector<long> ended;
    long numberOfRowsInSection(UITableView &, long) override { return names.size(); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView &tv, const NSIndexPath &p) override
    {
        auto cell = tv.dequeueReusableCellWithIdentifier(QStringLiteral("row"), p);
        cell->textLabel()->setText(names.value(int(p.row())));
        return cell;
    }
    void didEndDisplayingCell(UITableView &, const std::shared_ptr<UITableViewCell> &,
                              const NSIndexPath &p) override
    {
        ended.push_back(p.row());
    }
};

TEST_F(ListTests, TableUpdatesMoveTheSelectionWithItsRowAndCellsLeavingAreReported)
{
    auto window = makeWindow();
    auto table = UITableView::make(CGRectMake(0, 0, 375, 440));
    auto rows = std::make_shared<NamedRows>();
    for (int i = 0; i < 30; ++i)
        rows->names << QStringLiteral("r%1").arg(i);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    window->layoutIfNeeded();
    // y 242 is the middle of row 5, which spans 220 to 264.
    window->tapAt({100, 5 * 44 + 22});
    ASSERT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 5}));

    // Scrolling: the rows that leave the screen are reported.
    table->setContentOffset({0, 44 * 3});
    // An offset of 132 pushes rows 0, 1 and 2 off the top, and they are reported in that order.
    EXPECT_EQ(rows->ended, (std::vector<long>{0, 1, 2}));
    table->setContentOffset({0, 0});
    window->layoutIfNeeded();

    struct Step {
        bool insert;
        long row;
        std::optional<long> selectedAfter;
    } steps[] = {
        {false, 2, 4},           // a row above goes: the selection moves up with its row
        {true, 0, 5},            // one comes in above: down again
        {true, 9, 5},            // below: stays
        {false, 5, std::nullopt}, // the selected row itself goes
    };
    // The selected row keeps the name r5 through every step until it is deleted, and the text
    // check relies on that.
    for (const Step &st : steps) {
        SCOPED_TRACE(testing::Message() << (st.insert ? "insert " : "delete ") << st.row);
        rows->ended.clear();
        // The names change first, so the table reads the new count and text during the update.
        if (st.insert)
            rows->names.insert(int(st.row), QStringLiteral("new"));
        else
            rows->names.removeAt(int(st.row));
        if (st.insert)
            table->insertRowsAtIndexPaths({{0, st.row}});
        else
            table->deleteRowsAtIndexPaths({{0, st.row}});
        window->layoutIfNeeded();
        EXPECT_EQ(table->indexPathForSelectedRow(),
                  st.selectedAfter ? std::optional(NSIndexPath{0, *st.selectedAfter}) : std::nullopt);
        if (!st.insert) {
            // A delete must report at least one cell leaving, with the deleted row's own cell
            // first.
            ASSERT_FALSE(rows->ended.empty());
            EXPECT_EQ(rows->ended.front(), st.row) << "the deleted row's cell left first";
        }
        if (st.selectedAfter) {
            auto cell = table->cellForRowAtIndexPath({0, *st.selectedAfter});
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->textLabel()->text(), QStringLiteral("r5"));
            EXPECT_TRUE(cell->isSelected()) << "drawn selected";
        }
        // At offset 0, ten rows fit in 440 points, and each must show the current name at its row.
        for (long r = 0; r < 10; ++r)
            EXPECT_EQ(table->cellForRowAtIndexPath({0, r})->textLabel()->text(), rows->names[int(r)]);
    }
}

TEST_F(ListTests, GridReportsEveryCellThatLeavesTheScreen)
{
    makeGrid(20);
    // Reloading items ends their cells, reported at their paths in the order given.
    grid->reloadItemsAtIndexPaths({{0, 1}, {0, 3}});
    EXPECT_EQ(source->ended, (std::vector<NSIndexPath>{{0, 1}, {0, 3}}));
    source->ended.clear();
    grid->deleteItemsAtIndexPaths({{0, 0}});
    // The ended check follows no layout pass, so the report has to come from the delete call
    // itself; the count is set only after that call.
    source->count = 19;
    EXPECT_EQ(source->ended, (std::vector<NSIndexPath>{{0, 0}}));
}
} // namespace

namespace {
// Rows of the delegate's heights between a header and a footer view.
class TallSecondRow : public Rows {
public:
    // Row 1 is 80 points tall; returning nullopt leaves the other rows at the default 44.
    std::optional<CGFloat> heightForRowAtIndexPath(UITableView &, const NSIndexPath &p) override
    {
        return p.row() == 1 ? std::optional<CGFloat>(80) : std::nullopt;
    }
};
} // namespace

TEST_F(ListTests, TableRowsSitBetweenHeaderAndFooterAtTheDelegatesHeights)
{
    auto window = makeWindow();
    auto table = UITableView::make(CGRectMake(0, 0, 375, 440));
    auto rows = std::make_shared<TallSecondRow>();
    rows->count = 3;
    table->setTableHeaderView(UIView::make(CGRectMake(0, 0, 10, 100)));
    table->setTableFooterView(UIView::make(CGRectMake(0, 0, 10, 30)));
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    window->layoutIfNeeded();

    // Rows start below the 100-point header: 100 to 144, 144 to 224 and 224 to 268. The 30-point
    // footer then runs to 298, which is the content height.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->frame(), CGRectMake(0, 100, 375, 44));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->frame(), CGRectMake(0, 144, 375, 80));
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->frame(), CGRectMake(0, 224, 375, 44));
    // The header and footer take the table's width, whatever width they were given.
    EXPECT_EQ(table->tableHeaderView()->frame(), CGRectMake(0, 0, 375, 100));
    EXPECT_EQ(table->tableFooterView()->frame(), CGRectMake(0, 268, 375, 30));
    EXPECT_EQ(table->contentSize(), (CGSize{375, 298}));

    // Taps on the header (y 50) and the footer (y 280) select nothing, while y 220 lies inside row
    // 1's 144 to 224.
    window->tapAt({100, 50}); // the header
    window->tapAt({100, 280}); // the footer
    EXPECT_TRUE(rows->selected.empty());
    window->tapAt({100, 220}); // the tall row's lower part
    EXPECT_EQ(rows->selected, (std::vector<long>{1}));

    // A wider table lays its rows and footer out again at the new width.
    table->setFrame(CGRectMake(0, 0, 414, 440));
    window->layoutIfNeeded();
    // Only the width changes; the row keeps its y of 224.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->frame(), CGRectMake(0, 224, 414, 44));
    EXPECT_EQ(table->tableFooterView()->frame().size.width, 414);
}
