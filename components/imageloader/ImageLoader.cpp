#include "components/imageloader/ImageLoader.h"

#include "components/database/Database.h"
#include "components/imageloader/ImageDiskCache.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <vector>

namespace {
constexpr qint64 kDefaultMemoryLimit = 64ll << 20;
constexpr qint64 kDefaultDiskLimit = 256ll << 20;
// A poster is a few hundred kilobytes; anything far larger is not something we want to hold.
constexpr qint64 kMaxDownloadBytes = 32ll << 20;
constexpr int kTransferTimeoutMs = 30000;
constexpr int kWritesBetweenTrims = 64;

enum class Source { Network, Resource, LocalFile, Refused };

// Posters named by file URL come only from the bundled sample catalogue's folder.
bool defaultLocalPolicy(const QUrl &url)
{
    return isAllowedLocalURL(url.toString(QUrl::FullyEncoded));
}
} // namespace

struct ImageLoader::Impl {
    QCache<QString, QImage> memory{kDefaultMemoryLimit};
    qint64 diskLimit = kDefaultDiskLimit;
    LocalURLPolicy localPolicy = defaultLocalPolicy;
    QHash<QString, std::vector<Completion>> pending;
    quint64 generation = 0;
    int writesSinceTrim = kWritesBetweenTrims; // trims at the first write after start
    QNetworkAccessManager *network = nullptr;
    // Decoding has threads of its own: Qt's painting splits large blends over the global pool, and
    // the main thread waits for those pieces; queued behind poster decodes, that wait made the
    // slowest frames while scrolling.
    QThreadPool workers;

    Impl() { workers.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2)); }

    Source sourceOf(const QUrl &url) const;
    QString diskFolder() const { return AppHome::caches() + QStringLiteral("/images"); }

    void start(const QUrl &url, const QString &key);
    void fetchOverNetwork(const QUrl &url, const QString &key, quint64 gen);
    void decodeDownloaded(const QString &key, const QByteArray &bytes, quint64 gen);
    void finish(const QString &key, quint64 gen, const QImage &image);
    // Runs work on a pool thread and hands its image to finish() on the main thread.
    void runInWorker(const QString &key, quint64 gen, std::function<QImage()> work);
};

namespace {
QString keyOf(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// ":/name", the bundle's own spelling, is no valid URL; it stands for "qrc:/name".
QUrl normalised(const QUrl &url)
{
    if (url.scheme().isEmpty() && url.path().startsWith(QLatin1String(":/")))
        return QUrl(QLatin1String("qrc") + url.path());
    return url;
}
} // namespace

Source ImageLoader::Impl::sourceOf(const QUrl &url) const
{
    if (!url.isValid() || url.isEmpty())
        return Source::Refused;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? Source::Refused : Source::Network;
    if (scheme == QLatin1String("qrc"))
        return Source::Resource;
    if (scheme == QLatin1String("file"))
        return localPolicy && localPolicy(url) ? Source::LocalFile : Source::Refused;
    return Source::Refused;
}

void ImageLoader::Impl::runInWorker(const QString &key, quint64 gen, std::function<QImage()> work)
{
    (void)QtConcurrent::run(&workers, [this, key, gen, work = std::move(work)] {
        QImage image = work();
        NSRunLoop::dispatchMain([this, key, gen, image = std::move(image)] {
            finish(key, gen, image);
        });
    });
}

void ImageLoader::Impl::start(const QUrl &url, const QString &key)
{
    const quint64 gen = generation;
    switch (sourceOf(url)) {
    case Source::Refused:
        NSRunLoop::dispatchMain([this, key, gen] { finish(key, gen, QImage()); });
        return;
    case Source::Resource:
    case Source::LocalFile: {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QLatin1Char(':') + url.path();
        runInWorker(key, gen, [path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDownloadBytes)
                return QImage();
            return decodeImageBytes(file.readAll());
        });
        return;
    }
    case Source::Network: {
        // The disk cache is tried first, off the main thread; only a miss goes to the network.
        const QString folder = diskFolder();
        (void)QtConcurrent::run(&workers, [this, url, key, gen, folder] {
            QImage image = decodeImageBytes(ImageDiskCache::read(folder, key));
            NSRunLoop::dispatchMain([this, url, key, gen, image = std::move(image)] {
                if (!image.isNull() || gen != generation)
                    finish(key, gen, image);
                else
                    fetchOverNetwork(url, key, gen);
            });
        });
        return;
    }
    }
}

