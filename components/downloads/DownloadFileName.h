#pragma once

#include <QString>

#include <optional>

// The names of downloaded files. Every name a download is stored under goes through
// safeFileName: the detail screen makes the name from a title with it, and the download manager
// applies it again to whatever it is given, so nothing reaches the disk that it did not clean.

// The suffix of a download's partial file: "<name>.<task id>" followed by it, beside the
// destination. Listings of a download folder leave such files out.
inline constexpr char16_t kPartialFileSuffix[] = u".mirvodownload";

// The most bytes a safe name takes: a file name may hold 255 bytes, and the partial file adds
// "." with a task identifier of up to 20 digits and the suffix to it.
inline constexpr qsizetype kMaxSafeNameBytes = 255 - 1 - 20 - (sizeof(kPartialFileSuffix) / sizeof(char16_t) - 1);

// A file name made of stem and extension that is safe to create inside a download folder: path
// separators become "-", control characters and line separators go, leading dots and blanks and
// trailing blanks go, and the name fits kMaxSafeNameBytes of UTF-8 (the stem is cut at a
// character boundary, the extension kept). Letters of every script stay as they are. An empty
// stem becomes "video". Applying it to its own result changes nothing.
QString safeFileName(const QString &stem, const QString &extension);
// The same for a whole name: its extension is what follows the last dot, when that is short.
QString safeFileName(const QString &name);

// A file name, without folder, not yet used in the folder of filePath: the path's own name when
// it is free, else "name 1.ext", "name 2.ext"...
QString uniqueFileNameForPath(const QString &filePath);

// "<name>.<task id>.mirvodownload": the name and the id of a partial file, or nothing for any
// other file name.
struct PartialFileName {
    QString name;
    unsigned long long id = 0;
};
std::optional<PartialFileName> parsePartialFileName(const QString &fileName);

// What a partial file says of itself (in an extended attribute), so that one found without its
// task (the task list was lost) can be taken up again. Writing may fail (a file system without
// extended attributes): the file is then removed when found alone.
struct PartialFileNote {
    QString url;
    QString validator;
    long long totalBytes = -1;
};
void writePartialFileNote(int fd, const PartialFileNote &note);
std::optional<PartialFileNote> readPartialFileNote(const QString &path);
