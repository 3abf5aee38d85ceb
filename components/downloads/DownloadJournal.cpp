// The manager's journal: the task list in the app home, so that tasks outlive the app.
#include "components/downloads/DownloadManager.h"
#include "components/downloads/DownloadFileName.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>

// Builds the journal path from the session identifier. Any character outside letters, digits, dot,
// underscore and hyphen becomes an underscore, so the identifier cannot add folders to the path:
// "bg/session 1" gives "bg_session_1.json" under the Downloads folder of the library.
QString DownloadManager::journalPath() const
{
    QString name = sessionIdentifier_;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return AppHome::library() + QStringLiteral("/Downloads/") + name + QStringLiteral(".json");
}

// Takes a snapshot of every listed task on the calling thread, with an empty validator when the
// task has no state entry. Identifiers go out as strings, which keeps 64-bit values exact; a JSON
// number is a double and loses precision past 2^53. A size of -1 means unknown and survives as a
// double.
void DownloadManager::writeJournal() const
{
    QJsonArray list;
    for (const auto &task : tasks_) {
        const auto it = state_.find(task->identifier);
        list.append(QJsonObject{
            {"id", QString::number(task->identifier)},
            {"fileName", task->fileName},
            {"fileURL", task->fileURL},
            {"destinationPath", task->destinationPath},
            {"status", task->statusText()},
            {"validator", it == state_.end() ? QString() : it->second.validator},
            {"totalBytes", double(task->totalBytes)},
        });
    }
    const QJsonObject root{{"nextId", QString::number(nextIdentifier_)}, {"tasks", list}};
    const QString path = journalPath();
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // The closure holds only copies of the path and bytes, so the pool thread never touches the
    // manager. With one writer thread, writes land in the order they were queued, and an older
    // snapshot cannot replace a newer one. A failure is printed on the main thread.
    journalWriter_->start([path, bytes] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        if (!AtomicFile::write(path, bytes, &error)) {
            NSRunLoop::dispatchMain([error] { Console::print(QStringLiteral("Cannot save the download list: ") + error); });
        }
    });
}

void DownloadManager::restoreJournal()
{
    QFile file(journalPath());
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        // At most 16 MiB is read, so a larger journal fails to parse and counts as damaged.
        const QJsonDocument document = QJsonDocument::fromJson(file.read(16 << 20), &error);
        file.close();
        // An empty file is not set aside: its null document just yields no tasks. After a
        // set-aside, the invalid document gives an empty root object, so only the partial files
        // bring tasks back.
        if (file.size() > 0 && !document.isObject()) {
            // Kept for whoever can mend it; the partial files below still bring their tasks back.
            const QString aside = journalPath() + QStringLiteral(".damaged");
            QFile::remove(aside);
            QFile::rename(journalPath(), aside);
            Console::print(QStringLiteral("The download list could not be read (") + error.errorString()
                           + QStringLiteral("); it was kept as ") + aside);
        }
        const QJsonObject root = document.object();
        // A missing or unreadable nextId converts to 0, which is raised to 1. Zero marks a bad
        // entry below, so it must never be handed out.
        nextIdentifier_ = std::max(1ULL, root.value("nextId").toString().toULongLong());
        for (const QJsonValue &value : root.value("tasks").toArray()) {
            const QJsonObject o = value.toObject();
            auto task = std::make_shared<DownloadModel>();
            task->identifier = o.value("id").toString().toULongLong();
            task->fileName = safeFileName(o.value("fileName").toString());
            task->fileURL = o.value("fileURL").toString();
            task->destinationPath = QDir::cleanPath(o.value("destinationPath").toString());
            // Entries with a zero id, an empty raw name, URL or destination, or an id that is
            // already listed are skipped whole.
            if (task->identifier == 0 || o.value("fileName").toString().isEmpty() || task->fileURL.isEmpty()
                || o.value("destinationPath").toString().isEmpty() || indexOfTask(task->identifier))
                continue;
            // Keeps new identifiers above every restored one. With nextId "5" and a task numbered
            // 9, the next id becomes 10.
            nextIdentifier_ = std::max(nextIdentifier_, task->identifier + 1);
            // Every task comes back paused, continuing from the bytes its partial file holds.
            task->status = DownloadStatus::paused;
            // A missing totalBytes reads as -1, which means the size is unknown.
            task->totalBytes = static_cast<long long>(o.value("totalBytes").toDouble(-1));
            // The received count comes from the partial file on disk, not from the journal. A
            // missing file counts as 0 bytes.
            task->receivedBytes = QFileInfo(partialPathOf(*task)).size();
            state_[task->identifier].validator = o.value("validator").toString();
            refreshFigures(*task);
            tasks_.push_back(task);
        }
    }
    // The list is rewritten only when a stray partial file was adopted or removed.
    if (takeUpPartialFiles())
        writeJournal();
    if (tasks_.empty())
        return;
    // The delegate hears of the restored tasks on a later turn of the main run loop. The weak
    // pointer skips this if the manager is gone by then.
    std::weak_ptr<DownloadManager> weak = weak_from_this();
    NSRunLoop::dispatchMain([weak] {
        auto m = weak.lock();
        if (!m)
            return;
        if (auto d = m->delegate())
            d->interruptedTasksRestored(m->tasks_);
    });
}

