/*
 * Runs this test program again as a child limited to one test, with the offscreen platform, the
 * child flag and a per-file size limit set between fork and exec. It gathers stdout and stderr
 * together and reports the exit code only for a normal exit.
 */
#include "FullDisk.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>

#include <sys/resource.h>

FullDiskRun runTestOnFullDisk(const QString &gtestName, QProcessEnvironment env, long long limitBytes)
{
    env.insert("MIRVO_FULL_DISK_CHILD", "1");
    // The child needs no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const rlim_t limit = rlim_t(limitBytes);
    // Runs in the child between fork and exec: only calls that are safe there.
    child.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit lim {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &lim);
    });
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + gtestName});
    FullDiskRun run;
    // If the child fails to start or runs past 120 s, it is killed and only its output so far is
    // kept. exitCode stays -1.
    if (!child.waitForStarted() || !child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        run.output = QString::fromLocal8Bit(child.readAll());
        return run;
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    // A child killed by a signal keeps exitCode at -1.
    if (child.exitStatus() == QProcess::NormalExit)
        run.exitCode = child.exitCode();
    return run;
}

bool isFullDiskChild()
{
    return qEnvironmentVariable("MIRVO_FULL_DISK_CHILD") == "1";
}
