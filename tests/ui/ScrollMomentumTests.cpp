/*
 * Drives a scroll view with simulated mouse flicks on the virtual run-loop clock, then samples its
 * content offset once per 60 Hz frame while it glides. `flick` advances the clock between touches,
 * so release speed and timing are exact. The first test checks glide distance, deceleration,
 * resting at a finger-only offset and bouncing at either end. The second checks that a tap during
 * a glide stops it without selecting an item.
 */
#include "UITestCase.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <cmath>

namespace {
class ScrollMomentumTests : public UITestCase {
protected:
    // Recreated for each case, because `resetForTesting` is called before every `makeWindow`.
    std::shared_ptr<UIWindow> window;

    // A vertical flick as the desktop sends it: moves every `stepMs`, then the button comes up
    // `holdMs` after the last move (a real release is never at the same instant).
    void flick(CGPoint from, CGPoint to, int steps, double stepMs, double holdMs)
    {
        // This cast relies on the test setup installing a virtual clock on the main run loop; time
        // only moves when `advance` is called.
        auto &clock = static_cast<VirtualClock &>(NSRunLoop::mainRunLoop().clock());
        window->sendTouch(UITouchPhase::began, from);
        for (int i = 1; i <= steps; ++i) {
            clock.advance(stepMs / 1000);
            // Moves are spaced evenly along the line, so step i of 6 lies i/6 of the way from
            // `from` to `to`.
            const double f = double(i) / steps;
            window->sendTouch(UITouchPhase::moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        clock.advance(holdMs / 1000);
        window->sendTouch(UITouchPhase::ended, to);
    }
    // The content offset at each 60 Hz frame after the release, until it rests (6 s at most).
    std::vector<double> framesAfterRelease(const std::shared_ptr<UIScrollView> &scroll)
    {
        // The first entry is the offset at release, and later entries follow frame by frame; at
        // most 360 frames (6 s) are sampled.
        std::vector<double> ys{scroll->contentOffset().y};
        for (int i = 0; i < 360 && scroll->isDecelerating(); ++i) {
            advance(1.0 / 60);
            ys.push_back(scroll->contentOffset().y);
        }
        return ys;
    }
};

TEST_F(ScrollMomentumTests, AFlickGlidesDeceleratesAndBouncesAtTheEnds)
{
    // 300 points in 48 ms, lifted 5 ms later: the finger's speed is 300 / 0.053 s.
    const double speed = 300 / 0.053;
    // The normal rate (0.998 per ms) carries a glide v * 0.998 / (1 - 0.998) / 1000 seconds' worth.
    const double travel = speed * 0.499;
    // With the speed above, `travel` comes to about 5660 * 0.499, roughly 2825 points of glide.
    struct Case {
        const char *name;
        double contentHeight, startY;
        CGPoint from, to;
        double holdMs;
        double restY;    // where it comes to rest; NAN: measured against `travel`
        bool passesEdge; // runs past an edge before coming back to it
    } cases[] = {
        {"flick up, lifted 5 ms after the last move", 20000, 0, {100, 600}, {100, 300}, 5, NAN, false},
        {"flick held still 150 ms before lifting", 20000, 0, {100, 600}, {100, 300}, 150, 300, false},
        {"flick into the end of a short list", 1500, 0, {100, 600}, {100, 300}, 5, 1500 - 667, true},
        {"flick down at the top", 20000, 0, {100, 300}, {100, 600}, 5, 0, true},
        {"flick back up from far down", 20000, 9000, {100, 300}, {100, 600}, 5, NAN, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UIWindow::resetForTesting();
        window = makeWindow();
        auto scroll = UIScrollView::make(CGRectMake(0, 0, 375, 667));
        scroll->setContentSize({375, c.contentHeight});
        scroll->setContentOffset({0, c.startY});
        window->addSubview(scroll);
        // Six moves 8 ms apart give the 48 ms, 300-point drag the speed assumes.
        flick(c.from, c.to, 6, 8, c.holdMs);
        const std::vector<double> ys = framesAfterRelease(scroll);
        EXPECT_FALSE(scroll->isDecelerating()) << "still gliding after 6 s";
        const double released = ys.front(), rest = ys.back();
        // Dragging the finger up raises the content offset, so positive direction means increasing
        // y.
        const double direction = c.to.y < c.from.y ? 1 : -1;
        if (std::isnan(c.restY)) {
            // Several screens, frame by frame slower and slower, without stopping early.
            EXPECT_NEAR((rest - released) * direction, travel, travel * 0.02 + 10);
            EXPECT_GT((rest - released) * direction, 3 * 667);
            ASSERT_GT(ys.size(), 60u);
            EXPECT_GT((ys[1] - ys[0]) * direction, 60) << "the first frame after the release moves on at speed";
            // Each frame's step may be no larger than the one before, apart from a 1e-9 rounding
            // allowance, so the glide slows steadily.
            for (size_t i = 2; i < ys.size(); ++i)
                EXPECT_LE((ys[i] - ys[i - 1]) * direction, (ys[i - 1] - ys[i - 2]) * direction + 1e-9)
                    << "frame " << i;
        } else {
            EXPECT_DOUBLE_EQ(rest, c.restY);
        }
        // `furthest` is the extreme offset reached in the flick's direction; without a bounce it
        // never goes beyond where the view rests.
        double furthest = rest;
        for (double y : ys)
            furthest = direction > 0 ? std::max(furthest, y) : std::min(furthest, y);
        if (c.passesEdge) {
            EXPECT_GT((furthest - rest) * direction, 20) << "a bounce runs past the edge";
            EXPECT_LT((furthest - rest) * direction, 250) << "and not a screen past it";
        } else {
            EXPECT_DOUBLE_EQ(furthest, rest);
        }
    }
}

// Items 100 points high in one column.
class Column : public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
public:
    // Item indices in the order the delegate saw them selected; an empty list means no tap opened
    // anything.
    std::vector<long> selected;
    std::optional<CGSize> sizeForItemAtIndexPath(UICollectionView &cv, UICollectionViewFlowLayout &,
                                                 const NSIndexPath &) override
    {
        return CGSize{cv.bounds().size.width, 100};
    }
    long numberOfItemsInSection(UICollectionView &, long) override { return 500; }
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(UICollectionView &cv, const NSIndexPath &p) override
    {
        return cv.dequeueReusableCellWithReuseIdentifier(QStringLiteral("Cell"), p);
    }
    void didSelectItemAtIndexPath(UICollectionView &, const NSIndexPath &p) override { selected.push_back(p.item); }
};

TEST_F(ScrollMomentumTests, ATapDuringTheGlideStopsItAndOpensNothing)
{
    window = makeWindow();
    auto layout = UICollectionViewFlowLayout::make();
    // With no spacing between lines, item n spans content y from 100n to 100n + 100, which is what
    // the index check at the end relies on.
    layout->minimumLineSpacing = 0;
    auto grid = UICollectionView::make(CGRectMake(0, 0, 375, 667), layout);
    grid->registerClass<UICollectionViewCell>(QStringLiteral("Cell"));
    auto column = std::make_shared<Column>();
    grid->setDataSource(column);
    grid->setDelegate(column);
    window->addSubview(grid);
    // Lays out the cells before the flick so the collection view can be hit-tested and scrolled.
    window->layoutIfNeeded();

    flick({100, 600}, {100, 300}, 6, 8, 5);
    advance(0.2);
    ASSERT_TRUE(grid->isDecelerating());
    window->tapAt({100, 300});
    // The offset at the moment the tap stops the glide; one second later it must be unchanged.
    const double caught = grid->contentOffset().y;
    advance(1);
    EXPECT_FALSE(grid->isDecelerating());
    EXPECT_EQ(grid->contentOffset().y, caught) << "the tap stopped the glide";
    EXPECT_TRUE(column->selected.empty()) << "the tap that stops a glide opens no item";
    EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());

    // Once it rests, taps open items again.
    window->tapAt({100, 300});
    // The tap at window y 300 hits content y caught + 300; for example, with caught = 1234.5 that
    // is 1534.5, which falls in item 15.
    EXPECT_EQ(column->selected, (std::vector<long>{long(std::floor((caught + 300) / 100))}));
}
} // namespace
