#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// Loads images by URL for the views that show posters: http and https over Qt's networking,
// bundled resources (":/..." or "qrc:/...") and file URLs that the local-URL policy allows.
// Decoded images are kept in a memory cache bounded by bytes; downloaded bytes are kept in a disk
// cache under the app home's Library/Caches, so a poster seen once loads offline.
//
// Main thread only. Fetching and decoding run elsewhere; completions always run on the main
// thread, at once when the image is already in memory (so a cached poster shows in the same
// frame), otherwise on a later turn of the run loop.
class ImageLoader final {
public:
    // A null image means the image could not be had (bad URL, refused, network error, not an
    // image); the caller leaves its view empty.
    using Completion = std::function<void(const QImage &image)>;
    using LocalURLPolicy = std::function<bool(const QUrl &url)>;

    static ImageLoader &shared();

    // Memory hit only, or a null image.
    QImage cachedImage(const QUrl &url) const;
    void loadImage(const QUrl &url, Completion completion);

    // Bytes of decoded images kept in memory (default 64 MB).
    void setMemoryLimit(qint64 bytes);
    qint64 memoryCost() const;
    // Bytes of downloaded images kept on disk (default 256 MB); trimmed oldest first.
    void setDiskLimit(qint64 bytes);
    QString diskCacheFolder() const;
    void clearMemory();

    // Which file URLs may be read (by default only the sample catalogue's folder); every other
    // file URL is refused.
    void setLocalURLPolicy(LocalURLPolicy policy);

    // Forgets every cache, pending request and setting (tests; late results are dropped).
    void reset();

    ImageLoader(const ImageLoader &) = delete;
    ImageLoader &operator=(const ImageLoader &) = delete;

private:
    ImageLoader();
    ~ImageLoader();
    struct Impl;
    std::unique_ptr<Impl> d;
};
