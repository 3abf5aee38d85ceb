#include "app/AppDelegate.h"

#include "platform/ui/storyboard/NSClassRegistry.h"
#include "views/ViewClasses.h"

void registerAppClasses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    registerViewClasses();
    NSClassBuilder<AppDelegate>("AppDelegate", "UIResponder");
}
