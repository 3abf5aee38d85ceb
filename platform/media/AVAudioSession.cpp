/*
 * Keeps one shared audio session. Its category and activation setters succeed unless a test has
 * queued a one-shot failure, and the category setter also refuses any name outside the five known
 * ones.
 */
#include "platform/media/AVAudioSession.h"

namespace {
const QString kAudioDomain = QStringLiteral("NSOSStatusErrorDomain");
}

AVAudioSession &AVAudioSession::sharedInstance()
{
    static AVAudioSession session;
    return session;
}

void AVAudioSession::resetForTesting()
{
    // Assigning a fresh instance resets the category to solo ambient, marks the session inactive
    // and drops any queued failures.
    sharedInstance() = AVAudioSession();
}

bool AVAudioSession::setCategory(const AVAudioSessionCategory &category, NSError *error)
{
    if (categoryFailure_) {
        NSErrorSet(error, *categoryFailure_);
        // The queued error is consumed, so only one call fails and the next behaves normally.
        categoryFailure_.reset();
        return false;
    }
    for (const auto &known : {AVAudioSessionCategoryAmbient, AVAudioSessionCategorySoloAmbient,
                              AVAudioSessionCategoryPlayback, AVAudioSessionCategoryRecord,
                              AVAudioSessionCategoryPlayAndRecord}) {
        if (category == known) {
            category_ = category;
            return true;
        }
    }
    NSErrorSet(error, NSError(kAudioDomain, -50, "The operation couldn’t be completed. (OSStatus error -50.)"));
    return false;
}

bool AVAudioSession::setActive(bool active, NSError *error)
{
    if (activeFailure_) {
        NSErrorSet(error, *activeFailure_);
        activeFailure_.reset();
        return false;
    }
    active_ = active;
    return true;
}
