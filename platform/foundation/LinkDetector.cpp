#include "platform/foundation/LinkDetector.h"

#include <QStringList>

namespace {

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
qsizetype linkEnd(const QString &text, qsizetype begin)
{
    qsizetype end = begin;
    while (end < text.size() && isLinkChar(text.at(end)))
        ++end;
    for (;;) {
        if (end <= begin)
            return end;
        const QChar last = text.at(end - 1);
        if (last == u'.' || last == u',' || last == u';' || last == u':' || last == u'!'
            || last == u'?' || last == u'*') {
            --end;
            continue;
        }
        const QChar open = last == u')' ? u'(' : last == u']' ? u'[' : QChar();
        if (!open.isNull()) {
            const QStringView body = QStringView(text).mid(begin, end - begin);
            if (body.count(open) < body.count(last)) {
                --end;
                continue;
            }
        }
        return end;
    }
}

// The length of a host name ("a.b") at `at`: at least two labels, no empty one.
qsizetype hostLength(const QString &text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size() && isHostChar(text.at(end)))
        ++end;
    while (end > at && text.at(end - 1) == u'.')
        --end;
    const QStringView host = QStringView(text).mid(at, end - at);
    if (host.isEmpty() || host.startsWith(u'.') || host.contains(QLatin1StringView(".."))
        || !host.contains(u'.'))
        return 0;
    return end - at;
}

} // namespace

namespace LinkDetector {

std::vector<NSRange> matches(const QString &text)
{
    static const QLatin1StringView schemes[] = {QLatin1StringView("https://"),
                                                QLatin1StringView("http://"),
                                                QLatin1StringView("file://")};
    std::vector<NSRange> found;
    qsizetype i = 0;
    while (i < text.size()) {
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
            if (hostLength(text, i) > 4)
                end = linkEnd(text, i);
        }
        if (end > i) {
            found.push_back({i, end - i});
            i = end;
        } else {
            ++i;
        }
    }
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
