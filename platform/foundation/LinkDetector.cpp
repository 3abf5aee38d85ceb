#include "platform/foundation/LinkDetector.h"

#include <QStringList>

#include <algorithm>

namespace {

// How many characters the scan passes between looks at its stop flag.
constexpr qsizetype kStopCheckInterval = 4096;

bool isSchemeChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.';
}

// Characters a link runs on. Letters of any script count: pages write paths and hosts in Arabic
// as often as in Latin.
bool isLinkChar(QChar c)
{
    if (c.isLetterOrNumber() || c.isMark())
        return true;
    switch (c.unicode()) {
    case u'-': case u'.': case u'_': case u'~': case u':': case u'/': case u'?': case u'#':
    case u'[': case u']': case u'@': case u'!': case u'$': case u'&': case u'(': case u')':
    case u'*': case u'+': case u',': case u';': case u'=': case u'%':
        return true;
    default:
        return false;
    }
}

bool isHostChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'-' || c == u'.' || c == u'_';
}

bool startsWithAt(const QString &text, qsizetype at, QLatin1StringView word)
{
    return text.size() - at >= word.size()
        && QStringView(text).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Where a link that starts at `begin` ends, trailing punctuation and unopened brackets cut off.
// The brackets are counted once and the counts follow each cut, so a page that piles up closing
// brackets after a link costs one pass, not one pass per bracket.
qsizetype linkEnd(const QString &text, qsizetype begin)
{
    qsizetype end = begin;
    qsizetype round[2] = {0, 0}, square[2] = {0, 0}; // opened, closed
    while (end < text.size() && isLinkChar(text.at(end))) {
        switch (text.at(end).unicode()) {
        case u'(': ++round[0]; break;
        case u')': ++round[1]; break;
        case u'[': ++square[0]; break;
        case u']': ++square[1]; break;
        default: break;
        }
        ++end;
    }
    while (end > begin) {
        const QChar last = text.at(end - 1);
        if (last == u'.' || last == u',' || last == u';' || last == u':' || last == u'!'
            || last == u'?' || last == u'*') {
            --end;
            continue;
        }
        qsizetype *counts = last == u')' ? round : last == u']' ? square : nullptr;
        if (counts && counts[0] < counts[1]) {
            --counts[1];
            --end;
            continue;
        }
        break;
    }
    return end;
}

// The length of a host name ("a.b") at `at`: at least two labels, no empty one. Every start
// inside one run of host characters shares the run's end, so the run is measured once.
class HostMeasure {
public:
    explicit HostMeasure(const QString &text) : text_(text) {}

    qsizetype length(qsizetype at)
    {
        if (at < runStart_ || at >= runEnd_)
            measure(at);
        const qsizetype end = trimmedEnd_;
        if (end <= at || text_.at(at) == u'.' || lastDoubleDot_ >= at)
            return 0;
        // At least one dot between at and the end (the run's dots are counted from its start).
        if (dotsBefore(end) - dotsBefore(at) == 0)
            return 0;
        return end - at;
    }

private:
    void measure(qsizetype at)
    {
        runStart_ = at;
        runEnd_ = at;
        dots_.clear();
        while (runEnd_ < text_.size() && isHostChar(text_.at(runEnd_))) {
            if (text_.at(runEnd_) == u'.')
                dots_.push_back(runEnd_);
            ++runEnd_;
        }
        trimmedEnd_ = runEnd_;
        while (trimmedEnd_ > at && text_.at(trimmedEnd_ - 1) == u'.')
            --trimmedEnd_;
        while (!dots_.empty() && dots_.back() >= trimmedEnd_)
            dots_.pop_back();
        lastDoubleDot_ = -1;
        for (size_t i = 1; i < dots_.size(); ++i)
            if (dots_[i] == dots_[i - 1] + 1)
                lastDoubleDot_ = dots_[i - 1];
    }
    // How many of the run's dots lie before `at`.
    qsizetype dotsBefore(qsizetype at) const
    {
        return qsizetype(std::lower_bound(dots_.begin(), dots_.end(), at) - dots_.begin());
    }

    const QString &text_;
    qsizetype runStart_ = 0, runEnd_ = 0, trimmedEnd_ = 0, lastDoubleDot_ = -1;
    std::vector<qsizetype> dots_;
};

} // namespace

namespace LinkDetector {

bool enumerate(const QString &text, const std::function<bool(NSRange)> &visit, const std::atomic<bool> *stop)
{
    static const QLatin1StringView schemes[] = {QLatin1StringView("https://"),
                                                QLatin1StringView("http://"),
                                                QLatin1StringView("file://")};
    HostMeasure hosts(text);
    qsizetype i = 0;
    qsizetype nextStopCheck = kStopCheckInterval;
    while (i < text.size()) {
        if (stop && i >= nextStopCheck) {
            if (stop->load(std::memory_order_relaxed))
                return false;
            nextStopCheck = i + kStopCheckInterval;
        }
        const QChar c = text.at(i);
        const bool boundary = i == 0 || !isSchemeChar(text.at(i - 1));
        qsizetype end = -1;
        if (boundary && (c == u'h' || c == u'H' || c == u'f' || c == u'F')) {
            for (const auto scheme : schemes) {
                if (!startsWithAt(text, i, scheme))
                    continue;
                const qsizetype rest = i + scheme.size();
                const bool file = scheme.startsWith(u'f');
                // A file link names a path ("file:///..."); a web link names a host first.
                const bool ok = file ? rest < text.size() && text.at(rest) == u'/'
                                     : rest < text.size() && isHostChar(text.at(rest));
                if (ok)
                    end = linkEnd(text, i);
                if (end > rest)
                    break;
                end = -1;
            }
        } else if (boundary && (c == u'w' || c == u'W') && startsWithAt(text, i, QLatin1StringView("www."))) {
            if (hosts.length(i) > 4)
                end = linkEnd(text, i);
        }
        if (end > i) {
            if (!visit({i, end - i}))
                return true;
            i = end;
        } else {
            ++i;
        }
    }
    return true;
}

std::vector<NSRange> matches(const QString &text)
{
    std::vector<NSRange> found;
    enumerate(text, [&found](NSRange r) {
        found.push_back(r);
        return true;
    });
    return found;
}

QStringList matchedTexts(const QString &text)
{
    QStringList texts;
    for (const NSRange &r : matches(text))
        texts << text.mid(r.location, r.length);
    return texts;
}

} // namespace LinkDetector
