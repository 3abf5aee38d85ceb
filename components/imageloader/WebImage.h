#pragma once

#include "platform/ui/core/UIImage.h"

#include <QUrl>

#include <memory>

class UIImageView;

// How a loaded image reaches its view: as decoded, or already scaled on the loader's threads to
// the device pixels the view draws it at (its bounds, content mode and the screen's scale when
// asked), so the first frame that shows it only copies pixels. A view whose draw size changed
// before its image came asks again for the new size; one without a scaling content mode or with
// empty bounds gets the image as decoded.
enum class WebImageSizing { asDecoded, fittedToView };

// Fills image views through the shared ImageLoader. The placeholder (none: an empty view) shows
// at once; an image already in memory shows at once too, in the same frame; a loaded image
// comes in with a cross-dissolve of fadeDuration seconds. A failed load leaves the placeholder.
// Each call supersedes the view's earlier one: a reused cell never shows the image its previous
// title asked for, however late that image arrives.
void setImageWithURL(const std::shared_ptr<UIImageView> &view, const QUrl &url,
                     const UIImage::Ptr &placeholder = nullptr, double fadeDuration = 0,
                     WebImageSizing sizing = WebImageSizing::asDecoded);
// Forgets the view's pending load (its image stays as it is).
void cancelImageLoad(const UIImageView &view);
