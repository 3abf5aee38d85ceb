/*
 * Finds the desktop entry that opens a URL scheme and builds its command line. The search paths
 * come from the XDG environment variables with their fallbacks, and readKeyFile parses both the
 * mimeapps.list files and the desktop entries. handlerForScheme first walks the defaults and added
 * associations in precedence order, skipping removed ids, then falls back to any installed entry
 * whose MimeType lists the scheme. commandForURL expands the chosen entry's field codes into argv,
 * and nothing is cached between calls.
 */
#include "platform/ui/app/SchemeHandlers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QSet>

namespace SchemeHandlers {
namespace {

// The fallback applies only when the variable is unset or empty, and relative entries are dropped:
// "/a:rel:/b" gives ["/a", "/b"].
QStringList envDirs(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    QStringList dirs;
    for (const QString &dir : (value.isEmpty() ? fallback : value).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    return dirs;
}

QString envDir(const char *name, const QString &fallback)
{
    const QStringList dirs = envDirs(name, QDir::home().filePath(fallback));
    // A variable that holds only relative paths also falls back to the folder under the home
    // directory.
    return dirs.isEmpty() ? QDir::home().filePath(fallback) : dirs.first();
}

QStringList dataDirs()
{
    // The user's data folder comes first, so its entries take precedence over the system ones.
    return QStringList{envDir("XDG_DATA_HOME", QStringLiteral(".local/share"))}
           + envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

// The mimeapps.list files, highest precedence first.
QStringList mimeappsFiles()
{
    QStringList desktops;
    // Desktop names are lowercased for the "<desktop>-mimeapps.list" files: "GNOME:Unity" checks
    // gnome- and unity-mimeapps.list before the plain mimeapps.list in every folder.
    for (const QString &d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << d.toLower();
    // Config folders come before the data folders' applications subfolders.
    QStringList folders = QStringList{envDir("XDG_CONFIG_HOME", QStringLiteral(".config"))}
                          + envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString &dir : dataDirs())
        folders << QDir(dir).filePath(QStringLiteral("applications"));
    QStringList files;
    for (const QString &folder : folders) {
        for (const QString &desktop : desktops)
            files << QDir(folder).filePath(desktop + QStringLiteral("-mimeapps.list"));
        files << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
    }
    return files;
}

// Key-file groups: group -> key -> raw value. Files beyond 1 MiB are not a handler list.
using KeyFile = QHash<QString, QHash<QString, QString>>;

KeyFile readKeyFile(const QString &path)
{
    KeyFile groups;
    QFile file(path);
    // A missing file reports size 0 and then fails to open, so it yields empty groups rather than
    // an error.
    if (file.size() > (1 << 20) || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without '=', lines with an empty key, and key lines that come before any
        // group header.
        if (eq <= 0 || group.isEmpty())
            continue;
        auto &keys = groups[group];
        const QString key = line.left(eq).trimmed();
        if (!keys.contains(key)) // the first of repeated keys counts
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return groups;
}

QStringList listValue(const QString &value)
{
    QStringList items;
    for (const QString &item : value.split(u';', Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    return items;
}

// A string value's escapes (\s \n \t \r \\).
QString unescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end is kept as it is.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        switch (const QChar n = value[++i]; n.unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'\\': out += u'\\'; break;
        // An unknown escape keeps both characters: "\q" stays "\q".
        default: out += u'\\'; out += n; break;
        }
    }
    return out;
}

struct Entry {
    Handler handler;
    QStringList mimeTypes;
};

// Desktop entry id -> file, the first data folder holding an id wins. Subfolders add their names
// to the id with "-" (applications/kde/x.desktop is "kde-x.desktop").
QHash<QString, QString> desktopFiles()
{
    QHash<QString, QString> files;
    for (const QString &dir : dataDirs()) {
        const QString root = QDir(dir).filePath(QStringLiteral("applications"));
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString id = QDir(root).relativeFilePath(path).replace(u'/', u'-');
            // dataDirs lists the user's folder first, so an id found there hides a system copy of
            // the same id.
            if (!files.contains(id))
                files.insert(id, path);
        }
    }
    return files;
}

std::optional<Entry> readEntry(const QString &id, const QString &path)
{
    const KeyFile file = readKeyFile(path);
    const auto group = file.value(QStringLiteral("Desktop Entry"));
    // Only entries whose Type is exactly "Application" and whose Hidden is not "true" are used.
    if (group.value(QStringLiteral("Type")) != QLatin1String("Application")
        || group.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    // The value is unescaped before it is split; an unterminated quote or an empty Exec rejects
    // the entry.
    const auto exec = splitExec(unescapeValue(group.value(QStringLiteral("Exec"))));
    if (!exec || exec->isEmpty())
        return std::nullopt;
    Entry entry;
    entry.handler = Handler{id, path, *exec, unescapeValue(group.value(QStringLiteral("Name"))),
                            unescapeValue(group.value(QStringLiteral("Icon")))};
    for (const QString &type : listValue(group.value(QStringLiteral("MimeType"))))
        entry.mimeTypes << type.toLower();
    return entry;
}

} // namespace

std::optional<QStringList> splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size()
                       && QStringView(u"\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == u'"') {
            // Setting inArg here makes `""` produce an empty argument instead of nothing.
            quoted = inArg = true;
        } else if (c == u' ' || c == u'\t') {
            // Unquoted spaces and tabs end an argument; runs of them produce no empty arguments.
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args << current;
    return args;
}

std::optional<Handler> handlerForScheme(const QString &scheme)
{
    if (scheme.isEmpty())
        return std::nullopt;
    // The lookup is case-insensitive: "HTTPS" becomes "x-scheme-handler/https".
    const QString mime = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    const QHash<QString, QString> installed = desktopFiles();
    // The id must be installed and read as an application. mustList also requires its MimeType to
    // declare the type, which a mimeapps.list naming the id does not need.
    auto usable = [&](const QString &id, bool mustList) -> std::optional<Entry> {
        const auto path = installed.find(id);
        if (path == installed.end())
            return std::nullopt;
        auto entry = readEntry(id, *path);
        if (!entry || (mustList && !entry->mimeTypes.contains(mime)))
            return std::nullopt;
        return entry;
    };

    QSet<QString> removed;
    QStringList defaults, added;
    // Files come in precedence order: a removal read in one file hides that id from the defaults
    // and added lists of every later file, and from the fallback.
    for (const QString &path : mimeappsFiles()) {
        const KeyFile file = readKeyFile(path);
        for (const QString &id : listValue(file.value(QStringLiteral("Default Applications")).value(mime)))
            if (!removed.contains(id))
                defaults << id;
        for (const QString &id : listValue(file.value(QStringLiteral("Added Associations")).value(mime)))
            if (!removed.contains(id))
                added << id;
        for (const QString &id : listValue(file.value(QStringLiteral("Removed Associations")).value(mime)))
            removed.insert(id);
    }
    // Defaults are tried before added associations, and the first usable id wins.
    for (const QString &id : defaults + added)
        if (auto entry = usable(id, false))
            return entry->handler;
    // No list names one: any installed entry that declares the type, in a stable order.
    QStringList ids = installed.keys();
    // Sorted because the hash's key order is unspecified; this makes the fallback choice
    // repeatable.
    ids.sort();
    for (const QString &id : ids)
        if (!removed.contains(id))
            if (auto entry = usable(id, true))
                return entry->handler;
    return std::nullopt;
}

QStringList commandForURL(const Handler &handler, const QString &url)
{
    QStringList command;
    for (const QString &arg : handler.exec) {
        // Whole-argument URL codes pass the URL as exactly one argument, even when it contains
        // spaces.
        if (arg == QLatin1String("%u") || arg == QLatin1String("%U") || arg == QLatin1String("%f")
            || arg == QLatin1String("%F")) {
            command << url;
            continue;
        }
        if (arg == QLatin1String("%i")) {
            // %i becomes two arguments, or none when the entry has no icon.
            if (!handler.icon.isEmpty())
                command << QStringLiteral("--icon") << handler.icon;
            continue;
        }
        QString out;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            // A '%' at the end of an argument is kept literally.
            if (arg[i] != u'%' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            const QChar code = arg[++i];
            if (code == u'%')
                out += u'%';
            else if (code == u'u' || code == u'U' || code == u'f' || code == u'F')
                out += url;
            else if (code == u'c')
                out += handler.name;
            else if (code == u'k')
                out += handler.path;
            // Every other code (deprecated or unknown) expands to nothing.
        }
        // An argument that expands to nothing is dropped, while one that was empty in the Exec
        // line is kept: "%d" disappears and `""` stays.
        if (!out.isEmpty() || arg.isEmpty())
            command << out;
    }
    return command;
}

} // namespace SchemeHandlers
