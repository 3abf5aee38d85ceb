#pragma once

// Registers the catalogue screens (browse/) with the storyboard's class registry. The program
// calls it once at start-up, before the storyboard is loaded.
void registerBrowseClasses();
