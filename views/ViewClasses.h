#pragma once

// Registers the shared views (and the star rating view and ad banner they use) with the
// storyboard's class registry, so that storyboard scenes and prototype cells can make them by
// name. The program calls it once at start-up, before the storyboard is loaded.
void registerViewClasses();
