#include "components/imageloader/ImageLoader.h"

#include "components/imageloader/ImageDiskCache.h"
#include "components/net/HostedReply.h"
#include "components/net/LocalURL.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/SerialPaint.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include <vector>

namespace {
constexpr qint64 kDefaultMemoryLimit = 64ll << 20;
constexpr qint64 kDefaultDiskLimit = 256ll << 20;
// A poster is a few hundred kilobytes; anything far larger is not something we want to hold.
constexpr qint64 kMaxDownloadBytes = 32ll << 20;
// A poster that stalls for 30 s, or is not whole after 60 s, is given up.
constexpr HostedReplyLimits kDownloadLimits{kMaxDownloadBytes, 30, 60};
constexpr int kWritesBetweenTrims = 64;

enum class Source { Network, Resource, LocalFile, Refused };
using Sizing = std::optional<ImageLoader::DrawSize>;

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

    void start(const QUrl &url, const QString &key, const Sizing &size);
    void fetchOverNetwork(const QUrl &url, const QString &key, quint64 gen, const Sizing &size);
    void decodeDownloaded(const QString &key, const QString &diskKey, const QByteArray &bytes, quint64 gen,
                          const Sizing &size);
    void load(const QUrl &url, const Sizing &size, Completion completion);
    void finish(const QString &key, quint64 gen, const QImage &image);
    // Runs work on a pool thread and hands its image to finish() on the main thread.
    void runInWorker(const QString &key, quint64 gen, std::function<QImage()> work);
};

namespace {
QString keyOf(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

// A scaled copy is cached apart from the image as decoded (a line break is in no encoded URL).
QString keyOf(const QString &imageKey, const Sizing &size)
{
    if (!size)
        return imageKey;
    return QStringLiteral("%1\n%2x%3/%4")
        .arg(imageKey)
        .arg(size->pixels.width())
        .arg(size->pixels.height())
        .arg(int(size->fit));
}

// The decoded image as it is to be handed over: scaled for its draw size when one is asked for.
QImage fitted(const QImage &decoded, const Sizing &size)
{
    if (!size || decoded.isNull())
        return decoded;
    const QSize pixels = ImageLoader::scaledSize(decoded.size(), *size);
    if (pixels.isEmpty() || pixels == decoded.size())
        return decoded;
    // The renderer's own scaling, so a fitted poster shows what the decoded one scaled while
    // drawn would.
    return SerialPaint::scaledSmoothly(decoded, pixels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

void ImageLoader::Impl::start(const QUrl &url, const QString &key, const Sizing &size)
{
    const quint64 gen = generation;
    if (size) {
        // The image as decoded may still be in memory: only the scaling is left to do.
        if (const QImage *decoded = memory.object(keyOf(url))) {
            runInWorker(key, gen, [image = *decoded, size] { return fitted(image, size); });
            return;
        }
    }
    switch (sourceOf(url)) {
    case Source::Refused:
        NSRunLoop::dispatchMain([this, key, gen] { finish(key, gen, QImage()); });
        return;
    case Source::Resource:
    case Source::LocalFile: {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QLatin1Char(':') + url.path();
        runInWorker(key, gen, [path, size] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxDownloadBytes)
                return QImage();
            return fitted(decodeImageBytes(file.readAll()), size);
        });
        return;
    }
    case Source::Network: {
        // The disk cache is tried first, off the main thread; only a miss goes to the network.
        const QString folder = diskFolder();
        const QString diskKey = keyOf(url);
        (void)QtConcurrent::run(&workers, [this, url, key, diskKey, gen, folder, size] {
            QImage image = fitted(decodeImageBytes(ImageDiskCache::read(folder, diskKey)), size);
            NSRunLoop::dispatchMain([this, url, key, gen, size, image = std::move(image)] {
                if (!image.isNull() || gen != generation)
                    finish(key, gen, image);
                else
                    fetchOverNetwork(url, key, gen, size);
            });
        });
        return;
    }
    }
}

void ImageLoader::Impl::fetchOverNetwork(const QUrl &url, const QString &key, quint64 gen, const Sizing &size)
{
    if (!network)
        network = new QNetworkAccessManager();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    HostedReply::prepare(request, kDownloadLimits);
    HostedReply::collect(network->get(request), kDownloadLimits,
                         [this, url, key, gen, size](const HostedReplyResult &reply) {
        if (!reply.failure.isEmpty() || reply.status < 200 || reply.status >= 300) {
            finish(key, gen, QImage());
            return;
        }
        decodeDownloaded(key, keyOf(url), reply.body, gen, size);
    });
}

void ImageLoader::Impl::decodeDownloaded(const QString &key, const QString &diskKey, const QByteArray &bytes,
                                         quint64 gen, const Sizing &size)
{
    const QString folder = diskFolder();
    const bool trim = ++writesSinceTrim >= kWritesBetweenTrims;
    if (trim)
        writesSinceTrim = 0;
    const qint64 limit = diskLimit;
    // The disk keeps the bytes under the URL alone, whatever size they were asked for.
    runInWorker(key, gen, [folder, diskKey, bytes, trim, limit, size] {
        QImage image = decodeImageBytes(bytes);
        if (!image.isNull())
            ImageDiskCache::write(folder, diskKey, bytes);
        if (trim)
            ImageDiskCache::trim(folder, limit);
        return fitted(image, size);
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

QSize ImageLoader::scaledSize(QSize image, const DrawSize &size)
{
    const double bw = size.pixels.width(), bh = size.pixels.height();
    if (image.isEmpty() || bw <= 0 || bh <= 0)
        return {};
    // Placed as the painter places contents, in whole pixels, nearest first.
    const auto place = [&](QSize from) {
        const double iw = from.width(), ih = from.height();
        double sx = bw / iw, sy = bh / ih;
        if (size.fit != DrawSize::Fit::stretch)
            sx = sy = size.fit == DrawSize::Fit::fill ? std::max(sx, sy) : std::min(sx, sy);
        return QSize(std::max(1, int(std::lround(iw * sx))), std::max(1, int(std::lround(ih * sy))));
    };
    // The scaled image is placed again when painted: settle on a size that it keeps, so painting
    // does not resample it by a pixel (a box of whole pixels settles at once).
    QSize pixels = place(image);
    for (int i = 0; i < 3; ++i) {
        const QSize again = place(pixels);
        if (again == pixels)
            break;
        pixels = again;
    }
    return pixels;
}

QImage ImageLoader::cachedImage(const QUrl &url) const
{
    const QImage *hit = d->memory.object(keyOf(normalised(url)));
    return hit ? *hit : QImage();
}

QImage ImageLoader::cachedImage(const QUrl &url, const DrawSize &size) const
{
    const QImage *hit = d->memory.object(keyOf(keyOf(normalised(url)), size));
    return hit ? *hit : QImage();
}

void ImageLoader::loadImage(const QUrl &url, Completion completion)
{
    d->load(url, std::nullopt, std::move(completion));
}

void ImageLoader::loadImage(const QUrl &url, const DrawSize &size, Completion completion)
{
    MIRVO_ASSERT_MAIN_THREAD();
    d->load(url, size, std::move(completion));
}

void ImageLoader::Impl::load(const QUrl &given, const Sizing &size, Completion completion)
{
    const QUrl url = normalised(given);
    const QString key = keyOf(keyOf(url), size);
    if (const QImage *hit = memory.object(key)) {
        if (completion)
            completion(*hit);
        return;
    }
    auto it = pending.find(key);
    if (it != pending.end()) {
        it->push_back(std::move(completion));
        return;
    }
    pending[key].push_back(std::move(completion));
    start(url, key, size);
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
