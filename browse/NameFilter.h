#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The search screen's filter: the names whose lower-case form contains the lower-case form of the
// whole typed text as one piece, in the names' order. Lower-casing is Unicode's full,
// locale-independent mapping (QString::toLower: "İ" becomes "i̇", two code units, and "ß" stays);
// nothing else is folded or trimmed.
//
// Speed (100,000 names, a keystroke within a frame): the lower-case forms are made once per list
// and kept end to end in one text, each followed by a separator no name holds, so a first letter
// is one scan of that text; a text that extends the previous one (typing on) is looked for only
// among the previous matches, since a name holding the longer text holds the shorter one too.
class NameFilter final {
public:
    void setNames(const QStringList &names);
    const QStringList &names() const { return names_; }

    // An empty text matches nothing.
    QStringList filter(const QString &text);

private:
    QStringView lowered(qsizetype i) const;

    QStringList names_;
    QString joined_;                 // the lower-case forms, each followed by the separator
    std::vector<qsizetype> starts_;  // where each name's lower-case form begins in joined_
    QString lastLowered_;
    std::vector<qsizetype> lastMatches_;
    bool haveLast_ = false;
};
