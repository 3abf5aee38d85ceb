#pragma once

#include "platform/ui/core/Geometry.h"

#include <QImage>
#include <QString>

#include <memory>

class CALayer;
class QPainter;
class UIView;
class UIWindow;

// Paints view trees with QPainter: depth first, shadow, background, border, contents, children;
// clipped by the layer's (rounded) shape under its 3D transform; grouped opacity for layers with
// children; layers turned away from the viewer are skipped. Presentation values are painted.
namespace UIRenderer {
// The view (its bounds, untransformed, at the origin) at a scale (0: the main screen's).
QImage renderView(const std::shared_ptr<UIView> &view, double scale = 0);
// The whole window as the screen shows it, keyboard included.
QImage renderWindow(const std::shared_ptr<UIWindow> &window, double scale = 0);
// Paints the window (black behind it, keyboard included) at a scale into a painter set to device
// pixels; a clip the painter holds limits what is painted. The tree must be prepared.
void paintWindow(QPainter &painter, const std::shared_ptr<UIWindow> &window, double scale);
bool savePNG(const QImage &image, const QString &path);
// Where a layer can paint, in its own coordinates, given where its sublayers paint (in the same
// coordinates): its bounds, its placed contents, the sublayers unless it clips them, and its
// shadow (of its path, or of all it paints) with the blur.
QRectF extentWithSublayers(const CALayer &layer, const QRectF &sublayers);
// Paints a layer and its sublayers; the painter is in the superlayer's coordinates (points).
void paintLayer(QPainter &painter, const CALayer &layer);
// Runs pending layout and display passes of the tree under view.
void prepareTree(UIView &view);
} // namespace UIRenderer
