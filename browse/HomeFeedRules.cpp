/*
 * Holds the home grid's row rules as stateless functions of the row, the item count or the launch
 * count, which the screen consults when it sizes, displays or pages rows.
 */
#include "browse/HomeFeedRules.h"

namespace HomeFeedRules {

namespace {
constexpr long kAnimatedRows = 13;
constexpr long kRowsBeforeEnd = 6;
constexpr long kLastPagingRow = 129;
} // namespace

CGSize itemSize(long row, long featuredCount, CGSize screen, CGSize grid)
{
    const CGFloat width = (screen.width - 10) * 0.5;
    const CGFloat height = row < featuredCount ? (screen.height - 1.5) * 0.5 : (grid.height - 2) * 0.5;
    return {width, height};
}

bool animatesEntry(long row)
{
    return row >= 0 && row < kAnimatedRows;
}

bool isPagingTrigger(long row, long itemCount)
{
    // For example, 30 items trigger at row 24; with 136 items the row would be 130, above 129, so
    // nothing triggers.
    return row == itemCount - kRowsBeforeEnd && row <= kLastPagingRow;
}

bool isInterstitialTrigger(long row)
{
    return row == 60 || row == 95 || row == 130;
}

bool asksForReview(long long runCount)
{
    // Launch 3 prompts, as do 5, 10, 15 and so on; launch 0 never does.
    return runCount == 3 || (runCount != 0 && runCount % 5 == 0);
}

} // namespace HomeFeedRules