// A partial file that no task of the list owns (the list was lost, say to a full disk) is taken up
// again as a paused task when it names its source, and removed otherwise: nothing could ever
// finish it, and it holds space.
bool DownloadManager::takeUpPartialFiles()
{
    // The set holds the default folder plus each task's destination, and it drops duplicates, so
    // each folder is scanned once.
    QSet<QString> folders{QDir::cleanPath(baseFolder() + QStringLiteral("/My Downloads"))};
    for (const auto &task : tasks_)
        folders.insert(task->destinationPath);
    bool changed = false;
    for (const QString &folder : folders) {
        // Hidden files are included so that partial files whose names start with a dot are found
        // too.
        const QStringList names = QDir(folder).entryList({QLatin1Char('*') + PartialFileSuffix}, QDir::Files | QDir::Hidden);
        for (const QString &name : names) {
            const auto partial = parsePartialFileName(name);
            if (!partial)
                continue;
            const QString path = folder + QLatin1Char('/') + name;
            const auto owner = taskWithIdentifier(partial->id);
            // A file in its owner's folder is renamed only when nothing sits at the expected path
            // yet, so no partial file is overwritten. This case does not count as a change.
            if (owner && owner->destinationPath == folder) {
                // Its name was made under earlier naming rules: the bytes go where the task looks.
                const QString expected = partialPathOf(*owner);
                if (expected != path && !QFileInfo::exists(expected) && QFile::rename(path, expected)) {
                    owner->receivedBytes = QFileInfo(expected).size();
                    refreshFigures(*owner);
                }
                continue;
            }
            changed = true;
            const auto note = readPartialFileNote(path);
            // Without a note, or with a source that cannot be fetched, nothing could ever resume
            // the file.
            if (!note || !fetchable(note->url)) {
                QFile::remove(path);
                Console::print(QStringLiteral("An unfinished download that no task owns was removed: ") + name);
                continue;
            }
            auto task = std::make_shared<DownloadModel>();
            // When the id in the name already belongs to a task in another folder, the file gets a
            // fresh id. With task 7 in "/a", a file "x.7…" found in "/b" takes nextIdentifier_.
            task->identifier = owner ? nextIdentifier_ : partial->id;
            task->fileName = safeFileName(partial->name);
            task->fileURL = note->url;
            task->destinationPath = folder;
            task->status = DownloadStatus::paused;
            task->totalBytes = note->totalBytes;
            nextIdentifier_ = std::max(nextIdentifier_, task->identifier + 1);
            if (partialPathOf(*task) != path)
                QFile::rename(path, partialPathOf(*task));
            task->receivedBytes = QFileInfo(partialPathOf(*task)).size();
            state_[task->identifier].validator = note->validator;
            refreshFigures(*task);
            tasks_.push_back(task);
            Console::print(QStringLiteral("An unfinished download of ") + task->fileName
                           + QStringLiteral(" was found without its task; it is back in the list, paused"));
        }
    }
    return changed;
}
