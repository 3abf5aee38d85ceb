/*
 * Builds a file name from a title for the download folder. Slashes and backslashes become dashes,
 * and control, line-separator and paragraph-separator characters are dropped. Leading dots and
 * blanks and trailing blanks are trimmed, and an empty result becomes "video". The stem is then
 * cut so that stem plus extension stays within 255 UTF-8 bytes.
 */
#include "watch/DownloadFileName.h"

namespace {
constexpr qsizetype kMaxNameBytes = 255;
}

QString safeFileName(const QString &stem, const QString &extension)
{
    QString clean;
    clean.reserve(stem.size());
    for (const QChar c : stem) {
        if (c == u'/' || c == u'\\')
            clean += u'-';
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                 || c == QChar::ParagraphSeparator)
            continue;
        else
            clean += c;
    }
    while (!clean.isEmpty() && (clean.front() == u'.' || clean.front().isSpace()))
        clean.remove(0, 1);
    while (!clean.isEmpty() && clean.back().isSpace())
        clean.chop(1);
    if (clean.isEmpty())
        clean = QStringLiteral("video");
    // If the extension alone passes 255 bytes, room goes negative and no character of the stem is
    // kept.
    const qsizetype room = kMaxNameBytes - extension.toUtf8().size();
    // Keep whole characters (a surrogate pair is one) while they fit in UTF-8.
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < clean.size()) {
        // A high surrogate with a following unit is one 4-byte step; a lone high surrogate at the
        // end is taken by itself.
        const qsizetype step = clean.at(end).isHighSurrogate() && end + 1 < clean.size() ? 2 : 1;
        const qsizetype size = QStringView(clean).mid(end, step).toUtf8().size();
        if (bytes + size > room)
            break;
        bytes += size;
        end += step;
    }
    clean.truncate(end);
    return clean + extension;
}
