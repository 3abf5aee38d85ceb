#pragma once

// Registers the platform's own classes (views, controls, lists, controllers) with the class
// registry, with their storyboard keys. Safe to call more than once; storyboards and nibs call it
// before loading.
void registerUIKitClasses();
