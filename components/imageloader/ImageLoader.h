#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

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

    // Where an image is going to be drawn: a box of device pixels (a view's bounds times the
    // screen's scale) and how the image meets it (aspect fill, aspect fit, or stretched to it).
    // A load for a draw size hands over the image already scaled, smoothly and on the loader's
    // threads, to the whole pixels it will cover, so painting it needs no resample.
    struct DrawSize {
        enum class Fit { fill, fit, stretch };
        QSizeF pixels;
        Fit fit = Fit::fill;
        bool operator==(const DrawSize &) const = default;
    };
    // The pixel size an image of `image` pixels is scaled to for `size`: the whole pixels it covers
    // when placed (aspect fill overflows the box in one direction, as it is drawn).
    static QSize scaledSize(QSize image, const DrawSize &size);

    static ImageLoader &shared();

    // Memory hit only, or a null image.
    QImage cachedImage(const QUrl &url) const;
    QImage cachedImage(const QUrl &url, const DrawSize &size) const;
    void loadImage(const QUrl &url, Completion completion);
    void loadImage(const QUrl &url, const DrawSize &size, Completion completion);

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
