/*
 * Bridges a Qt raster window to a UIWindow tree. The constructor sizes the window to the main
 * screen and routes the display's redraw requests to a single-shot 16 ms timer. When it fires,
 * renderFrame renders the changed region at the screen's scale and asks Qt to repaint only those
 * rectangles, converted back to points. Each mouse, wheel, key and input-method handler forwards
 * the event to the UIWindow, drains the main run loop's queue so work the event posted runs at
 * once, then schedules a frame. paintEvent copies from the renderer's last frame, scaling each
 * damaged rectangle from points to pixels.
 */
#include "WindowHost.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/core/SerialPaint.h"
#include "platform/ui/core/UIDisplay.h"
#include "platform/ui/core/UIScreen.h"
#include "platform/ui/core/UIWindow.h"
#include "platform/ui/render/UIRenderer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {
// The window is laid out in points (Qt's device-independent pixels), so a phone-sized window fits
// any desktop; the frame itself is painted at the screen's scale and shown at that pixel ratio.
CGPoint toPoints(const QPointF &p)
{
    // Qt positions are already device-independent, so the coordinates are copied unchanged.
    return {p.x(), p.y()};
}
} // namespace

WindowHost::WindowHost(std::shared_ptr<UIWindow> window) : window_(std::move(window))
{
    setTitle(QStringLiteral("Mirvo"));
    // The timer is single-shot, so many redraw requests within one interval collapse into one
    // frame.
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    frameTimer_->setInterval(16);
    connect(frameTimer_, &QTimer::timeout, this, [this] { renderFrame(); });
    // The display's redraw handler is process-wide; the destructor clears it so no callback
    // reaches a destroyed host.
    UIDisplay::setRedrawHandler([this] { scheduleFrame(); });
    fitToScreen();
}

WindowHost::~WindowHost()
{
    UIDisplay::setRedrawHandler(nullptr);
}

double WindowHost::scale() const
{
    return UIScreen::mainScreen().scale();
}

void WindowHost::fitToScreen()
{
    const CGRect b = UIScreen::mainScreen().bounds();
    const QSize size(int(b.size.width), int(b.size.height));
    resize(size);
    // Equal minimum and maximum sizes stop the desktop from resizing the window away from the
    // screen's size in points. For example, 390×844 bounds give a fixed 390×844 window; fractional
    // bounds are truncated.
    setMinimumSize(size);
    setMaximumSize(size);
    if (window_)
        window_->setFrame(b);
    // The size or orientation may have changed, so the cached frame is dropped and the next render
    // draws everything.
    renderer_.invalidate();
}

void WindowHost::scheduleFrame()
{
    // The timer is started only when idle, so a burst of requests waits for the pending frame
    // instead of pushing it back each time.
    if (!frameTimer_->isActive())
        frameTimer_->start();
}

QImage WindowHost::grabFrame() const
{
    return UIRenderer::renderWindow(window_, scale());
}

void WindowHost::renderFrame()
{
    // The flag is cleared before rendering, so a change made during or after the render sets it
    // again and the check at the end picks it up.
    UIDisplay::consumeNeedsRedraw();
    const double s = scale();
    const QRegion changed = renderer_.render(window_, s);
    // The desktop repaints (and flushes) only the changed part, in points.
    QRegion points;
    for (const QRect &r : changed) {
        // At scale 3, a changed pixel rect at x=10 with width 5 spans points 3.33 to 5. It is
        // floored and ceiled to 3 and 5, and QRect's inclusive right edge takes the -1, giving
        // points 3..4.
        const QPointF topLeft(r.x() / s, r.y() / s), bottomRight((r.x() + r.width()) / s, (r.y() + r.height()) / s);
        points += QRect(QPoint(int(std::floor(topLeft.x())), int(std::floor(topLeft.y()))),
                        QPoint(int(std::ceil(bottomRight.x())) - 1, int(std::ceil(bottomRight.y())) - 1));
    }
    if (!points.isEmpty())
        update(points);
    // Animations and pending changes ask for the next frame.
    if (UIDisplay::isAnimating(NSRunLoop::mainRunLoop().now()) || UIDisplay::consumeNeedsRedraw())
        scheduleFrame();
}

void WindowHost::paintEvent(QPaintEvent *event)
{
    // If no render has run yet, painting renders synchronously so Qt never shows an empty frame.
    if (renderer_.frame().isNull())
        renderer_.render(window_, scale());
    const QImage &frame = renderer_.frame();
    const double s = scale();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const QRect &r : event->region()) {
        // Event rectangles are in points. At scale 2, the point rect (5,5,10,10) reads frame
        // pixels (10,10,20,20).
        const QRectF source(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
        SerialPaint::drawImage(p, QRectF(r), frame, source);
    }
}

