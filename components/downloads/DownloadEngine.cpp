/*
 * Keeps the running download jobs by task id on the engine's thread, starting, stopping or
 * cancelling them, and drops each one when the job reports its own end.
 */
#include "components/downloads/DownloadEngine.h"

#include "components/downloads/DownloadJob.h"

#include <QFile>

DownloadEngine::DownloadEngine(Sink sink) : sink_(std::move(sink)) {}

DownloadEngine::~DownloadEngine()
{
    stopAll();
}

void DownloadEngine::start(const DownloadJobSpec &spec)
{
    // A restart with the same id halts the old job first, so two jobs never write one partial
    // file.
    stop(spec.id);
    auto *job = new DownloadJob(*this, spec);
    jobs_.insert(spec.id, job);
    job->begin();
}

void DownloadEngine::stop(unsigned long long id)
{
    if (auto *job = jobs_.value(id))
        job->halt(false);
}

void DownloadEngine::cancel(unsigned long long id, const QString &partialPath)
{
    if (auto *job = jobs_.value(id))
        job->halt(true);
    // Removed even when no job runs for the id.
    QFile::remove(partialPath);
}

void DownloadEngine::stopAll()
{
    // A copy: halting a job calls jobEnded, which takes it out of jobs_.
    const auto jobs = jobs_.values();
    for (auto *job : jobs)
        job->halt(false);
    for (auto *job : jobs)
        delete job;
    jobs_.clear();
}

void DownloadEngine::jobEnded(unsigned long long id)
{
    // deleteLater, since this is called from inside the job's own method.
    if (auto *job = jobs_.take(id))
        job->deleteLater();
}
