#include "components/imageloader/WebImage.h"

#include "components/imageloader/ImageLoader.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIView.h"

#include <optional>
#include <unordered_map>

namespace {
// The latest request of each view that is still waiting for its image.
std::unordered_map<const UIImageView *, quint64> &pendingTokens()
{
    static std::unordered_map<const UIImageView *, quint64> tokens;
    return tokens;
}
quint64 nextToken = 0;

// The device pixels the view draws an image in, for the content modes that scale it.
std::optional<ImageLoader::DrawSize> drawSizeOf(const UIImageView &view)
{
    using Fit = ImageLoader::DrawSize::Fit;
    const CGSize b = view.bounds().size;
    const CGFloat scale = UIScreen::mainScreen().scale();
    if (b.width <= 0 || b.height <= 0 || scale <= 0)
        return std::nullopt;
    const QSizeF pixels(b.width * scale, b.height * scale);
    switch (view.contentMode()) {
    case UIViewContentMode::scaleAspectFill: return ImageLoader::DrawSize{pixels, Fit::fill};
    case UIViewContentMode::scaleAspectFit: return ImageLoader::DrawSize{pixels, Fit::fit};
    case UIViewContentMode::scaleToFill: return ImageLoader::DrawSize{pixels, Fit::stretch};
    default: return std::nullopt;
    }
}
} // namespace

void cancelImageLoad(const UIImageView &view)
{
    pendingTokens().erase(&view);
}

void setImageWithURL(const std::shared_ptr<UIImageView> &view, const QUrl &url,
                     const UIImage::Ptr &placeholder, double fadeDuration, WebImageSizing sizing)
{
    if (!view)
        return;
    cancelImageLoad(*view);
    ImageLoader &loader = ImageLoader::shared();
    const auto size = sizing == WebImageSizing::fittedToView ? drawSizeOf(*view) : std::nullopt;
    // A fitted image has the screen's pixels per point; one as decoded, one per point.
    const CGFloat scale = size ? UIScreen::mainScreen().scale() : 1;
    if (size) {
        if (const QImage hit = loader.cachedImage(url, *size); !hit.isNull()) {
            view->setImage(UIImage::imageWithQImage(hit, scale));
            return;
        }
    }
    if (const QImage hit = loader.cachedImage(url); !hit.isNull()) {
        view->setImage(UIImage::imageWithQImage(hit));
        return;
    }
    view->setImage(placeholder);
    if (url.isEmpty())
        return;

    const quint64 token = ++nextToken;
    pendingTokens()[view.get()] = token;
    std::weak_ptr<UIImageView> weakView = view;
    const UIImageView *key = view.get();
    auto completion = [weakView, key, token, fadeDuration, url, placeholder, sizing, size,
                       scale](const QImage &image) {
        auto it = pendingTokens().find(key);
        if (it == pendingTokens().end() || it->second != token)
            return; // superseded: the view asked for another image since
        pendingTokens().erase(it);
        auto view = weakView.lock();
        if (!view || image.isNull())
            return;
        if (size && drawSizeOf(*view) != size) {
            // Resized meanwhile (a cell laid out after it was filled): scaled for the old size,
            // the image would be resampled on every first paint, or blurred when enlarged.
            setImageWithURL(view, url, placeholder, fadeDuration, sizing);
            return;
        }
        UIImage::Ptr loaded = UIImage::imageWithQImage(image, scale);
        if (fadeDuration <= 0) {
            view->setImage(loaded);
            return;
        }
        UIView::transitionWithView(view, fadeDuration, UIViewAnimationOptionTransitionCrossDissolve,
                                   [view, loaded] { view->setImage(loaded); });
    };
    if (size)
        loader.loadImage(url, *size, std::move(completion));
    else
        loader.loadImage(url, std::move(completion));
}
