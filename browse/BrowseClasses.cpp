#include "browse/BrowseClasses.h"

#include "platform/ui/storyboard/NSClassRegistry.h"

// Each catalogue screen registers itself with MIRVO_REGISTER_CLASS in its own file; this is the
// one place that names them all, so the linker keeps them.
void registerBrowseClasses()
{
}
