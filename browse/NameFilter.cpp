#include "browse/NameFilter.h"

#include <QStringMatcher>

void NameFilter::setNames(const QStringList &names)
{
    names_ = names;
    lowered_.clear();
    lowered_.reserve(names.size());
    for (const QString &name : names)
        lowered_ << name.toLower();
    haveLast_ = false;
    lastMatches_.clear();
}

QStringList NameFilter::filter(const QString &text)
{
    QStringList result;
    if (text.isEmpty()) {
        haveLast_ = false;
        lastMatches_.clear();
        return result;
    }
    const QString needle = text.toLower();
    const QStringMatcher matcher(needle, Qt::CaseSensitive);
    std::vector<qsizetype> matches;
    auto test = [&](qsizetype i) {
        if (matcher.indexIn(lowered_[i]) >= 0)
            matches.push_back(i);
    };
    if (haveLast_ && needle.contains(lastLowered_)) {
        for (qsizetype i : lastMatches_)
            test(i);
    } else {
        for (qsizetype i = 0; i < lowered_.size(); ++i)
            test(i);
    }
    result.reserve(qsizetype(matches.size()));
    for (qsizetype i : matches)
        result << names_[i];
    lastLowered_ = needle;
    lastMatches_ = std::move(matches);
    haveLast_ = true;
    return result;
}
