#include "browse/HomeViewController.h"

// The cast button's picker and the device discovery started at load. Until the casting client
// lands they do nothing: the button is still enabled or hidden by the "Banner" switch.
void HomeViewController::startCastDiscovery() {}

void HomeViewController::showCast(const std::shared_ptr<UIResponder> &) {}
