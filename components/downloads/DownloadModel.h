#pragma once

#include <QString>

#include <optional>

// A size or a speed as the downloads screen writes it: a number and its unit ("MB").
struct DownloadAmount {
    float value = 0;
    QString unit;
};

// What a task is doing. The screens show it as the manager's status text (statusText()).
enum class DownloadStatus { downloading, paused, failed };

struct DownloadRemainingTime {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

// One task of the download manager, as the screens read it. Tasks are shared: the manager updates
// the same object that a cell shows. `identifier` stays the same for the life of the task (and
// across restarts), so a task can be found again after others came and went.
class DownloadModel final {
public:
    unsigned long long identifier = 0;
    QString fileName;
    QString fileURL;
    QString destinationPath; // the folder the finished file goes to
    DownloadStatus status = DownloadStatus::downloading;

    float progress = 0; // 0 to 1
    std::optional<DownloadRemainingTime> remainingTime;
    std::optional<DownloadAmount> totalFileSize;
    std::optional<DownloadAmount> downloadedFileSize;
    std::optional<DownloadAmount> speed; // per second

    // The same in bytes; totalBytes is -1 while the server has not said.
    long long totalBytes = -1;
    long long receivedBytes = 0;
    double bytesPerSecond = 0;

    // Where the finished file ends up (set when the task finishes).
    QString finishedPath;

    // The status as the screens show it: "Downloading...", "Paused" or "Failed".
    QString statusText() const { return textOf(status); }
    static QString textOf(DownloadStatus status);

    // A byte count in the unit that fits it (1024 to the kilobyte).
    static DownloadAmount amountForBytes(double bytes);
};
