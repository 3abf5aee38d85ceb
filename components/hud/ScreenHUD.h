#pragma once

#include <QString>

#include <memory>

class HUDView;
class NSTimer;
class UIView;

// A HUD that belongs to one screen: the same box as MessageHUD and ProgressHUD, but drawn inside
// the screen's own view, so that it is seen with that screen only (never over another tab or a
// screen pushed on top) and two screens waiting at once do not take each other's box.
class ScreenHUD final {
public:
    ScreenHUD();
    ~ScreenHUD();
    ScreenHUD(const ScreenHUD &) = delete;
    ScreenHUD &operator=(const ScreenHUD &) = delete;

    // Shows the text (replacing what is up) until hide().
    void showText(const std::shared_ptr<UIView> &host, const QString &text);
    void showSpinner(const std::shared_ptr<UIView> &host);
    // Shows the text, which fades out by itself after the given time.
    void showMessage(const std::shared_ptr<UIView> &host, const QString &text, double seconds);
    // Fades out (ProgressHUD::fadeSeconds).
    void hide();

    bool isVisible() const { return visible_; }
    // The text shown, empty when nothing or the spinner is up.
    QString text() const;

private:
    void cancelTimer();
    std::shared_ptr<HUDView> view_;
    std::shared_ptr<NSTimer> timer_;
    bool visible_ = false;
};
