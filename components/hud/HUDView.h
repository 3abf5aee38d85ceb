#pragma once

#include "platform/ui/core/UIView.h"

#include <memory>
#include <vector>

class NSTimer;
class UILabel;

// The box both HUDs draw: dark, rounded, centred in its window, holding a text, a spinner or a
// check mark. Built from plain views so that it needs no painting of its own.
class HUDView final : public UIView {
public:
    enum class Content { text, spinner, success };

    HUDView();
    ~HUDView() override;

    void setContent(Content content, const QString &text = {});
    Content content() const { return content_; }
    QString text() const;

    // Puts the box on top of the key window (again, when it is already there) and centres it.
    // False when there is no key window to show it in.
    bool presentInKeyWindow();
    // Puts the box on top of host's subviews, centred: it is then drawn only where host is.
    void presentIn(const std::shared_ptr<UIView> &host);
    // Fades out over the given time, then leaves the window; 0 removes it at once.
    void fadeOutAndRemove(double seconds);

    void layoutSubviews() override;

private:
    void startSpinning();
    void stopSpinning();
    void step();

    Content content_ = Content::text;
    std::shared_ptr<UILabel> label_;
    std::shared_ptr<UIView> spinner_;
    std::vector<std::shared_ptr<UIView>> ticks_;
    std::shared_ptr<UIView> check_;
    std::shared_ptr<NSTimer> spinTimer_;
    int phase_ = 0;
    unsigned generation_ = 0; // a fade started before a new show must not remove the box
};
