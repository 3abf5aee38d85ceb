#pragma once

#include <QVariantMap>

// The social network's app hook: told of the launch (its answer is the launch's answer) and of
// each activation of the app. It keeps the count and time of activations for the network's
// statistics; nothing is sent from this desktop.
class SocialLaunchHook final {
public:
    static SocialLaunchHook &shared();
    static void resetForTesting();

    bool applicationDidFinishLaunching(const QVariantMap &launchOptions);
    void activateApp();

    bool launched() const { return launched_; }
    int activationCount() const { return activations_; }
    // Run-loop time of the last activation; negative before the first.
    double lastActivation() const { return lastActivation_; }

private:
    SocialLaunchHook() = default;
    bool launched_ = false;
    int activations_ = 0;
    double lastActivation_ = -1;
};
