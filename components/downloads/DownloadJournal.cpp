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
#include <QThreadPool>

QString DownloadManager::journalPath() const
{
    QString name = sessionIdentifier_;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return AppHome::library() + QStringLiteral("/Downloads/") + name + QStringLiteral(".json");
}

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
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.read(16 << 20)).object();
    nextIdentifier_ = std::max(1ULL, root.value("nextId").toString().toULongLong());
    for (const QJsonValue &value : root.value("tasks").toArray()) {
        const QJsonObject o = value.toObject();
        auto task = std::make_shared<DownloadModel>();
        task->identifier = o.value("id").toString().toULongLong();
        task->fileName = safeFileName(o.value("fileName").toString());
        task->fileURL = o.value("fileURL").toString();
        task->destinationPath = QDir::cleanPath(o.value("destinationPath").toString());
        if (task->identifier == 0 || o.value("fileName").toString().isEmpty() || task->fileURL.isEmpty()
            || o.value("destinationPath").toString().isEmpty() || indexOfTask(task->identifier))
            continue;
        nextIdentifier_ = std::max(nextIdentifier_, task->identifier + 1);
        // Every task comes back paused, continuing from the bytes its partial file holds.
        task->status = DownloadStatus::paused;
        task->totalBytes = static_cast<long long>(o.value("totalBytes").toDouble(-1));
        task->receivedBytes = QFileInfo(partialPathOf(*task)).size();
        state_[task->identifier].validator = o.value("validator").toString();
        refreshFigures(*task);
        tasks_.push_back(task);
    }
    if (tasks_.empty())
        return;
    std::weak_ptr<DownloadManager> weak = weak_from_this();
    NSRunLoop::dispatchMain([weak] {
        auto m = weak.lock();
        if (!m)
            return;
        if (auto d = m->delegate())
            d->interruptedTasksRestored(m->tasks_);
    });
}
