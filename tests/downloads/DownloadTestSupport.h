/*
 * Shared helpers for the download tests. EventRecorder is a manager delegate that turns each
 * callback into a "kind:index" string, so a test can compare the order of events as one
 * QStringList. It also keeps the last failure text, the last missing-destination location and the
 * restored tasks. sampleFilm builds known bytes for a MediaServer to serve, and sha and fileSha
 * let a test compare a downloaded file with those bytes.
 */
#pragma once

#include "AppTestCase.h"
#include "components/downloads/DownloadManager.h"
#include "fixtures/MediaServer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

// Records the manager's events as "kind:index" lines, with the last error and location.
class EventRecorder final : public DownloadManagerDelegate {
public:
    // One entry per event in arrival order, e.g. "started:0" then "finished:0"; progress events
    // are not listed here.
    QStringList events;
    QString lastError;
    QString lastLocation;
    std::vector<DownloadTaskPtr> restored;

    void downloadTaskStarted(const DownloadTaskPtr &, long i) override { events << QString("started:%1").arg(i); }
    void interruptedTasksRestored(const std::vector<DownloadTaskPtr> &t) override
    {
        restored = t;
        events << QString("restored:%1").arg(t.size());
    }
    // Progress only bumps a counter, so event lists don't depend on how many chunks arrived.
    void downloadTaskProgressed(const DownloadTaskPtr &, long) override { ++progress; }
    void downloadTaskPaused(const DownloadTaskPtr &, long i) override { events << QString("paused:%1").arg(i); }
    void downloadTaskResumed(const DownloadTaskPtr &, long i) override { events << QString("resumed:%1").arg(i); }
    void downloadTaskCancelled(const DownloadTaskPtr &, long i) override { events << QString("cancelled:%1").arg(i); }
    void downloadTaskFinished(const DownloadTaskPtr &, long i) override { events << QString("finished:%1").arg(i); }
    void downloadTaskFailed(const NSError &e, const DownloadTaskPtr &, long i) override
    {
        lastError = e.localizedDescription();
        events << QString("failed:%1").arg(i);
    }
    void downloadDestinationMissing(const DownloadTaskPtr &, long i, const QString &location) override
    {
        lastLocation = location;
        events << QString("missing:%1").arg(i);
    }
    // True once any terminal event is recorded; the anchored pattern matches the kind prefix only,
    // so "restored:1" or "paused:0" never count.
    bool ended() const
    {
        return !events.filter(QRegularExpression("^(finished|failed|cancelled):")).isEmpty();
    }
    int progress = 0;
};

// A few megabytes that never repeat at a short period.
inline QByteArray sampleFilm(int size = 3 * 1024 * 1024 + 123)
{
    // The default size is 3 MiB plus 123 bytes, not a whole number of MiB. Uninitialized skips the
    // zero fill, since the buffer is filled on the next line.
    QByteArray data(size, Qt::Uninitialized);
    MediaServer::patternAt(7, data.data(), size);
    return data;
}

inline QByteArray sha(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

inline QByteArray fileSha(const QString &path)
{
    QFile f(path);
    // An unreadable or absent file yields the text "missing", so an equality check against sha()
    // fails with a readable value.
    if (!f.open(QIODevice::ReadOnly))
        return "missing";
    QCryptographicHash h(QCryptographicHash::Sha256);
    // addData reads the open device through to its end, so the whole file is hashed without
    // loading it at once.
    h.addData(&f);
    return h.result().toHex();
}

// Google Test picks up this overload when printing a QStringList in a failure message, e.g.
// "[Newest, Middle, Oldest]".
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(", ").toStdString() << ']';
}
