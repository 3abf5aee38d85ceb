#pragma once

#include <QString>

// The app's home folder (the phone's app container): $MIRVO_HOME, else $XDG_DATA_HOME/mirvo,
// else ~/.local/share/mirvo. Folders are made on first use.
namespace AppHome {
QString path();
QString documents();   // Documents/
QString preferences(); // Library/Preferences/
QString caches();      // Library/Caches/
QString library();     // Library/

// Tests point the home at a temporary folder; an empty path returns to the environment's rule.
void setPathForTesting(const QString &path);
} // namespace AppHome
