/*
 * Decides whether to offer an app update. checkVersion throttles by the time of the last alert,
 * numbers the check and reads the version note from a bundled or local file or over http(s). The
 * answer goes through `answer`, which drops it unless it belongs to the shared prompter's latest
 * check. evaluate shows an alert only if the version is newer, has been out long enough and was
 * not skipped. present records the alert time, and the tapped button comes back through the shared
 * slot to chosen.
 */
#include "components/update/UpdatePrompter.h"

#include "components/backend/BackendConfiguration.h"
#include "components/net/HostedReply.h"
#include "components/update/UpdateAlert.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QVersionNumber>

namespace {
const QString kSkippedVersion = QStringLiteral("Mirvo.update.skippedVersion");
const QString kLastCheck = QStringLiteral("Mirvo.update.lastAlertDate");

std::unique_ptr<UpdatePrompter> &slot()
{
    static std::unique_ptr<UpdatePrompter> instance;
    return instance;
}

QNetworkAccessManager &network()
{
    // One network manager is created on first use and shared by every check.
    static QNetworkAccessManager *manager = new QNetworkAccessManager();
    return *manager;
}

// This counter outlives any single prompter, so a new prompter never reuses the number of a
// pending check from a replaced one.
unsigned nextCheck = 0;
} // namespace

void UpdatePrompter::answer(unsigned check, const QByteArray &json)
{
    if (slot() && slot()->check_ == check)
        slot()->evaluate(json);
}

UpdatePrompter::UpdatePrompter()
{
    currentVersion = QCoreApplication::applicationVersion();
    if (currentVersion.isEmpty())
        currentVersion = "1.0.0";
}

UpdatePrompter &UpdatePrompter::sharedInstance()
{
    if (!slot())
        slot().reset(new UpdatePrompter());
    return *slot();
}

void UpdatePrompter::resetForTesting()
{
    slot().reset();
}

void UpdatePrompter::checkVersion(VersionCheckType type)
{
    if (alertType == none)
        return;
    if (type != immediately) {
        const qint64 lastAlert = NSUserDefaults::standardUserDefaults().integerForKey(kLastCheck);
        // kLastCheck holds the time the last alert was shown, written by present. A weekly check
        // waits 7 × 86400 s after that alert; a value of 0 means no alert has been shown yet.
        if (lastAlert > 0 && QDateTime::currentSecsSinceEpoch() - lastAlert < qint64(type) * 86400)
            return;
    }
    // Numbering happens before the source is read, so even a check that gives up below makes older
    // pending answers stale.
    const unsigned check = check_ = ++nextCheck;
    const QString source = BackendConfiguration::shared().value("latestVersionURL").trimmed();
    const QUrl url(source);
    if (url.scheme() == "qrc" || url.isLocalFile()) {
        auto bytes = NSFileManager::defaultManager().contentsOfURL(NSURL::fromQUrl(url));
        if (bytes)
            NSRunLoop::dispatchMain([check, data = *bytes] { answer(check, data); });
        return;
    }
    if ((url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty())
        return;
    // A version note is a few hundred bytes; one that stalls for 15 s or is not whole after 30 s
    // is no answer.
    constexpr HostedReplyLimits limits{64 * 1024, 15, 30};
    QNetworkRequest request(url);
    HostedReply::prepare(request, limits);
    HostedReply::collect(network().get(request), limits, [check](const HostedReplyResult &reply) {
        // Any transport failure or HTTP status of 400 or above is dropped silently, and no alert
        // is shown.
        if (reply.failure.isEmpty() && reply.status < 400)
            answer(check, reply.body);
    });
}

void UpdatePrompter::evaluate(const QByteArray &json)
{
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    const QString latest = o.value("version").toString().trimmed();
    const QVersionNumber latestNumber = QVersionNumber::fromString(latest);
    if (latestNumber.isNull())
        return;
    // Recorded for any parseable version, even one that is not newer than the current version.
    lastSeenVersion_ = latest;
    // Only a strictly newer version goes on; for example, 1.2.0 against 1.0.0 compares above 0 and
    // passes.
    if (QVersionNumber::compare(latestNumber, QVersionNumber::fromString(currentVersion)) <= 0)
        return;
    const QDateTime released = QDateTime::fromString(o.value("releaseDate").toString(), Qt::ISODate);
    // A missing or unparseable releaseDate does not hold the alert back; a valid one must be at
    // least the configured number of days old.
    if (released.isValid()
        && released.secsTo(QDateTime::currentDateTimeUtc()) < qint64(showAlertAfterCurrentVersionHasBeenReleasedForDays) * 86400)
        return;
    if (NSUserDefaults::standardUserDefaults().stringForKey(kSkippedVersion) == latest)
        return;

    // Button order fixes the indexes chosen relies on: 0 is update, 1 is next time, 2 is skip.
    Alert alert{alertTitle, alertMessage, {updateButtonTitle}, latest};
    if (alertType == option || alertType == skip)
        alert.buttons << nextTimeButtonTitle;
    if (alertType == skip)
        alert.buttons << skipButtonTitle;
    present(alert);
}

void UpdatePrompter::present(const Alert &alert)
{
    ++alertsShown_;
    NSUserDefaults::standardUserDefaults().setInteger(QDateTime::currentSecsSinceEpoch(), kLastCheck);
    // The choice goes back through the slot, so a choice made after the prompter has been reset is
    // ignored.
    auto onChoice = [version = alert.version](int button) {
        if (slot())
            slot()->chosen(button, version);
    };
    if (presenter_)
        presenter_(alert, onChoice);
    else
        showUpdateAlert(alert, onChoice);
}

void UpdatePrompter::chosen(int button, const QString &version)
{
    // Button 1 (next time) needs no action here; the throttle time was already written when the
    // alert was shown.
    if (button == 0) {
        openStoreURL(BackendConfiguration::shared().value("storeURL"));
    } else if (button == 2) {
        NSUserDefaults::standardUserDefaults().setObject(version, kSkippedVersion);
    }
}
