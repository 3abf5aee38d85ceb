/*
 * Defines the app-wide variables declared in the header with their start values.
 * resetAppGlobalsForTesting puts every one of them back to those values.
 */
#include "HelperMethods/AppGlobals.h"

#include "components/casting/CastingClient.h"

long long runCount = 0;
QString mkcValue;
bool apkEnabled = false;
std::shared_ptr<CastDiscoveryManager> discoveryManager;
std::shared_ptr<CastConnectableDevice> selectedDevice;

void resetAppGlobalsForTesting()
{
    runCount = 0;
    mkcValue.clear();
    apkEnabled = false;
    discoveryManager.reset();
    selectedDevice.reset();
}
