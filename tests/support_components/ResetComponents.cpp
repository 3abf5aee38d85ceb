// Linked into every test program of the components layer or above: posters cached or loading for
// one test never reach the next, nor does a HUD left up.
#include "AppTestCase.h"

#include "components/hud/HUD.h"
#include "components/imageloader/ImageLoader.h"

namespace {
const bool registered = (TestHooks::addReset([] {
    ImageLoader::shared().reset();
    MessageHUD::resetForTesting();
    ProgressHUD::resetForTesting();
}), true);
} // namespace
