#include "watch/HomeDetailViewController.h"

// Waits for the download manager.
void HomeDetailViewController::startDownload(const QString &, int) {}