void ImageLoader::Impl::fetchOverNetwork(const QUrl &url, const QString &key, quint64 gen)
{
    if (!network)
        network = new QNetworkAccessManager();
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxDownloadBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, key, gen] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            finish(key, gen, QImage());
            return;
        }
        decodeDownloaded(key, reply->readAll(), gen);
    });
}

void ImageLoader::Impl::decodeDownloaded(const QString &key, const QByteArray &bytes, quint64 gen)
{
    const QString folder = diskFolder();
    const bool trim = ++writesSinceTrim >= kWritesBetweenTrims;
    if (trim)
        writesSinceTrim = 0;
    const qint64 limit = diskLimit;
    runInWorker(key, gen, [folder, key, bytes, trim, limit] {
        QImage image = decodeImageBytes(bytes);
        if (!image.isNull())
            ImageDiskCache::write(folder, key, bytes);
        if (trim)
            ImageDiskCache::trim(folder, limit);
        return image;
    });
}

void ImageLoader::Impl::finish(const QString &key, quint64 gen, const QImage &image)
{
    if (gen != generation)
        return;
    if (!image.isNull())
        memory.insert(key, new QImage(image), image.sizeInBytes());
    const std::vector<Completion> waiting = pending.take(key);
    for (const Completion &completion : waiting)
        if (completion)
            completion(image);
}

ImageLoader::ImageLoader() : d(std::make_unique<Impl>()) {}
ImageLoader::~ImageLoader() = default;

ImageLoader &ImageLoader::shared()
{
    static ImageLoader *loader = new ImageLoader(); // lives as long as the process
    return *loader;
}

QImage ImageLoader::cachedImage(const QUrl &url) const
{
    const QImage *hit = d->memory.object(keyOf(normalised(url)));
    return hit ? *hit : QImage();
}

void ImageLoader::loadImage(const QUrl &given, Completion completion)
{
    const QUrl url = normalised(given);
    const QString key = keyOf(url);
    if (const QImage *hit = d->memory.object(key)) {
        if (completion)
            completion(*hit);
        return;
    }
    auto it = d->pending.find(key);
    if (it != d->pending.end()) {
        it->push_back(std::move(completion));
        return;
    }
    d->pending[key].push_back(std::move(completion));
    d->start(url, key);
}

void ImageLoader::setMemoryLimit(qint64 bytes)
{
    d->memory.setMaxCost(bytes);
}

qint64 ImageLoader::memoryCost() const
{
    return d->memory.totalCost();
}

void ImageLoader::setDiskLimit(qint64 bytes)
{
    d->diskLimit = bytes;
    d->writesSinceTrim = kWritesBetweenTrims;
}

QString ImageLoader::diskCacheFolder() const
{
    return d->diskFolder();
}

void ImageLoader::clearMemory()
{
    d->memory.clear();
}

void ImageLoader::setLocalURLPolicy(LocalURLPolicy policy)
{
    d->localPolicy = std::move(policy);
}

void ImageLoader::reset()
{
    ++d->generation;
    d->pending.clear();
    d->memory.clear();
    d->memory.setMaxCost(kDefaultMemoryLimit);
    d->diskLimit = kDefaultDiskLimit;
    d->writesSinceTrim = kWritesBetweenTrims;
    d->localPolicy = defaultLocalPolicy;
}
