#pragma once

#include "platform/ui/controllers/UIViewController.h"

#include <QString>

#include <memory>
#include <vector>

class UIButton;

// The platform's review request. Whatever the app asks, the prompt shows at most three times in
// any 365 days (the dates are kept in the app home, so the limit holds across launches), at the
// end of the current turn, over the top controller, but never over an alert or another prompt;
// a request that shows nothing uses no slot. The prompt is a
// small sheet: five stars and "Not now". A chosen rating opens the store link configured under
// the user-defaults key "Mirvo.storeReviewURL" when one is set, else the sheet just closes.
class SKStoreReviewController final {
public:
    static void requestReview();

    static constexpr int maxPromptsPerYear = 3;
    static constexpr double yearSeconds = 365.0 * 24 * 3600;
    static const QString storeURLKey;
    // Requests made in this run (shown or not).
    static int requestCount();
    // The file of the dates the prompt was shown on (seconds since 1970, JSON).
    static QString datesFilePath();

    static void resetForTesting();
};

// The sheet itself: a dimmed screen with a card in the middle.
class StoreReviewSheet final : public UIViewController {
public:
    StoreReviewSheet();
    void loadView() override;

    // The parts a user taps (tests tap them through the window).
    std::shared_ptr<UIButton> starButton(int index) const;
    std::shared_ptr<UIButton> notNowButton() const { return notNow_; }
    // Stars filled so far (0 until a rating is chosen).
    int rating() const { return rating_; }

    // How long the chosen stars show before the sheet goes.
    static constexpr double ratingPauseSeconds = 0.4;

private:
    void choose(int stars);

    std::vector<std::shared_ptr<UIButton>> stars_;
    std::shared_ptr<UIButton> notNow_;
    int rating_ = 0;
};
