#pragma once

// Registers the watching screens (detail, downloads, live TV) and their views with the
// storyboard's class registry. The app layer calls it once, before the storyboard is loaded.
void registerWatchClasses();
