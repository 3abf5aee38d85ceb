#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class UIViewController;

// The version-update prompter. A check reads the latest-version source (the setting
// "latestVersionURL": a bundled resource or an http(s) URL serving {"version": "1.2.0",
// "releaseDate": "2026-01-01T00:00:00Z"}) and shows an alert only when that version is newer than
// the app's, has been out for the configured number of days, and was not skipped.
class UpdatePrompter final {
public:
    // Which buttons the alert has.
    enum AlertType : int {
        force = 0,  // update only
        option = 1, // update, next time
        skip = 2,   // update, next time, skip this version
        none = 3,   // never shows
    };
    // How often a check may show the alert.
    enum VersionCheckType : int { immediately = 0, daily = 1, weekly = 7 };

    static UpdatePrompter &sharedInstance();
    static void resetForTesting();

    AlertType alertType = option;
    QString alertTitle = "Update Available";
    QString alertMessage = "A new version is available.";
    QString updateButtonTitle = "Update";
    QString nextTimeButtonTitle = "Next time";
    QString skipButtonTitle = "Skip this version";
    int showAlertAfterCurrentVersionHasBeenReleasedForDays = 1;
    // The app's version (the application version, "1.0.0" when none is set).
    QString currentVersion;

    // What an alert shows; the presenter is the UI's (tests replace it).
    struct Alert {
        QString title, message;
        QStringList buttons; // in order: update, then next time and skip as the type has them
        QString version;
    };
    using Presenter = std::function<void(const Alert &alert, std::function<void(int button)> chosen)>;
    void setPresenterForTesting(Presenter presenter) { presenter_ = std::move(presenter); }

    void checkVersion(VersionCheckType type);

    // The newest version seen by the last check, and whether its alert was shown.
    std::optional<QString> lastSeenVersion() const { return lastSeenVersion_; }
    int alertsShown() const { return alertsShown_; }

private:
    UpdatePrompter();
    // The source's answer to check number `check`: evaluated by the shared prompter only when that
    // is its latest check, so a late answer never reaches a replaced (freed) prompter.
    static void answer(unsigned check, const QByteArray &json);
    void evaluate(const QByteArray &json);
    void present(const Alert &alert);
    void chosen(int button, const QString &version);

    Presenter presenter_;
    std::optional<QString> lastSeenVersion_;
    int alertsShown_ = 0;
    unsigned check_ = 0; // numbered across instances
};
