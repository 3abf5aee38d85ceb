#pragma once

// What the desktop needs before the application starts: the app's name and version, and the
// offscreen platform when there is no display to show a window on.
void prepareDesktopEnvironment();

// Frames, text and views' drawings are bitmaps of a few hundred kilobytes made and dropped many
// times a second. By default the allocator hands such memory back to the system as soon as it is
// free and maps large blocks afresh, so each new bitmap faulted its pages in again: on a virtual
// machine that was most of a redrawn frame's cost. This keeps freed memory for reuse (the app
// and its benchmarks call it first thing).
void keepFreedMemoryForReuse();
