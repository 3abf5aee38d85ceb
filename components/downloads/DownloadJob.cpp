#include "components/downloads/DownloadJob.h"

#include "components/downloads/DownloadFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Writes of 256 KB: on the machines measured, 1 MB writes into the page cache ran 3 to 4 times
// slower than writes of 16 to 256 KB (dd: 1.2 GB/s against 220-330 MB/s).
constexpr qint64 kChunk = 256 << 10;
// The reply keeps at most this much in memory when the disk is slower than the network.
constexpr qint64 kReplyBuffer = 4 << 20;
// Every write goes straight to the kernel (the file is unbuffered), so a killed app loses nothing;
// writeback to the disk is started every few megabytes so that the sync at the end finds little
// left to do, without waiting for it on the way.
constexpr qint64 kWritebackEvery = 16 << 20;
constexpr double kSpeedWindowSeconds = 3.0;

// An ETag names one version of a file exactly; a weak one may not be used in If-Range, so the
// modification date stands in for it then.
QString validatorOf(const QNetworkReply &reply)
{
    const QByteArray etag = reply.rawHeader("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return QStringLiteral("etag:") + QString::fromLatin1(etag);
    const QByteArray date = reply.rawHeader("Last-Modified").trimmed();
    if (!date.isEmpty())
        return QStringLiteral("date:") + QString::fromLatin1(date);
    return {};
}

QByteArray ifRangeValue(const QString &validator)
{
    return validator.mid(validator.indexOf(':') + 1).toLatin1();
}

struct ContentRange {
    long long first = -1, last = -1, total = -1; // total -1: "*"
};

std::optional<ContentRange> parseContentRange(const QByteArray &value)
{
    static const QRegularExpression re(QStringLiteral(R"(^bytes\s+(?:(\d{1,18})-(\d{1,18})|\*)/(\d{1,18}|\*)$)"));
    const auto m = re.match(QString::fromLatin1(value.trimmed()));
    if (!m.hasMatch())
        return std::nullopt;
    ContentRange r;
    if (m.capturedLength(1)) {
        r.first = m.captured(1).toLongLong();
        r.last = m.captured(2).toLongLong();
        if (r.last < r.first)
            return std::nullopt;
    }
    if (m.captured(3) != QLatin1String("*"))
        r.total = m.captured(3).toLongLong();
    return r;
}

bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

DownloadJob::DownloadJob(DownloadEngine &engine, DownloadJobSpec spec)
    : engine_(engine), spec_(std::move(spec)), buffer_(kChunk, Qt::Uninitialized)
{
    trailingReport_.setSingleShot(true);
    connect(&trailingReport_, &QTimer::timeout, this, [this] {
        if (!ended_)
            reportProgress(false);
    });
}

DownloadJob::~DownloadJob()
{
    dropReply();
}

void DownloadJob::begin()
{
    QDir().mkpath(spec_.destinationFolder);
    file_.setFileName(spec_.partialPath);
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        fail(QStringLiteral("Cannot write the file %1: %2").arg(spec_.partialPath, file_.errorString()));
        return;
    }
    long long onDisk = file_.size();
    // Bytes on disk are worth keeping only when the server can prove it still serves that file.
    if (onDisk > 0 && (spec_.validator.isEmpty() || (spec_.totalBytes >= 0 && onDisk > spec_.totalBytes))) {
        file_.resize(0);
        onDisk = 0;
    }
    offset_ = received_ = onDisk;
    file_.seek(onDisk);
    writePartialFileNote(file_.handle(), {spec_.url.toString(), spec_.validator, spec_.totalBytes});
    network_ = new QNetworkAccessManager(this);
    writtenBack_ = onDisk;
    request(spec_.url);
}

