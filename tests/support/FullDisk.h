#pragma once

#include <QProcessEnvironment>
#include <QString>

// A real full disk for one child process: this test program runs again with only the named test,
// every file it writes limited to limitBytes (RLIMIT_FSIZE; SIGXFSZ ignored, so a write past the
// limit fails with EFBIG as a write to a full disk fails with ENOSPC). The child knows it is the
// child by the variable MIRVO_FULL_DISK_CHILD=1 in its environment.
struct FullDiskRun {
    int exitCode = -1;   // -1 when it did not start or did not end normally
    QString output;      // standard output and error together
};
FullDiskRun runTestOnFullDisk(const QString &gtestName, QProcessEnvironment env, long long limitBytes);
bool isFullDiskChild();
