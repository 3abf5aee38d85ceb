#pragma once

#include <QString>

#include <memory>

class CastConnectableDevice;
class CastDiscoveryManager;

// The app-wide variables, alive for the whole process and used on the main thread only.

// The launch number kept by the launch bookkeeping; 0 on the first launch after installation.
extern long long runCount;
// The default live-TV playlist link, from the "Banner" node's "mkc".
extern QString mkcValue;
// The feature switch, from the "Banner" node's "apk".
extern bool apkEnabled;
// The casting client's discovery manager and the TV picked in the device picker.
extern std::shared_ptr<CastDiscoveryManager> discoveryManager;
extern std::shared_ptr<CastConnectableDevice> selectedDevice;

// Tests: back to the start values.
void resetAppGlobalsForTesting();
