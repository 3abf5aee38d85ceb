#pragma once

#include "platform/ui/controllers/UIViewController.h"

#include <memory>

class AVPlayer;
class AVPlayerLayer;
class NSTimer;
class UIButton;
class UILabel;
class AVScrubBar;

// The system video player: full screen, the picture aspect-fit on black, a close button, a
// play/pause button, the elapsed and remaining times and a bar to scrub through the video. A
// tap on the picture shows or hides the controls.
class AVPlayerViewController : public UIViewController {
public:
    AVPlayerViewController();
    ~AVPlayerViewController() override;

    // Presents a player screen for `player` over `presenter`, animated, and starts playing once it
    // is on screen.
    static std::shared_ptr<AVPlayerViewController> presentPlaying(UIViewController &presenter,
                                                                  const std::shared_ptr<AVPlayer> &player);

    const std::shared_ptr<AVPlayer> &player() const { return player_; }
    void setPlayer(const std::shared_ptr<AVPlayer> &player);
    bool showsPlaybackControls() const { return showsControls_; }
    void setShowsPlaybackControls(bool show);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyleLightContent; }
    unsigned supportedInterfaceOrientations() const override;

    // The controls (tests press them).
    const std::shared_ptr<UIButton> &closeButton() const { return close_; }
    const std::shared_ptr<UIButton> &playPauseButton() const { return playPause_; }
    const std::shared_ptr<AVScrubBar> &scrubBar() const { return scrub_; }
    const std::shared_ptr<AVPlayerLayer> &playerLayer() const { return layer_; }
    void refreshControls();

private:
    void layout();

    std::shared_ptr<AVPlayer> player_;
    std::shared_ptr<AVPlayerLayer> layer_;
    std::shared_ptr<UIView> controls_;
    std::shared_ptr<UIButton> close_;
    std::shared_ptr<UIButton> playPause_;
    std::shared_ptr<AVScrubBar> scrub_;
    std::shared_ptr<UILabel> elapsed_;
    std::shared_ptr<UILabel> remaining_;
    std::shared_ptr<NSTimer> ticker_;
    std::shared_ptr<void> observation_;
    bool showsControls_ = true;
};
