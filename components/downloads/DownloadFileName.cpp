/*
 * Turns titles and names into file names that are safe to create in a download folder, picks free
 * names beside existing files, and recognises partial files by their name. A partial file's origin
 * is kept in an extended attribute as compact JSON, so writePartialFileNote and
 * readPartialFileNote must agree on the attribute and its keys.
 */
#include "components/downloads/DownloadFileName.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/xattr.h>

namespace {
const char *const kNoteAttribute = "user.mirvo.download";
// Writing skips notes above this and reading uses a buffer of the same size, so every note written
// can be read back.
constexpr int kMaxNoteBytes = 16 * 1024;

// Longer than this after the last dot, the rest of a name is not an extension but part of it.
constexpr qsizetype kMaxExtensionChars = 8;

// For example "a/b\nc" becomes "a-bc".
QString withoutUnsafeCharacters(QStringView text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'/' || c == u'\\')
            clean += u'-';
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                 || c == QChar::ParagraphSeparator)
            continue;
        else
            clean += c;
    }
    return clean;
}

// The longest start of text whose UTF-8 fits in room bytes, in whole characters (a surrogate
// pair is one).
QString cutToBytes(const QString &text, qsizetype room)
{
    // Counts bytes per character: with room 3, "éé" (2 bytes each) is cut to "é". A surrogate pair
    // is measured as one step so it is never split.
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype step = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const qsizetype size = QStringView(text).mid(end, step).toUtf8().size();
        if (bytes + size > room)
            break;
        bytes += size;
        end += step;
    }
    return text.left(end);
}
} // namespace

QString safeFileName(const QString &stem, const QString &extension)
{
    QString clean = withoutUnsafeCharacters(stem);
    QString ext = withoutUnsafeCharacters(extension).trimmed();
    // Leading dots go so the name is never a hidden file: "..x" becomes "x".
    while (!clean.isEmpty() && (clean.front() == u'.' || clean.front().isSpace()))
        clean.remove(0, 1);
    while (!clean.isEmpty() && clean.back().isSpace())
        clean.chop(1);
    if (clean.isEmpty())
        clean = QStringLiteral("video");
    // An extension never takes the room the stem needs.
    ext = cutToBytes(ext, kMaxSafeNameBytes / 4);
    clean = cutToBytes(clean, kMaxSafeNameBytes - ext.toUtf8().size());
    // A cut can leave a blank at the end.
    while (clean.size() > 1 && clean.back().isSpace())
        clean.chop(1);
    return clean + ext;
}

QString safeFileName(const QString &name)
{
    // Without a dot, with a leading dot, a trailing dot, or more than 8 characters after the last
    // dot, the whole name is the stem: "Movie.mkv" splits into "Movie" and ".mkv", but
    // "Part.final-cut" stays whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1 || name.size() - dot > kMaxExtensionChars + 1
        || name.mid(dot).contains(u'/') || name.mid(dot).contains(u'\\'))
        return safeFileName(name, QString());
    return safeFileName(name.left(dot), name.mid(dot));
}

QString uniqueFileNameForPath(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    if (!QFileInfo::exists(filePath))
        return name;
    // With "film.mp4" taken, the loop tries "film 1.mp4", then "film 2.mp4", until a name is free.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 %2%3").arg(stem).arg(n).arg(ext);
        if (!QFileInfo::exists(folder + QLatin1Char('/') + candidate))
            return candidate;
    }
}

std::optional<PartialFileName> parsePartialFileName(const QString &fileName)
{
    // The greedy name keeps earlier dots: "film.mp4.42.mirvodownload" gives "film.mp4" and 42. An
    // id of 0, or 20 digits past the unsigned range, is rejected.
    static const QRegularExpression re(QStringLiteral("^(.+)\\.(\\d{1,20})") + QRegularExpression::escape(QString::fromUtf16(kPartialFileSuffix)) + QLatin1Char('$'));
    const auto m = re.match(fileName);
    bool ok = false;
    const unsigned long long id = m.hasMatch() ? m.captured(2).toULongLong(&ok) : 0;
    if (!ok || id == 0)
        return std::nullopt;
    return PartialFileName{m.captured(1), id};
}

void writePartialFileNote(int fd, const PartialFileNote &note)
{
    const QByteArray bytes = QJsonDocument(QJsonObject{{"url", note.url},
                                                       {"validator", note.validator},
                                                       {"totalBytes", double(note.totalBytes)}})
                                 .toJson(QJsonDocument::Compact);
    // A failed write is ignored.
    if (bytes.size() <= kMaxNoteBytes)
        ::fsetxattr(fd, kNoteAttribute, bytes.constData(), size_t(bytes.size()), 0);
}

std::optional<PartialFileNote> readPartialFileNote(const QString &path)
{
    QByteArray bytes(kMaxNoteBytes, Qt::Uninitialized);
    // A missing attribute, a file system without them, or a note larger than the buffer gives a
    // negative result and no note.
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), kNoteAttribute, bytes.data(), size_t(bytes.size()));
    if (n <= 0)
        return std::nullopt;
    bytes.truncate(n);
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    // A missing totalBytes reads as -1; a note without a URL, including unreadable JSON, counts as
    // none.
    PartialFileNote note{o.value("url").toString(), o.value("validator").toString(),
                         static_cast<long long>(o.value("totalBytes").toDouble(-1))};
    if (note.url.isEmpty())
        return std::nullopt;
    return note;
}
