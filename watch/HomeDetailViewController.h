#pragma once

#include "HelperMethods/PortraitOnly.h"
#include "model/MovieModel.h"
#include "platform/foundation/LinkDetector.h"
#include "platform/ui/controllers/UIViewController.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AdBannerView;
class AVPlayer;
class NSLayoutConstraint;
class NSTimer;
class SpinnerButton;
class StarRatingView;
class StreamResolver;
class TrailerView;
class UITabBarController;
class UIBarButtonItem;
class UIColor;
class UIFont;
class UIImageView;
class UILabel;
class UIScrollView;

// One title of the catalogue, a film or a series: poster, texts, rating, trailer, the favourite
// star, and the watch and download buttons that resolve the title's page links into a stream.
// The opener sets currentMovie before the view loads; the record is shared with the opener's
// list (the film links' shuffle on each appearance is seen there too).
class HomeDetailViewController : public PortraitOnly<UIViewController> {
public:
    HomeDetailViewController();
    ~HomeDetailViewController() override;

    std::weak_ptr<AdBannerView> bannerView;
    std::weak_ptr<UIView> shadowView;
    std::weak_ptr<TrailerView> ytPlayer;
    std::weak_ptr<UIBarButtonItem> favIcon;
    std::shared_ptr<AVPlayer> player;
    QString myDownloadPath;
    MovieList favo;
    std::shared_ptr<MovieModel> currentMovie;
    std::weak_ptr<SpinnerButton> transBt;
    std::weak_ptr<SpinnerButton> transBk;
    std::weak_ptr<UILabel> moveType;
    std::weak_ptr<UILabel> movieYear;
    std::weak_ptr<UILabel> movieRate;
    std::weak_ptr<NSLayoutConstraint> storyHeightConstraint;
    std::weak_ptr<UIImageView> bgImageView;
    std::weak_ptr<UIScrollView> myScrollView;
    std::weak_ptr<StarRatingView> movieRating;
    std::weak_ptr<UIImageView> moviePoster;
    std::weak_ptr<UILabel> movieTitle;
    std::weak_ptr<UILabel> movieDesc;

    virtual void favAc(const std::shared_ptr<UIResponder> &sender);
    virtual void transAk(const std::shared_ptr<UIResponder> &sender);
    virtual void transAc(const std::shared_ptr<UIResponder> &sender);
    virtual void loadBanner();
    virtual bool isFavourite() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyleLightContent; }

    static constexpr double kResolveDelay = 0.5;
    static constexpr double kForcedStopDelay = 7.0;
    static constexpr double kRevertDelay = 1.0;

    enum class Button { watch, download };

    void resolvePlayLink(const QStringList &links);
    void resolveDownloadLink(const QStringList &links, int episode);
    void playResolvedLink(const QString &page, NSRange range);
    void downloadResolvedLink(const QString &page, NSRange range, int episode);
    void startDownload(const QString &fileURL, int episode);
    void stopButtonSpinner(Button which);
    // Whether a page resolution of this screen is still loading or searching pages (off the main
    // thread); once it is not, what it found has been handed to the button.
    bool isResolving() const;
    // Whether a found stream waits for the screen in front of this one to go (see playResolvedLink).
    bool hasWaitingStream() const { return waitingStream_.has_value(); }

    // The file name a download of this title (episode 0: the film) is stored under: safe for the
    // file system, the same for the existence test and the download itself.
    QString downloadFileName(int episode) const;

    static constexpr double kFrontCheckInterval = 0.25;

private:
    struct FoundStream {
        QString page;
        NSRange range;
    };
    // Where a download goes, fixed when its resolution starts: it may end after the screen.
    struct DownloadTarget {
        std::weak_ptr<UITabBarController> tabs;
        QString fileName;
        QString folder;
    };
    DownloadTarget downloadTarget(int episode) const;
    static void startDownloadIn(const DownloadTarget &target, const QString &fileURL);
    // Keeps a download's resolution going after this screen is gone (the downloads screen holds it).
    void holdDownloadResolution(const DownloadTarget &target, const std::shared_ptr<StreamResolver> &resolution);

    void loadFavourites();
    void press(Button which);
    void scheduleResolution(Button which, std::function<QStringList()> links, int episode);
    void showEpisodeSheet(Button which);
    void startResolution(Button which, const QStringList &links, int episode);
    std::shared_ptr<SpinnerButton> button(Button which) const;
    void stopWatching();
    bool isInFront() const;
    void playWhenInFront();
    std::shared_ptr<UITabBarController> tabs() const;

    // Resolutions of the watch button: they end when the user leaves the screen. Those of the
    // download button belong to the downloads and go on without the screen (HomeDetailDownload).
    std::vector<std::shared_ptr<StreamResolver>> resolutions_;
    std::vector<std::shared_ptr<NSTimer>> pendingResolves_;
    std::vector<std::weak_ptr<StreamResolver>> downloadResolutions_;
    // A stream found while another screen was in front of this one, and the watch that plays it
    // once that screen has gone.
    std::optional<FoundStream> waitingStream_;
    std::shared_ptr<NSTimer> frontWatch_;
    // The tab bar this screen was last shown in: a download found after the screen was left still
    // reaches the downloads screen through it.
    std::weak_ptr<UITabBarController> tabs_;
};

// Gives the view a drop shadow whose path is its bounds at the moment of the call.
void dropShadow(UIView &view, const UIColor &color, float opacity, CGSize offset, CGFloat radius);
// The height of text wrapped at width in font, rounded up to the next whole point.
CGFloat heightWithConstrainedWidth(const QString &text, CGFloat width, const UIFont &font);
