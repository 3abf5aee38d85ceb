#pragma once

#include "platform/ui/controls/UIControl.h"

#include <QString>
#include <QUrl>

#include <memory>

class UIImageView;

// The trailer of a title, by its video id. This desktop has no web engine, so the view shows the
// trailer's still image with a play mark, and a click opens the trailer's page in the desktop's
// browser (through UIApplication; nothing happens when no browser is registered). An empty or
// malformed id shows a plain placeholder that does nothing when clicked.
class TrailerView : public UIControl {
public:
    explicit TrailerView(const CGRect &frame = CGRectZero);

    void loadWithVideoId(const QString &videoId);

    const QString &videoId() const { return videoId_; }
    bool hasVideo() const { return !videoId_.isEmpty(); }
    // Where a click leads and where the still comes from; empty without a valid id.
    QUrl pageURL() const;
    QUrl stillURL() const;

    static bool isValidVideoId(const QString &videoId);
    // Where stills come from: a URL with %1 for the id; empty: no stills (tests, which must not
    // reach the trailer host).
    static void setStillURLFormat(const QString &format);
    static QString defaultStillURLFormat();

    const std::shared_ptr<UIImageView> &stillView() const { return still_; }
    const std::shared_ptr<UIView> &playMark() const { return playMark_; }

    void layoutSubviews() override;

private:
    void open();

    QString videoId_;
    std::shared_ptr<UIImageView> still_;
    std::shared_ptr<UIView> playMark_;
};
