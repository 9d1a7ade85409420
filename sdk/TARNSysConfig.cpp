/*
 * Defines the SDK configuration globals and stores their defaults. _init_ must run before
 * TARN_SET_SYSTEM_CONFIGURATION, since it would overwrite whatever was set earlier. Other code
 * reads the variables directly, without a lock.
 */
#include "TARNSysConfig.h"

namespace __tarn_sysconfig__ {

// Without an initializer these are zero at program start, so switches that default to 1 read as
// off until _init_ runs.
int bEnableMultipleUsersAccess;
int bEnableVideoPreviewDevice;
int bEnableAudioPreviewDevice;
int bEnableVideoHardwareMainEncoderDevice;
int bEnableVideoHardwareSubEncoderDevice;
int nAutoInputDetectionTimeout;
int bEnableSCF;
std::string strDB3;
int bEnableAsyncBackgroundSnapshot;
int bEnableEnhancedVideoRenderer;
int bEnableSystemTimeCallback;
int bEnableFileRepairFunction;
int bEnableNewRTSPLibrary;
std::string strWebServerRootFolderPath;
std::string strWebServerIP;
int nSystemColorRangeType;
int bEnableVideoMixingRendererBugPatch;
int nEnableCustomVideoRenderer;
int bEnableGraphicMemoryForVideoEncoder;
int bEnableSingleGraphCaptureMode;
int nSignalDetectionDuration;
int bEnableNewChromaKeyLibrary;
int bEnableNewSnapshotLibrary;
int bEnableAppleOnFlyMP4Editing;
// This and nNDIMode are not covered by TARN_SET_SYSTEM_CONFIGURATION, so that call leaves them
// alone.
int bFilePipelineMode;
int nNDIMode;

void _init_() {
    bEnableMultipleUsersAccess = 1;
    bEnableVideoPreviewDevice = 1;
    bEnableAudioPreviewDevice = 1;
    bEnableVideoHardwareMainEncoderDevice = 1;
    bEnableVideoHardwareSubEncoderDevice = 1;
    nAutoInputDetectionTimeout = 3000;
    bEnableSCF = 0;
    // Cleared rather than assumed empty, so a repeated _init_ also drops earlier text.
    strDB3.clear();
    bEnableAsyncBackgroundSnapshot = 0;
    bEnableEnhancedVideoRenderer = 1;
    bEnableSystemTimeCallback = 0;
    bEnableFileRepairFunction = 1;
    bEnableNewRTSPLibrary = 1;
    strWebServerRootFolderPath.clear();
    strWebServerIP.clear();
    nSystemColorRangeType = 1;
    bEnableVideoMixingRendererBugPatch = 1;
    nEnableCustomVideoRenderer = 0;
    bEnableGraphicMemoryForVideoEncoder = 0;
    bEnableSingleGraphCaptureMode = 0;
    nSignalDetectionDuration = 100;
    bEnableNewChromaKeyLibrary = 0;
    bEnableNewSnapshotLibrary = 1;
    bEnableAppleOnFlyMP4Editing = 0;
    bFilePipelineMode = 0;
    nNDIMode = 0;
}

// Nothing to release by hand: the strings free themselves at program exit.
void _uninit_() {}

}  // namespace __tarn_sysconfig__