void WindowHost::mousePressEvent(QMouseEvent *event)
{
    if (!window_)
        return;
    // The right button becomes a whole long press at once. pressed_ stays false, so later moves
    // and the right-button release are ignored.
    if (event->button() == Qt::RightButton) {
        window_->longPressAt(toPoints(event->position()));
    } else if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        window_->sendTouch(UITouchPhase::began, toPoints(event->position()));
    }
    // Draining runs the work the touch posted before the frame is scheduled, so the next frame
    // shows its result.
    NSRunLoop::mainRunLoop().drainMainQueue();
    scheduleFrame();
}

void WindowHost::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with no left-button press (hovering) are dropped, since a touch only moves while down.
    if (!window_ || !pressed_)
        return;
    window_->sendTouch(UITouchPhase::moved, toPoints(event->position()));
    NSRunLoop::mainRunLoop().drainMainQueue();
    scheduleFrame();
}

void WindowHost::mouseReleaseEvent(QMouseEvent *event)
{
    // The release is ignored unless a left-button press began a touch, so every ended phase pairs
    // with a began.
    if (!window_ || !pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    window_->sendTouch(UITouchPhase::ended, toPoints(event->position()));
    NSRunLoop::mainRunLoop().drainMainQueue();
    scheduleFrame();
}

void WindowHost::wheelEvent(QWheelEvent *event)
{
    if (!window_)
        return;
    QPointF delta = event->pixelDelta();
    // Without pixel deltas, each 120-unit notch of the wheel becomes 40 points.
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * 40.0;
    window_->sendWheel(toPoints(event->position()), -delta.x(), -delta.y());
    NSRunLoop::mainRunLoop().drainMainQueue();
    scheduleFrame();
}

void WindowHost::keyPressEvent(QKeyEvent *event)
{
    if (!window_)
        return;
    // fitToScreen runs only when the window actually turned, resizing the host to the new screen
    // bounds.
    if (event->key() == Qt::Key_R && (event->modifiers() & Qt::ControlModifier)) {
        if (window_->rotate())
            fitToScreen();
    } else if (event->matches(QKeySequence::Paste)) {
        // Text fields here hold one line, as on the phone: line breaks and tabs become spaces and
        // other control characters are dropped, so a pasted block cannot smuggle a return in.
        QString text = QGuiApplication::clipboard()->text();
        // CRLF pairs are replaced first, so each becomes one space rather than two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        QString line;
        line.reserve(text.size());
        for (QChar c : std::as_const(text)) {
            if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
                line += u' ';
            else if (c.category() != QChar::Other_Control)
                line += c;
        }
        // A paste that held only control characters sends nothing.
        if (!line.isEmpty())
            window_->sendText(line);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        window_->sendKey(UIKeyCommand::returnKey);
    } else if (event->key() == Qt::Key_Backspace) {
        window_->sendKey(UIKeyCommand::backspace);
    } else if (event->key() == Qt::Key_Escape) {
        window_->sendKey(UIKeyCommand::escape);
    } else if (event->key() == Qt::Key_Tab) {
        window_->sendKey(UIKeyCommand::tab);
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        window_->sendText(event->text());
    }
    NSRunLoop::mainRunLoop().drainMainQueue();
    scheduleFrame();
}

bool WindowHost::event(QEvent *event)
{
    if (event->type() == QEvent::InputMethodQuery) {
        auto *query = static_cast<QInputMethodQueryEvent *>(event);
        // Input methods are enabled only while a text-taking responder is first, so composed text
        // only arrives when something can take it.
        const bool wantsText = UIWindow::isKeyboardVisible();
        query->setValue(Qt::ImEnabled, wantsText);
        if (query->queries() & Qt::ImHints)
            query->setValue(Qt::ImHints, int(Qt::ImhNone));
        query->accept();
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        auto *im = static_cast<QInputMethodEvent *>(event);
        // Only committed text is forwarded; composition still in progress is accepted and not
        // shown.
        if (window_ && !im->commitString().isEmpty()) {
            window_->sendText(im->commitString());
            NSRunLoop::mainRunLoop().drainMainQueue();
            scheduleFrame();
        }
        im->accept();
        return true;
    }
    return QRasterWindow::event(event);
}
