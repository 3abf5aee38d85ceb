/*
 * Describes the storyboard-facing view classes to the class registry. Each MIRVO_REGISTER_CLASS
 * body tells cls which nib keys call which setters (property), fill which members (outlet), or are
 * read by custom code. The two gradient views share their colour keys through describeGradient,
 * and registerViewClasses names each class with MIRVO_USE_CLASS.
 */
#include "views/ViewClasses.h"

#include "Sources/CardAlert/CardAlertController.h"
#include "Sources/CardAlert/CardAlertLayout.h"
#include "components/ads/MobileAds.h"
#include "components/rating/StarRatingView.h"
#include "platform/ui/core/NSLayoutConstraint.h"
#include "platform/ui/controls/UIImageView.h"
#include "platform/ui/controls/UILabel.h"
#include "platform/ui/controls/UIStackView.h"
#include "platform/ui/storyboard/NSClassRegistry.h"
#include "views/GlitchLabel.h"
#include "views/GradientView.h"
#include "views/MovieCell.h"

namespace {
template <class View>
void describeGradient(NSClassBuilder<View> &cls)
{
    // colour turns a base-class setter into a reader for one key. A value that does not read as a
    // colour returns false and leaves the view's colour as it was.
    const auto colour = [](void (GradientBackedView::*setter)(const UIColor &)) {
        return [setter](View &view, const QJsonValue &json, const NibContext &context) {
            UIColor color;
            if (!NibValue<UIColor>::read(json, context, color))
                return false;
            (view.*setter)(color);
            return true;
        };
    };
    // Both keys use the base class's setters, so the same reader serves GradientView and
    // GGradientView.
    cls.custom("topColor", colour(&GradientBackedView::setTopColor));
    cls.custom("bottomColor", colour(&GradientBackedView::setBottomColor));
}
} // namespace

MIRVO_REGISTER_CLASS(GradientView, UIView)
{
    describeGradient(cls);
}

MIRVO_REGISTER_CLASS(GGradientView, UIView)
{
    describeGradient(cls);
}

// Only the seven settings have keys; the cycle state, such as phase, channel and amplitude, keeps
// its defaults.
MIRVO_REGISTER_CLASS(GlitchLabel, UILabel)
{
    cls.property("amplitudeBase", &GlitchLabel::setAmplitudeBase);
    cls.property("amplitudeRange", &GlitchLabel::setAmplitudeRange);
    cls.property("glitchAmplitude", &GlitchLabel::setGlitchAmplitude);
    cls.property("glitchThreshold", &GlitchLabel::setGlitchThreshold);
    cls.property("alphaMin", &GlitchLabel::setAlphaMin);
    cls.property("glitchEnabled", &GlitchLabel::setGlitchEnabled);
    cls.property("drawScanline", &GlitchLabel::setDrawScanline);
}

MIRVO_REGISTER_CLASS(MovieCell, UICollectionViewCell)
{
    cls.outlet("moviePoster", &MovieCell::moviePoster);
    cls.outlet("movieTitle", &MovieCell::movieTitle);
    cls.outlet("movieRating", &MovieCell::movieRating);
    // tagLabel is held weakly; fill() locks it first and leaves the tag alone once the label is
    // gone.
    cls.outlet("tagLabel", &MovieCell::tagLabel);
}

MIRVO_REGISTER_CLASS(StarRatingView, UIView)
{
    cls.property("rating", &StarRatingView::setRating);
}

// The alert's nib connects these outlets to its owner, the alert.
MIRVO_REGISTER_CLASS(CardAlertController, UIViewController)
{
    cls.outlet("alertMaskBackground", &CardAlertController::alertMaskBackground);
    cls.outlet("alertView", &CardAlertController::alertView);
    cls.outlet("alertViewWidthConstraint", &CardAlertController::alertViewWidthConstraint);
    cls.outlet("headerView", &CardAlertController::headerView);
    cls.outlet("headerViewHeightConstraint", &CardAlertController::headerViewHeightConstraint);
    cls.outlet("alertImage", &CardAlertController::alertImage);
    cls.outlet("alertTitle", &CardAlertController::alertTitle);
    cls.outlet("alertDescription", &CardAlertController::alertDescription);
    cls.outlet("alertActionStackView", &CardAlertController::alertActionStackView);
    cls.outlet("alertStackViewHeightConstraint", &CardAlertController::alertStackViewHeightConstraint);
}

// An empty body registers the class with no keys of its own.
MIRVO_REGISTER_CLASS(CardAlertRootView, UIView) {}

// The banner ads of the home feed and the detail screen are placed in the storyboard.
MIRVO_REGISTER_CLASS(AdBannerView, UIView) {}

// Names each of the eight classes registered above.
void registerViewClasses()
{
    MIRVO_USE_CLASS(GradientView);
    MIRVO_USE_CLASS(GGradientView);
    MIRVO_USE_CLASS(GlitchLabel);
    MIRVO_USE_CLASS(MovieCell);
    MIRVO_USE_CLASS(StarRatingView);
    MIRVO_USE_CLASS(CardAlertController);
    MIRVO_USE_CLASS(CardAlertRootView);
    MIRVO_USE_CLASS(AdBannerView);
}
