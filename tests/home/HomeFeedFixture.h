#pragma once

#include "fixtures/CatalogueTestCase.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>

class HomeViewController;
class UICollectionView;

// n records "Film 0" (oldest) .. "Film n-1" (newest) under keys k0000...
QJsonObject homeRecords(int n);
QString homeKey(int i);

// The app's storyboard in a window, its tab bar showing the home feed over a catalogue the test
// fills: the embedded store by default (no sample catalogue), or whatever the test configured.
class HomeFeedTest : public CatalogueTestCase {
protected:
    void TearDown() override;

    // Writes the two nodes through the client without waiting (the store applies writes before
    // later reads).
    void seed(const QJsonValue &home, const QJsonValue &banner);
    // Shows the tab bar with the home feed and (embedded store) waits until its two reads have
    // answered.
    void open(bool waitForFirstPage = true);
    // Scrolls down with the mouse wheel, a step at a time, to the end of the grid.
    void wheelToEnd(double step = 200);
    void wheelToTop();
    // Waits for the list to hold n items (first page or further pages arriving).
    bool waitForCount(size_t n);

    // The titles of the grid's visible cells by row, as drawn in their labels.
    QStringList visibleTitles() const;
    // Every title of the list, as the grid would show it row by row.
    QStringList listTitles() const;
    QStringList consoleLines(const QString &line) const;

    std::shared_ptr<HomeViewController> homeScreen;
    std::shared_ptr<UICollectionView> grid;
};
