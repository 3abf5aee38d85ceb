#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

// Points the freedesktop folders (XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
// XDG_CURRENT_DESKTOP) at an empty temporary desktop for its lifetime, so no handler of this
// machine answers, and registers fake URL-scheme handlers in it. A fake handler is a small script
// that appends each argument it is started with, one a line, to its record file.
class FakeDesktop final {
public:
    FakeDesktop();
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop &) = delete;
    FakeDesktop &operator=(const FakeDesktop &) = delete;

    // Installs "<id>.desktop" under XDG_DATA_HOME/applications declaring these schemes; returns
    // the handler's record file. extraEntryLines go into the entry as they stand ("Hidden=true").
    QString registerHandler(const QString &id, const QStringList &schemes,
                            const QString &extraEntryLines = {});
    // Writes XDG_CONFIG_HOME/mimeapps.list as it stands.
    void writeMimeapps(const QString &content);
    // What the handler recorded (its arguments, one a line), waiting up to 5 s of real time for the
    // detached process to write it.
    QStringList recorded(const QString &recordFile, int expectedLines = 1) const;

    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::map<QByteArray, QByteArray> saved_;
    std::map<QByteArray, bool> wasSet_;
};
