#pragma once

#include "platform/ui/controllers/SKStoreReviewController.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class UIAlertController;
class UIAlertView;

class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(UIAlertView &, long) {}
    virtual void willDismissWithButtonIndex(UIAlertView &, long) {}
    virtual void didDismissWithButtonIndex(UIAlertView &, long) {}
};

// The older alert: buttons by index (the cancel button first, when there is one, then the others
// in order), a delegate told of the clicked button and of the dismissal. Shown over the key
// window's top controller as an alert controller.
class UIAlertView final : public std::enable_shared_from_this<UIAlertView> {
public:
    UIAlertView(const QString &title, const QString &message,
                std::weak_ptr<UIAlertViewDelegate> delegate,
                const std::optional<QString> &cancelButtonTitle, const QStringList &otherButtonTitles);

    const QString &title() const { return title_; }
    const QString &message() const { return message_; }
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> d) { delegate_ = std::move(d); }
    long numberOfButtons() const { return long(buttons_.size()); }
    QString buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return cancelIndex_; }
    bool isVisible() const { return visible_; }

    void show();
    // Dismisses as if that button closed it (the delegate hears of the dismissal, not of a click).
    void dismissWithClickedButtonIndex(long index, bool animated);
    // A user's tap on the button at index.
    void clickButtonAtIndex(long index);
    // The controller showing it while visible.
    std::shared_ptr<UIAlertController> alertController() const { return controller_; }

private:
    void finish(long index, bool clicked, bool animated);

    QString title_, message_;
    std::weak_ptr<UIAlertViewDelegate> delegate_;
    QStringList buttons_;
    long cancelIndex_ = -1;
    bool visible_ = false;
    std::shared_ptr<UIAlertController> controller_;
};


