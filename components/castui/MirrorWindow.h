#pragma once

#include <QImage>

#include <memory>

class UIScreen;
class QWindow;

// The mirror on an external screen: the app's key window as it looks now, scaled to fit the
// external screen (letterboxed on black). On a desktop display it is a full-screen window that
// repaints about thirty times a second; on a screen without a desktop display (tests) only the
// frame exists.
class MirrorWindow final {
public:
    explicit MirrorWindow(UIScreen *screen);
    ~MirrorWindow();
    MirrorWindow(const MirrorWindow &) = delete;
    MirrorWindow &operator=(const MirrorWindow &) = delete;

    UIScreen *screen() const { return screen_; }
    void screenWentAway() { screen_ = nullptr; }
    // What the external screen shows now, at its size in pixels.
    QImage renderFrame() const;

private:
    UIScreen *screen_;
    std::unique_ptr<QWindow> window_;
};
