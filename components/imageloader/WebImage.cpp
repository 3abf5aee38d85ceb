#include "components/imageloader/WebImage.h"

#include "components/imageloader/ImageLoader.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/core/UIView.h"

#include <unordered_map>

namespace {
// The latest request of each view that is still waiting for its image.
std::unordered_map<const UIImageView *, quint64> &pendingTokens()
{
    static std::unordered_map<const UIImageView *, quint64> tokens;
    return tokens;
}
quint64 nextToken = 0;
} // namespace

void cancelImageLoad(const UIImageView &view)
{
    pendingTokens().erase(&view);
}

void setImageWithURL(const std::shared_ptr<UIImageView> &view, const QUrl &url,
                     const UIImage::Ptr &placeholder, double fadeDuration)
{
    if (!view)
        return;
    cancelImageLoad(*view);
    ImageLoader &loader = ImageLoader::shared();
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
    loader.loadImage(url, [weakView, key, token, fadeDuration](const QImage &image) {
        auto it = pendingTokens().find(key);
        if (it == pendingTokens().end() || it->second != token)
            return; // superseded: the view asked for another image since
        pendingTokens().erase(it);
        auto view = weakView.lock();
        if (!view || image.isNull())
            return;
        UIImage::Ptr loaded = UIImage::imageWithQImage(image);
        if (fadeDuration <= 0) {
            view->setImage(loaded);
            return;
        }
        UIView::transitionWithView(view, fadeDuration, UIViewAnimationOptionTransitionCrossDissolve,
                                   [view, loaded] { view->setImage(loaded); });
    });
}
