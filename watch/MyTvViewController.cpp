/*
 * Builds the live-TV channel list. viewDidLoad wires the table to this screen and prepares the
 * served file, then either loads the default playlist after a short delay or asks the user for a
 * link. loadPlaylist parses off the main thread and adds the channels on the main thread. endWait
 * then hides the spinner or shows the no-channel message. The table callbacks read channels by
 * row, and both load paths follow their change to channels with reloadData. The registrations at
 * the top bind storyboard outlet names to the weak members this code later locks.
 */
#include "watch/MyTvViewController.h"

#include "HelperMethods/AppGlobals.h"
#include "HelperMethods/HelperMethods.h"
#include "components/playlist/PlaylistLoader.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/UIAlertController.h"
#include "platform/ui/controls/UITextField.h"
#include "platform/ui/storyboard/NSClassRegistry.h"

// Binds each storyboard outlet name to the member it fills; the members are weak_ptrs, so every
// use locks them and copes with a missing view.
MIRVO_REGISTER_CLASS(MyTvViewController, UIViewController)
{
    cls.outlet("myTableView", &MyTvViewController::myTableView);
}

MIRVO_REGISTER_CLASS(channelCell, UITableViewCell)
{
    cls.outlet("channelLabel", &channelCell::channelLabel);
    cls.outlet("channelLogo", &channelCell::channelLogo);
}

void MyTvViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // The table's delegate and data source are both this same screen, shared.
    auto self = sharedAs<MyTvViewController>();
    if (auto table = myTableView.lock()) {
        table->setDelegate(self);
        table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    }

    // Runs before any load so a channel pick has a file to write into; on failure mirvoUrl stays
    // empty and viewWillAppear tries again.
    prepareServedFile();
    if (const auto address = getWiFiURLHost())
        ipAD = *address;

    // With the switch on, the default link mkcValue loads after half a second and no alert is
    // shown.
    if (apkEnabled) {
        hud_.showSpinner(view());
        // The timer keeps the screen until it has fired.
        NSTimer::scheduledTimerWithTimeInterval(0.5, false, [self](NSTimer &) {
            self->loadPlaylist(mkcValue);
        });
        return;
    }
    auto alert = UIAlertController::alertControllerWithTitle(
        QStringLiteral("Enter Link"), QStringLiteral("Enter your link here"), UIAlertControllerStyleAlert);
    alert->addTextFieldWithConfigurationHandler(
        [](UITextField &field) { field.setPlaceholder(QStringLiteral("Link here")); });
    // The alert owns its actions, so the Load action captures the alert and the screen weakly and
    // keeps neither alive; a closed screen makes Load do nothing.
    std::weak_ptr<UIAlertController> weakAlert = alert;
    std::weak_ptr<MyTvViewController> weakSelf = self;
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Load"), UIAlertActionStyleDefault,
                                                    [weakAlert, weakSelf](UIAlertAction &) {
        auto alert = weakAlert.lock();
        auto self = weakSelf.lock();
        if (!self)
            return;
        QString link;
        // With no text field, or an alert already gone, the load runs with an empty link.
        if (alert && !alert->textFields().empty())
            link = alert->textFields().front()->text();
        self->loadPlaylist(link);
    }));
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("Cancel"), UIAlertActionStyleCancel));
    presentViewController(alert, true);
}

// A copy that failed (a full disk, a folder in the way) is tried again on the next appearance,
// else the server would serve nothing until the app restarts.
void MyTvViewController::prepareServedFile()
{
    if (mirvoUrl)
        return;
    NSError error;
    mirvoUrl = copyFileToDocumentsFolder(QStringLiteral("channel"), QStringLiteral("channel.m3u8"), &error);
    if (!mirvoUrl)
        Console::print("error: " + error.description());
}

void MyTvViewController::loadPlaylist(const QString &link)
{
    const auto url = NSURL::URLWithString(link);
    // Text that is no URL never reaches the loader: the previous playlist's channels are added
    // again and the spinner hides with no message.
    if (!url) {
        finishLoad();
        return;
    }
    // The channels are made on the loader's thread too: a list of 100,000 entries costs the
    // main thread one append.
    auto made = std::make_shared<std::vector<Channel>>();
    auto self = sharedAs<MyTvViewController>();
    PlaylistLoader::load(
        url->qUrl(), [made](const M3UMediaPlaylist &parsed) { *made = channelsOf(parsed); },
        [self, made](std::shared_ptr<M3UMediaPlaylist> parsed) {
            self->playlist = std::move(parsed);
            // The first load moves the whole vector in; later loads append, so channels accumulate
            // across links.
            if (self->channels.empty())
                self->channels = std::move(*made);
            else
                self->channels.insert(self->channels.end(), std::make_move_iterator(made->begin()),
                                      std::make_move_iterator(made->end()));
            if (auto table = self->myTableView.lock())
                table->reloadData();
            // Called only after channels and the reload, since endWait decides on the message by
            // reading channels.
            self->endWait(true);
        });
}

// A link that is no URL keeps the previous playlist, whose channels are added again.
void MyTvViewController::finishLoad()
{
    // Without a previous playlist nothing is added and the table only reloads.
    if (playlist) {
        auto again = channelsOf(*playlist);
        channels.insert(channels.end(), std::make_move_iterator(again.begin()), std::make_move_iterator(again.end()));
    }
    if (auto table = myTableView.lock())
        table->reloadData();
    endWait(false);
}

QString MyTvViewController::noChannelsText()
{
    return QString::fromUtf8("لم تُحمَّل أي قناة من هذا الرابط");
}

// The link is not printed: playlist links often carry the subscriber's name and password.
void MyTvViewController::endWait(bool fromLink)
{
    // Example: a link that gave zero channels while channels was empty shows the message. With
    // channels left from an earlier load, or when called from finishLoad, the spinner just hides.
    if (!fromLink || !channels.empty()) {
        hud_.hide();
        return;
    }
    Console::print(QStringLiteral("Live TV: no channels were loaded from the playlist link"));
    hud_.showText(view(), noChannelsText());
}

void MyTvViewController::addChannel(const M3USegment &segment)
{
    // Segments that channelFromSegment rejects are dropped without a message.
    if (auto channel = channelFromSegment(segment))
        channels.push_back(std::move(*channel));
}

long MyTvViewController::numberOfRowsInSection(UITableView &, long)
{
    Console::print("number called ");
    // Every channel is one row of the single section.
    return long(channels.size());
}

std::shared_ptr<UITableViewCell> MyTvViewController::cellForRowAtIndexPath(UITableView &tableView,
                                                                           const NSIndexPath &indexPath)
{
    auto reused = tableView.dequeueReusableCellWithIdentifier(QStringLiteral("channel"));
    auto cell = std::dynamic_pointer_cast<channelCell>(reused);
    if (!cell) // no prototype in the storyboard: a plain row still shows the name
        cell = std::make_shared<channelCell>();
    const auto row = std::size_t(indexPath.row());
    // A row past the end shows an empty name instead of reading out of range.
    const QString name = row < channels.size() ? channels[row].name : QString();
    // The storyboard's label when the prototype has one, else the cell's own text label.
    if (auto label = cell->channelLabel.lock())
        label->setText(name);
    else
        cell->textLabel()->setText(name);
    return cell;
}
