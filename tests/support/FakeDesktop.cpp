/*
 * Makes a throwaway freedesktop environment. The constructor saves the five variables, points four
 * of them at subfolders of the temporary root and unsets the current desktop. The destructor puts
 * each back, or unsets it if it was unset. Handlers are written as a shell script plus a desktop
 * entry, and recorded() polls the script's record file.
 */
#include "FakeDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {
const char *const kVariables[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
                                  "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"};

void writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders such as data/applications do not exist in a fresh root, so they are made
    // first. A failed open writes nothing and reports nothing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}
} // namespace

FakeDesktop::FakeDesktop()
{
    for (const char *name : kVariables) {
        // Both are kept because qgetenv gives an empty value for an unset variable too, and
        // restoring must tell the two apart.
        wasSet_[name] = qEnvironmentVariableIsSet(name);
        saved_[name] = qgetenv(name);
    }
    qputenv("XDG_DATA_HOME", QDir(root()).filePath("data").toUtf8());
    qputenv("XDG_DATA_DIRS", QDir(root()).filePath("system-data").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(root()).filePath("config").toUtf8());
    qputenv("XDG_CONFIG_DIRS", QDir(root()).filePath("system-config").toUtf8());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

FakeDesktop::~FakeDesktop()
{
    for (const char *name : kVariables) {
        if (wasSet_[name])
            qputenv(name, saved_[name]);
        else
            qunsetenv(name);
    }
}

QString FakeDesktop::registerHandler(const QString &id, const QStringList &schemes,
                                     const QString &extraEntryLines)
{
    const QString record = QDir(root()).filePath(id + ".record");
    const QString script = QDir(root()).filePath(id + ".sh");
    // printf '%s\n' writes each argument whole on its own line, spaces included, appending to the
    // quoted record path.
    writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + record.toUtf8()
                          + "\"; done\n");
    // Owner-only read, write and execute, so the launcher can run the script.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList types;
    for (const QString &scheme : schemes)
        types << "x-scheme-handler/" + scheme;
    // Exec quotes the script path and passes one URL (%u). MimeType ends every type with ';', e.g.
    // schemes {"a","b"} give "x-scheme-handler/a;x-scheme-handler/b;".
    const QString entry = "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=\"" + script
                          + "\" %u\nMimeType=" + types.join(';') + ";\n" + extraEntryLines;
    writeFile(QDir(root()).filePath("data/applications/" + id + ".desktop"), entry.toUtf8());
    return record;
}

void FakeDesktop::writeMimeapps(const QString &content)
{
    writeFile(QDir(root()).filePath("config/mimeapps.list"), content.toUtf8());
}

QStringList FakeDesktop::recorded(const QString &recordFile, int expectedLines) const
{
    QElapsedTimer timer;
    timer.start();
    QStringList lines;
    // Rereads the whole file every 10 ms for up to 5 s. On timeout it returns the last lines read,
    // which may be fewer than expected or none.
    while (timer.elapsed() < 5000) {
        QFile file(recordFile);
        if (file.open(QIODevice::ReadOnly)) {
            lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
            if (lines.size() >= expectedLines)
                break;
        }
        QThread::msleep(10);
    }
    return lines;
}
