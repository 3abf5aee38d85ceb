/*
 * A controller for tests that adds one "name.call" entry to a shared string list for each of its
 * five life-cycle callbacks, so a test can read the order of calls across several controllers from
 * one list. Its status bar answers come from two public fields that tests set directly.
 */
#pragma once

#include "platform/ui/controllers/UIViewController.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable failures for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// A controller that writes its life-cycle calls into a shared log as "name.call".
class RecordingController : public UIViewController {
public:
    // The log must be non-null, because every callback appends to it through note().
    RecordingController(QString name, std::shared_ptr<QStringList> log)
        : name_(std::move(name)), log_(std::move(log)) {}
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    // Returns the public field below, so a test can change the preference after the controller is
    // built.
    UIStatusBarStyle preferredStatusBarStyle() const override { return style; }
    bool prefersStatusBarHidden() const override { return hidden; }

    UIStatusBarStyle style = UIStatusBarStyleDefault;
    bool hidden = false;

private:
    // The entry is the controller's name, a dot and the call, for example "s.willAppear" for a
    // controller named "s".
    void note(const char *what) { log_->append(name_ + "." + what); }
    QString name_;
    std::shared_ptr<QStringList> log_;
};
