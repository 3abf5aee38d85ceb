#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class DownloadJob;

// How many redirects a download follows.
inline constexpr int kMaxDownloadRedirects = 10;

// A running download reports its progress at most this often. Each report refreshes the task's
// cell on the downloads screen (and writes that screen's console line), so once a second: the
// speed and the time left are per second anyway, and ten lines a second were noise.
inline constexpr int kProgressReportMs = 1000;

// What the manager asks the network thread to fetch.
struct DownloadJobSpec {
    unsigned long long id = 0;
    unsigned generation = 0; // reports carry it, so the manager can drop those of a stopped run
    QUrl url;
    QString destinationFolder;
    QString fileName;    // the finished file's name in destinationFolder (one path component)
    QString partialPath; // beside the destination
    QString stagingFolder; // where a finished file waits when its destination folder is gone
    QString validator;   // "etag:<value>" or "date:<Last-Modified>" from an earlier reply, or empty
    long long totalBytes = -1;
};

// What the network thread reports back, on its own thread (the manager hands it to the main one).
struct DownloadReport {
    enum Kind { Responded, Progress, Finished, DestinationMissing, Failed };
    Kind kind = Progress;
    unsigned long long id = 0;
    unsigned generation = 0;
    long long receivedBytes = 0;
    long long totalBytes = -1;
    double bytesPerSecond = 0;
    QString validator; // Responded
    QString path;      // Finished: the final file; DestinationMissing: where the file waits
    QString error;     // Failed
    int errorCode = 0;
};

// Lives on the manager's network thread and runs every job there: the HTTP exchange, the partial
// file, the checks that a reply belongs to the bytes already on disk, and the final rename.
class DownloadEngine final : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const DownloadReport &)>;
    explicit DownloadEngine(Sink sink);
    ~DownloadEngine() override;

    // Each on the engine's thread.
    void start(const DownloadJobSpec &spec);
    // Stops the job, flushes and closes its partial file (kept for a later resume).
    void stop(unsigned long long id);
    // Stops the job and removes its partial file.
    void cancel(unsigned long long id, const QString &partialPath);
    void stopAll();

    void report(const DownloadReport &r) const { sink_(r); }
    void jobEnded(unsigned long long id);

private:
    Sink sink_;
    QHash<unsigned long long, DownloadJob *> jobs_;
};
