/*
 * Tests the backend configuration, push registration, social launch hook and crash reporter.
 * Configuration values come from the bundled file and can be overridden by user defaults named
 * "Mirvo." plus the setting. A malformed or missing file gives empty values. The registration and
 * device tokens come back after the registration singleton is reset. The crash reporter is tested
 * in a forked child that raises SIGSEGV, and the parent reads the report it left behind.
 */
#include "AppTestCase.h"

#include "components/backend/BackendConfiguration.h"
#include "components/crash/CrashReporter.h"
#include "components/database/Database.h"
#include "components/push/PushRegistration.h"
#include "components/social/SocialLaunchHook.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSUserDefaults.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class ServicesTest : public AppTestCase {};

TEST_F(ServicesTest, BundledConfigurationIsEmbeddedAndEveryValueCanBeOverridden)
{
    // The same reference reflects the overrides set below, so values are looked up on each call
    // and not fixed when the configuration was loaded.
    const auto &config = BackendConfiguration::shared();
    EXPECT_FALSE(config.isHosted());
    EXPECT_EQ(config.databaseSettings().backend, DatabaseSettings::Backend::embedded);
    EXPECT_EQ(config.value("authPassword"), "qmvpzr");
    EXPECT_FALSE(config.value("interstitialUnitId").isEmpty());

    auto &defaults = NSUserDefaults::standardUserDefaults();
    defaults.setObject(QString("hosted"), "Mirvo.backend");
    defaults.setObject(QString("https://db.example.test"), "Mirvo.databaseURL");
    defaults.setObject(QString("another"), "Mirvo.authPassword");
    EXPECT_TRUE(config.isHosted());
    EXPECT_EQ(config.databaseSettings().hostedURL, "https://db.example.test");
    EXPECT_EQ(config.value("authPassword"), "another");
    // An unknown setting gives the empty string, not a failure.
    EXPECT_EQ(config.value("noSuchSetting"), "");
}

TEST_F(ServicesTest, MalformedConfigurationFileGivesEmptyValues)
{
    const QString path = home() + "/backend.json";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A truncated JSON array: neither valid JSON nor an object.
    f.write("[1, 2");
    f.close();
    const auto config = BackendConfiguration::fromFile(path);
    EXPECT_EQ(config.value("databaseURL"), "");
    EXPECT_FALSE(config.isHosted());
    EXPECT_EQ(BackendConfiguration::fromFile(home() + "/missing.json").value("apiKey"), "");
}

TEST_F(ServicesTest, RegistrationTokenIsMadeOnceAndSurvivesRestarts)
{
    auto first = PushRegistration::shared().registrationToken();
    ASSERT_TRUE(first);
    // The token is made on first ask and has at least 32 characters.
    EXPECT_GE(first->size(), 32);
    PushRegistration::shared().setDeviceToken(QByteArray::fromHex("a1b2"), PushTokenType::production);

    // Dropping the in-memory instance stands for a restart: the tokens that come back must have
    // been stored.
    PushRegistration::resetForTesting();
    EXPECT_EQ(PushRegistration::shared().registrationToken(), first);
    EXPECT_EQ(PushRegistration::shared().deviceToken(), QByteArray::fromHex("a1b2"));
    EXPECT_EQ(PushRegistration::shared().deviceTokenType(), PushTokenType::production);
}

TEST_F(ServicesTest, SocialHookAnswersTrueAndCountsActivations)
{
    SocialLaunchHook::resetForTesting();
    auto &hook = SocialLaunchHook::shared();
    EXPECT_TRUE(hook.applicationDidFinishLaunching({}));
    // The last activation is read from the virtual clock, so 5 s after the start it reads 5.
    advance(5);
    hook.activateApp();
    hook.activateApp();
    EXPECT_EQ(hook.activationCount(), 2);
    EXPECT_DOUBLE_EQ(hook.lastActivation(), 5);
}

TEST_F(ServicesTest, FatalSignalWritesAReportWithTheCustomKeys)
{
    // Reset before forking so the child's reporter starts from a fresh state.
    CrashReporter::resetForTesting();
    // Flushing before fork keeps the child from inheriting unwritten output.
    fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CrashReporter::shared().start();
        // Both calls set the same key, "movie title", so the report must hold only the later
        // value.
        CrashReporter::shared().setCustomValue("First\nTitle", "movie title");
        CrashReporter::shared().setCustomValue("Second Title", "movie title");
        std::raise(SIGSEGV);
        // Reached only if the signal does not end the child.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the process still dies of its signal";

    // Exactly one report is written into the reports folder.
    const QStringList reports = QDir(CrashReporter::reportsFolder()).entryList(QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile report(CrashReporter::reportsFolder() + "/" + reports.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(text.startsWith(QString("Fatal signal %1\n").arg(SIGSEGV)));
    EXPECT_TRUE(text.contains("movie title: Second Title\n"));
    EXPECT_FALSE(text.contains("First"));
}
