#pragma once

#include "platform/ui/render/FrameRenderer.h"

#include <QRasterWindow>

#include <memory>

class QTimer;
class UIWindow;

// Shows a UIWindow on the desktop at the screen's size in points, painted at the screen's scale.
// It repaints when the tree says something changed, only where it changed (FrameRenderer), and
// keeps painting while animations run; the mouse becomes touches (right
// button: a long press), the wheel scrolls, keys and typed text go to the first responder, and
// Ctrl+R turns the screen when the app's orientation mask allows.
class WindowHost final : public QRasterWindow {
public:
    explicit WindowHost(std::shared_ptr<UIWindow> window);
    ~WindowHost() override;

    const std::shared_ptr<UIWindow> &uiWindow() const { return window_; }
    // The frame as last painted (for a quick look from a debugger or a test).
    QImage grabFrame() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Input methods (composed and non-Latin text) commit into the first responder.
    bool event(QEvent *event) override;

private:
    void fitToScreen();
    void scheduleFrame();
    // Brings the frame up to date and asks the desktop to show the part that changed.
    void renderFrame();
    double scale() const;

    std::shared_ptr<UIWindow> window_;
    QTimer *frameTimer_ = nullptr;
    FrameRenderer renderer_;
    bool pressed_ = false;
};
