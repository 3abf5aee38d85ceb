// Linked into every test program of the components layer or above: posters cached or loading for
// one test never reach the next, nor does a HUD left up; trailer stills are not fetched.
#include "AppTestCase.h"

#include "components/castui/DiscoveryManager.h"
#include "components/hud/HUD.h"
#include "components/imageloader/ImageLoader.h"
#include "components/trailer/TrailerView.h"

namespace {
const bool registered = (TestHooks::addReset([] {
    ImageLoader::shared().reset();
    MessageHUD::resetForTesting();
    ProgressHUD::resetForTesting();
    TrailerView::setStillURLFormat(QString()); // never the trailer host from a test
    DiscoveryManager::resetForTesting();
}), true);
} // namespace
