#pragma once

#include "platform/ui/core/UIImage.h"

#include <QUrl>

#include <memory>

class UIImageView;

// Fills image views through the shared ImageLoader. The placeholder (none: an empty view) shows
// at once; an image already in memory shows at once too, in the same frame; a loaded image
// comes in with a cross-dissolve of fadeDuration seconds. A failed load leaves the placeholder.
// Each call supersedes the view's earlier one: a reused cell never shows the image its previous
// title asked for, however late that image arrives.
void setImageWithURL(const std::shared_ptr<UIImageView> &view, const QUrl &url,
                     const UIImage::Ptr &placeholder = nullptr, double fadeDuration = 0);
// Forgets the view's pending load (its image stays as it is).
void cancelImageLoad(const UIImageView &view);
