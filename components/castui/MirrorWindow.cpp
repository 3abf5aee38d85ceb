/*
 * Renders the app's key window into a frame sized to an external screen. When that screen has a
 * desktop display, the frame is also shown in a full-screen raster window on that display. The
 * window's timer repaints about every 33 ms, and each paint asks the MirrorWindow for a fresh
 * frame. The surface holds a reference to its MirrorWindow and is owned by it through window_, so
 * it cannot outlive it.
 */
#include "MirrorWindow.h"

#include "DesktopScreens.h"

#include "platform/ui/app/UIApplication.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

namespace {
class MirrorSurface final : public QRasterWindow {
public:
    explicit MirrorSurface(const MirrorWindow &mirror) : mirror_(mirror)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { update(); });
        // A 33 ms interval is roughly thirty repaints a second.
        timer->start(33);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area(QPoint(), size());
        painter.fillRect(area, Qt::black);
        const QImage frame = mirror_.renderFrame();
        // The frame is stretched over the whole window; it matches the window's size when the
        // window has the screen's geometry.
        painter.drawImage(area, frame);
    }

private:
    const MirrorWindow &mirror_;
};
} // namespace

MirrorWindow::MirrorWindow(UIScreen *screen) : screen_(screen)
{
    // Only a screen backed by a desktop display gets a window; without one, renderFrame still
    // works on its own.
    if (QScreen *display = DesktopScreens::displayFor(screen)) {
        auto surface = std::make_unique<MirrorSurface>(*this);
        surface->setScreen(display);
        surface->setGeometry(display->geometry());
        surface->setTitle(QStringLiteral("Mirvo mirror"));
        surface->showFullScreen();
        window_ = std::move(surface);
    }
}

MirrorWindow::~MirrorWindow() = default;

QImage MirrorWindow::renderFrame() const
{
    const CGRect bounds = screen_ ? screen_->bounds() : CGRect{};
    // Bounds times scale gives pixels, e.g. 1280x720 at scale 2 is 2560x1440; with no screen the
    // bounds are empty and the size is zero.
    const QSize size(int(bounds.width() * (screen_ ? screen_->scale() : 1)),
                     int(bounds.height() * (screen_ ? screen_->scale() : 1)));
    // An empty size falls back to a single black pixel, so the returned image is never null.
    QImage out(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::black);
    auto window = UIApplication::sharedApplication().keyWindow();
    if (!window)
        return out;
    const QImage app = UIRenderer::renderWindow(window);
    if (app.isNull())
        return out;
    const QSize fitted = app.size().scaled(out.size(), Qt::KeepAspectRatio);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The fitted image is centred: an 800x600 window in a 1920x1080 frame becomes 1440x1080 drawn
    // at x 240, y 0.
    painter.drawImage(QRect(QPoint((out.width() - fitted.width()) / 2, (out.height() - fitted.height()) / 2), fitted), app);
    return out;
}
