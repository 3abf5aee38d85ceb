#include "browse/NameFilter.h"

#include <algorithm>

namespace {
// Between two names in the joined text: a non-character, which no typed text or title holds.
constexpr char16_t kSeparator = 0xFFFF;
} // namespace

void NameFilter::setNames(const QStringList &names)
{
    names_ = names;
    joined_.clear();
    starts_.clear();
    starts_.reserve(size_t(names.size()) + 1);
    QStringList lowered;
    lowered.reserve(names.size());
    qsizetype total = 0;
    for (const QString &name : names) {
        lowered << name.toLower();
        total += lowered.back().size() + 1;
    }
    joined_.reserve(total);
    for (const QString &form : lowered) {
        starts_.push_back(joined_.size());
        joined_ += form;
        joined_ += QChar(kSeparator);
    }
    starts_.push_back(joined_.size());
    haveLast_ = false;
    lastMatches_.clear();
}

QStringView NameFilter::lowered(qsizetype i) const
{
    return QStringView(joined_).mid(starts_[size_t(i)], starts_[size_t(i) + 1] - starts_[size_t(i)] - 1);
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
    std::vector<qsizetype> matches;
    if (haveLast_ && needle.contains(lastLowered_)) {
        for (qsizetype i : lastMatches_)
            if (lowered(i).contains(needle))
                matches.push_back(i);
    } else if (!needle.contains(QChar(kSeparator))) {
        // One pass over every name: each hit names the name it falls in; the scan then goes on
        // from the next name.
        const QStringView all(joined_);
        qsizetype from = 0;
        while (true) {
            const qsizetype at = all.indexOf(needle, from);
            if (at < 0)
                break;
            const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
            const qsizetype name = qsizetype(next - starts_.begin()) - 1;
            matches.push_back(name);
            from = *next;
        }
    }
    result.reserve(qsizetype(matches.size()));
    for (qsizetype i : matches)
        result << names_.at(i); // at(): reading must not detach the shared list
    lastLowered_ = needle;
    lastMatches_ = std::move(matches);
    haveLast_ = true;
    return result;
}
