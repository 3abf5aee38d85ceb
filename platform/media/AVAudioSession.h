#pragma once

#include "platform/foundation/NSError.h"

#include <QString>

#include <optional>

using AVAudioSessionCategory = QString;
inline const AVAudioSessionCategory AVAudioSessionCategoryAmbient = QStringLiteral("AVAudioSessionCategoryAmbient");
inline const AVAudioSessionCategory AVAudioSessionCategorySoloAmbient = QStringLiteral("AVAudioSessionCategorySoloAmbient");
inline const AVAudioSessionCategory AVAudioSessionCategoryPlayback = QStringLiteral("AVAudioSessionCategoryPlayback");
inline const AVAudioSessionCategory AVAudioSessionCategoryRecord = QStringLiteral("AVAudioSessionCategoryRecord");
inline const AVAudioSessionCategory AVAudioSessionCategoryPlayAndRecord = QStringLiteral("AVAudioSessionCategoryPlayAndRecord");

// The app's audio session: its category (playback: sound goes on with the screen locked and the
// silent switch on) and whether it is active. The desktop mixes every app's sound, so activation
// always succeeds here; an unknown category is refused.
class AVAudioSession final {
public:
    static AVAudioSession &sharedInstance();
    static void resetForTesting();

    bool setCategory(const AVAudioSessionCategory &category, NSError *error = nullptr);
    bool setActive(bool active, NSError *error = nullptr);
    const AVAudioSessionCategory &category() const { return category_; }
    bool isActive() const { return active_; }

    // Tests: the next calls fail with these errors.
    void failNextCategoryForTesting(std::optional<NSError> error) { categoryFailure_ = std::move(error); }
    void failNextActivationForTesting(std::optional<NSError> error) { activeFailure_ = std::move(error); }

private:
    AVAudioSession() = default;
    AVAudioSessionCategory category_ = AVAudioSessionCategorySoloAmbient;
    bool active_ = false;
    std::optional<NSError> categoryFailure_;
    std::optional<NSError> activeFailure_;
};
