#pragma once

#include "model/MovieModel.h"
#include "platform/foundation/LinkDetector.h"
#include "platform/ui/controllers/UIViewController.h"

#include <QString>

#include <memory>
#include <vector>

class AdBannerView;
class AVPlayer;
class NSLayoutConstraint;
class NSTimer;
class SpinnerButton;
class StarRatingView;
class StreamResolver;
class TrailerView;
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
class HomeDetailViewController : public UIViewController {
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
    void viewDidAppear(bool animated) override;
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
    // Whether a page resolution is still loading or searching pages (off the main thread); once
    // it is not, what it found has been handed to the button.
    bool isResolving() const;

    // The file name a download of this title (episode 0: the film) is stored under: safe for the
    // file system, the same for the existence test and the download itself.
    QString downloadFileName(int episode) const;

private:
    void loadFavourites();
    void press(Button which);
    void showEpisodeSheet(Button which);
    void startResolution(Button which, const QStringList &links, int episode);
    std::shared_ptr<SpinnerButton> button(Button which) const;
    void stopResolutions();

    std::vector<std::shared_ptr<StreamResolver>> resolutions_;
    std::vector<std::shared_ptr<NSTimer>> pendingResolves_;
};

// Gives the view a drop shadow whose path is its bounds at the moment of the call.
void dropShadow(UIView &view, const UIColor &color, float opacity, CGSize offset, CGFloat radius);
// The height of text wrapped at width in font, rounded up to the next whole point.
CGFloat heightWithConstrainedWidth(const QString &text, CGFloat width, const UIFont &font);
