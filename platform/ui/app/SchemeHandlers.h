#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The desktop's registered URL handlers, as freedesktop.org defines them: a desktop entry that
// lists the MIME type "x-scheme-handler/<scheme>", chosen through the mimeapps.list files (default
// applications, added and removed associations) under XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
// XDG_DATA_HOME and XDG_DATA_DIRS, then through the MimeType lines of the desktop entries in the
// data folders' "applications" subfolders. Read afresh on each call: a handler installed while the
// app runs counts at once.
namespace SchemeHandlers {

struct Handler {
    QString desktopId;  // "org.example.Chat.desktop"
    QString path;       // the desktop entry's file
    QStringList exec;   // the Exec line split into arguments, field codes still in place
    QString name, icon; // for the %c and %i field codes
};

// The handler that opens URLs of this scheme (case-insensitive), or none.
std::optional<Handler> handlerForScheme(const QString &scheme);

// The handler's command for one URL: %u, %U, %f and %F become the URL (one argument), %i, %c and
// %k their values or nothing, "%%" a "%". The URL never passes through a shell.
QStringList commandForURL(const Handler &handler, const QString &url);

// Splits an Exec value into arguments by the desktop entry's quoting rules; none when malformed.
std::optional<QStringList> splitExec(const QString &exec);

} // namespace SchemeHandlers
