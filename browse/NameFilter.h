#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The search screen's filter: the names whose lower-case form contains the lower-case form of the
// whole typed text as one piece, in the names' order. Lower-casing is Unicode's full,
// locale-independent mapping (QString::toLower: "İ" becomes "i̇", two code units, and "ß" stays);
// nothing else is folded or trimmed. The names' lower-case forms are made once per list, and a text
// that extends the previous one (typing on) is looked for only among the previous matches, since
// a name holding the longer text holds the shorter one too.
class NameFilter final {
public:
    void setNames(const QStringList &names);
    const QStringList &names() const { return names_; }

    // An empty text matches nothing.
    QStringList filter(const QString &text);

private:
    QStringList names_;
    QStringList lowered_;
    QString lastLowered_;
    std::vector<qsizetype> lastMatches_;
    bool haveLast_ = false;
};
