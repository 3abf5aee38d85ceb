#pragma once

#include <QString>
#include <QVariantMap>

// The crash reporter. Once started, a fatal signal (segmentation fault, abort, bus error,
// floating-point or illegal instruction) writes a report with the signal and the custom keys into
// <app home>/Library/Caches/CrashReports/ before the process dies. The report text is prepared
// whenever a key changes, so the signal handler itself only opens, writes and closes a file.
class CrashReporter final {
public:
    static CrashReporter &shared();
    // Installs the handlers (once) and fixes this run's report file.
    void start();
    bool isStarted() const { return started_; }

    void setCustomValue(const QString &value, const QString &key);
    QVariantMap customKeys() const { return keys_; }

    static QString reportsFolder();
    // This run's report file (exists only after a crash).
    QString reportPath() const { return reportPath_; }

    // Tests: restores the default handlers and forgets the keys.
    static void resetForTesting();

private:
    CrashReporter() = default;
    void prepareReport();

    bool started_ = false;
    QVariantMap keys_;
    QString reportPath_;
};
