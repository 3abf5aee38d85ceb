#pragma once

#include <QString>
#include <QStringList>

// The app's console: each line goes to standard output as it stands, nothing added. Tests read
// what was written with Console::lines() (the most recent lines only).
namespace Console {
void print(const QString &line);
void print(const std::string &line);
void print(const char *line);

QStringList lines();
void clear();
// Silences standard output (tests) while still recording lines.
void setEcho(bool echo);
} // namespace Console
