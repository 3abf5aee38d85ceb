#pragma once

#include <QString>

// Two small overlays drawn in the middle of the key window, above everything the app presents.
// They take no touches (the screen below stays usable) and never wait: show and dismiss return at
// once, and the spinner and the success mark's fade run on timers of the main run loop in the
// common modes, so they keep going while a list is dragged.

// A rounded dark box with a text, shown until dismissed ("Loading...." while the home feed loads).
class MessageHUD final {
public:
    // Shows the text, or replaces the text of the box already up.
    static void show(const QString &text);
    static void dismiss();
    static bool isVisible();
    // The text shown, empty when nothing is up.
    static QString text();

    static void resetForTesting();
};

// A rounded dark box with a turning spinner; or, after showSuccess, a check mark that stays for a
// moment and then fades out by itself; or, after showError, a text that does the same (a little
// longer, to be read).
class ProgressHUD final {
public:
    static void show();
    static void hide();
    static void showSuccess();
    static void showError(const QString &text);
    static bool isVisible();

    // How long the success mark stays before it fades, and the fade.
    static constexpr double successDisplaySeconds = 1.5;
    static constexpr double errorDisplaySeconds = 3;
    static constexpr double fadeSeconds = 0.3;

    static void resetForTesting();
};