void DownloadJob::request(const QUrl &url)
{
    currentUrl_ = url;
    accepted_ = false;
    ignoreBody_ = false;
    expectedEnd_ = -1;
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Byte offsets must be those of the file itself, never of a compressed form of it.
    req.setRawHeader("Accept-Encoding", "identity");
    req.setRawHeader("User-Agent", "Mirvo");
    if (offset_ > 0) {
        req.setRawHeader("Range", "bytes=" + QByteArray::number(offset_) + '-');
        req.setRawHeader("If-Range", ifRangeValue(spec_.validator));
    }
    reply_ = network_->get(req);
    reply_->setReadBufferSize(kReplyBuffer);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &DownloadJob::onHeaders);
    connect(reply_, &QNetworkReply::readyRead, this, &DownloadJob::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &DownloadJob::onFinished);
    sinceSample_.start();
    sampledBytes_ = received_;
}

void DownloadJob::onHeaders()
{
    if (!reply_ || accepted_ || ended_)
        return;
    const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid() && currentUrl_.isLocalFile()) {
        // A local file has no status: it is the whole file, as a 200 would be.
        acceptStatus(200);
        return;
    }
    if (!code.isValid())
        return;
    const int status = code.toInt();
    if (status >= 300 && status < 400 && reply_->hasRawHeader("Location")) {
        ignoreBody_ = true; // followed once the reply ends
        return;
    }
    acceptStatus(status);
}

