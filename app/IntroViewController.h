#pragma once

#include "platform/ui/controllers/UIViewController.h"

#include <memory>

class AVPlayer;
class NSTimer;

// The first screen: plays the bundled intro movie over the whole view with the status bar
// hidden, and when the movie has played to its end follows the segue "intro" to the tab bar.
// A movie that is missing, fails or never ends does not keep the user here: the screen goes on
// to the tab bar all the same.
class IntroViewController : public UIViewController {
public:
    IntroViewController() = default;
    ~IntroViewController() override;

    std::shared_ptr<AVPlayer> player;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool prefersStatusBarHidden() const override { return true; }

    void finishVideo();
    void playVideo();

    // How long past the movie's end (or, while its length is unknown, past the start) the screen
    // waits for the end before going on without it.
    static constexpr double kEndGraceSeconds = 5.0;
    static constexpr double kUnknownLengthSeconds = 10.0;

private:
    void leave();
    void watchForStall();

    bool left_ = false;
    bool failed_ = false;
    std::shared_ptr<void> playerObservation_;
    std::shared_ptr<NSTimer> watchdog_;
};
