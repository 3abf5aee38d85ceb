#pragma once

#include "platform/ui/core/Geometry.h"

// The home grid's rules by row, apart from the screen so they read as one table.
namespace HomeFeedRules {

// Two items share a row; the featured rows (below featuredCount) are half as tall as the screen,
// the others half as tall as the grid.
CGSize itemSize(long row, long featuredCount, CGSize screen, CGSize grid);

// The first 13 rows play the entry animation, every time they are displayed.
bool animatesEntry(long row);

// The row whose display asks for the next page: six before the end of the list, and only while
// that row is at most 129 (a list of 136 items or more pages no further).
bool isPagingTrigger(long row, long itemCount);

// The rows whose display asks for an interstitial.
bool isInterstitialTrigger(long row);

// The launches that ask for the store-review prompt: the third, and every fifth.
bool asksForReview(long long runCount);

} // namespace HomeFeedRules
