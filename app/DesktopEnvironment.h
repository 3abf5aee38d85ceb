#pragma once

// What the desktop needs before the application starts: the app's name and version, and the
// offscreen platform when there is no display to show a window on.
void prepareDesktopEnvironment();