bool DownloadJob::acceptStatus(int status)
{
    accepted_ = true;
    const QString validator = validatorOf(*reply_);
    const QVariant lengthHeader = reply_->header(QNetworkRequest::ContentLengthHeader);
    const long long length = lengthHeader.isValid() ? lengthHeader.toLongLong() : -1;

    if (status == 200) {
        if (offset_ > 0) {
            // The whole file instead of the rest: the server ignored the range, or the file
            // changed. Its bytes replace ours from the start.
            file_.resize(0);
            file_.seek(0);
            offset_ = received_ = 0;
            sampledBytes_ = 0;
            writtenBack_ = 0;
        }
        spec_.validator = validator;
        spec_.totalBytes = length;
        expectedEnd_ = length;
    } else if (status == 206) {
        const auto range = parseContentRange(reply_->rawHeader("Content-Range"));
        const bool sameFile = validator.isEmpty() || validator == spec_.validator;
        if (!range || range->first != offset_ || !sameFile
            || (range->total >= 0 && spec_.totalBytes >= 0 && range->total != spec_.totalBytes))
            return restartFromZero();
        if (length >= 0 && length != range->last - range->first + 1) {
            fail(QStringLiteral("The server announced %1 bytes for a range of %2").arg(length).arg(range->last - range->first + 1));
            return false;
        }
        if (range->total >= 0)
            spec_.totalBytes = range->total;
        expectedEnd_ = range->last + 1;
        if (spec_.totalBytes >= 0 && expectedEnd_ > spec_.totalBytes) {
            fail(QStringLiteral("The server's range ends past the end of the file"));
            return false;
        }
    } else if (status == 416 && offset_ > 0) {
        // Nothing left to send: the bytes on disk are the whole file when the sizes agree (the
        // app stopped between the last byte and the rename).
        const auto range = parseContentRange(reply_->rawHeader("Content-Range"));
        if (range && range->total == offset_ && spec_.totalBytes == offset_) {
            ignoreBody_ = true;
            expectedEnd_ = offset_;
            return true;
        }
        return restartFromZero();
    } else {
        const QString reason = QString::fromLatin1(
            reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        fail(QStringLiteral("The server answered %1 %2").arg(status).arg(reason).trimmed(), status);
        return false;
    }
    writePartialFileNote(file_.handle(), {spec_.url.toString(), spec_.validator, spec_.totalBytes});
    DownloadReport r = makeReport(DownloadReport::Responded);
    r.validator = spec_.validator;
    engine_.report(r);
    return true;
}

bool DownloadJob::restartFromZero()
{
    if (restartedOnce_) {
        fail(QStringLiteral("The server does not serve the same file twice"));
        return false;
    }
    restartedOnce_ = true;
    dropReply();
    file_.resize(0);
    file_.seek(0);
    offset_ = received_ = 0;
    writtenBack_ = 0;
    spec_.validator.clear();
    spec_.totalBytes = -1;
    redirects_ = 0;
    request(spec_.url);
    return false;
}

void DownloadJob::onReadyRead()
{
    if (!reply_ || ended_)
        return;
    if (ignoreBody_ || !accepted_) {
        reply_->skip(reply_->bytesAvailable());
        return;
    }
    for (;;) {
        const qint64 n = reply_->read(buffer_.data(), buffer_.size());
        if (n <= 0)
            break;
        if (expectedEnd_ >= 0 && received_ + n > expectedEnd_) {
            fail(QStringLiteral("The server sent more bytes than it announced (%1)").arg(expectedEnd_));
            return;
        }
        if (file_.write(buffer_.constData(), n) != n) {
            fail(QStringLiteral("Cannot write the file %1: %2").arg(file_.fileName(), file_.errorString()));
            return;
        }
        received_ += n;
    }
    if (received_ - writtenBack_ >= kWritebackEvery) {
        ::sync_file_range(file_.handle(), writtenBack_, received_ - writtenBack_, SYNC_FILE_RANGE_WRITE);
        writtenBack_ = received_;
    }
    reportProgress(false);
}

void DownloadJob::onFinished()
{
    if (!reply_ || ended_)
        return;
    if (!accepted_ && !ignoreBody_)
        onHeaders();
    if (ended_ || !reply_)
        return;
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (ignoreBody_ && status >= 300 && status < 400) {
        const QUrl next = currentUrl_.resolved(QUrl(QString::fromUtf8(reply_->rawHeader("Location"))));
        dropReply();
        if (++redirects_ > kMaxDownloadRedirects) {
            fail(QStringLiteral("Too many redirects"));
            return;
        }
        const QString scheme = next.scheme().toLower();
        if (!next.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            fail(QStringLiteral("Redirected to an address that is not http or https: %1").arg(next.toString()));
            return;
        }
        request(next);
        return;
    }
    if (status == 416 && accepted_ && expectedEnd_ == offset_) {
        finish(); // the whole file was on disk already
        return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
        onReadyRead();
        if (ended_)
            return;
        fail(QStringLiteral("%1 after %2 of %3 bytes").arg(reply_->errorString()).arg(received_).arg(spec_.totalBytes),
             reply_->error());
        return;
    }
    onReadyRead();
    if (ended_)
        return;
    if (!accepted_) {
        fail(QStringLiteral("The server answered %1 without a file").arg(status), status);
        return;
    }
    if (expectedEnd_ >= 0 && received_ < expectedEnd_) {
        fail(QStringLiteral("The connection closed early: %1 of %2 bytes").arg(received_).arg(expectedEnd_));
        return;
    }
    if (spec_.totalBytes >= 0 && received_ < spec_.totalBytes) {
        // The server sent a part of what was asked: ask for the rest.
        dropReply();
        offset_ = received_;
        request(currentUrl_);
        return;
    }
    finish();
}

void DownloadJob::finish()
{
    dropReply();
    if (!flushToDisk(true)) {
        fail(QStringLiteral("Cannot write the file %1: %2").arg(file_.fileName(), QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    DownloadReport r = makeReport(DownloadReport::Finished);
    r.totalBytes = received_;

    if (!QFileInfo(spec_.destinationFolder).isDir()) {
        // The folder went away with the partial file in it; the open file still holds every
        // byte, so it is copied out to a place the screen can move it from.
        QDir().mkpath(spec_.stagingFolder);
        const QString staged = spec_.stagingFolder + QLatin1Char('/')
                               + uniqueFileNameForPath(spec_.stagingFolder + QLatin1Char('/') + spec_.fileName);
        QFile out(staged);
        bool ok = out.open(QIODevice::WriteOnly) && file_.seek(0);
        while (ok) {
            const qint64 n = file_.read(buffer_.data(), buffer_.size());
            if (n == 0)
                break;
            ok = n > 0 && out.write(buffer_.constData(), n) == n;
        }
        ok = ok && out.flush() && ::fsync(out.handle()) == 0;
        out.close();
        file_.close();
        if (!ok) {
            QFile::remove(staged);
            fail(QStringLiteral("The destination folder %1 is gone and the file could not be kept").arg(spec_.destinationFolder));
            return;
        }
        r.kind = DownloadReport::DestinationMissing;
        r.path = staged;
        engine_.report(r);
        end();
        return;
    }
    file_.close();
    const QString target = spec_.destinationFolder + QLatin1Char('/')
                           + uniqueFileNameForPath(spec_.destinationFolder + QLatin1Char('/') + spec_.fileName);
    if (::rename(QFile::encodeName(spec_.partialPath).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        fail(QStringLiteral("Cannot move the finished file to %1: %2").arg(target, why));
        return;
    }
    syncFolder(spec_.destinationFolder);
    r.kind = DownloadReport::Finished;
    r.path = target;
    engine_.report(r);
    end();
}

// Every report names the task and the bytes so far; the caller adds what is particular to it.
DownloadReport DownloadJob::makeReport(DownloadReport::Kind kind) const
{
    DownloadReport r;
    r.kind = kind;
    r.id = spec_.id;
    r.generation = spec_.generation;
    r.receivedBytes = received_;
    r.totalBytes = spec_.totalBytes;
    return r;
}

void DownloadJob::fail(const QString &error, int code)
{
    if (ended_)
        return;
    dropReply();
    if (file_.isOpen()) {
        flushToDisk(true);
        file_.close();
    }
    DownloadReport r = makeReport(DownloadReport::Failed);
    r.error = error;
    r.errorCode = code;
    engine_.report(r);
    end();
}

void DownloadJob::reportProgress(bool force)
{
    const double dt = sinceSample_.nsecsElapsed() / 1e9;
    if (dt >= 0.25) {
        const double now = (received_ - sampledBytes_) / dt;
        const double alpha = std::min(1.0, dt / kSpeedWindowSeconds);
        speed_ = speed_ <= 0 ? now : speed_ + alpha * (now - speed_);
        sinceSample_.start();
        sampledBytes_ = received_;
    }
    if (!force && sinceReport_.isValid() && sinceReport_.elapsed() < kProgressReportMs) {
        // The last bytes before a pause in the stream still show, a moment later.
        if (!trailingReport_.isActive())
            trailingReport_.start(int(kProgressReportMs - sinceReport_.elapsed()) + 1);
        return;
    }
    trailingReport_.stop();
    sinceReport_.start();
    DownloadReport r = makeReport(DownloadReport::Progress);
    r.bytesPerSecond = speed_;
    engine_.report(r);
}

bool DownloadJob::flushToDisk(bool sync)
{
    if (!file_.isOpen())
        return true;
    if (!file_.flush())
        return false;
    return !sync || ::fdatasync(file_.handle()) == 0;
}

void DownloadJob::halt(bool removePartial)
{
    if (ended_)
        return;
    dropReply();
    if (file_.isOpen()) {
        flushToDisk(!removePartial);
        file_.close();
    }
    if (removePartial)
        QFile::remove(spec_.partialPath);
    end();
}

void DownloadJob::dropReply()
{
    if (!reply_)
        return;
    QNetworkReply *r = reply_;
    reply_ = nullptr;
    disconnect(r, nullptr, this, nullptr);
    if (!r->isFinished())
        r->abort();
    r->deleteLater();
}

void DownloadJob::end()
{
    ended_ = true;
    trailingReport_.stop();
    engine_.jobEnded(spec_.id);
}
