#pragma once

#include "components/downloads/DownloadEngine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

// One download on the network thread. It owns its connection (a download never waits behind
// others for a socket, so "no byte for a minute" always means the server stalled) and its
// partial file. Bytes are appended only while the reply provably continues the bytes on disk;
// otherwise the file restarts from zero.
class DownloadJob final : public QObject {
    Q_OBJECT
public:
    DownloadJob(DownloadEngine &engine, DownloadJobSpec spec);
    ~DownloadJob() override;

    void begin();
    // Ends the exchange and closes the file; removes it too when asked.
    void halt(bool removePartial);

private:
    void request(const QUrl &url);
    void onHeaders();
    void onReadyRead();
    void onFinished();
    bool acceptStatus(int status);
    bool restartFromZero();
    void finish();
    void fail(const QString &error, int code = 0);
    DownloadReport makeReport(DownloadReport::Kind kind) const;
    void reportProgress(bool force);
    bool flushToDisk(bool sync);
    void dropReply();
    void end();

    DownloadEngine &engine_;
    DownloadJobSpec spec_;
    QNetworkAccessManager *network_ = nullptr;
    QNetworkReply *reply_ = nullptr;
    QFile file_;
    QByteArray buffer_;

    QUrl currentUrl_;
    int redirects_ = 0;
    bool restartedOnce_ = false;
    bool ignoreBody_ = false;
    bool accepted_ = false;
    bool ended_ = false;

    long long offset_ = 0;      // bytes on disk when the request went out
    long long received_ = 0;    // bytes on disk now
    long long expectedEnd_ = -1; // the size the file has when this reply is complete
    long long writtenBack_ = 0; // writeback to the disk was started up to here
    QElapsedTimer sinceReport_;
    QTimer trailingReport_;
    QElapsedTimer sinceSample_;
    long long sampledBytes_ = 0;
    double speed_ = 0;
};
