// SDK configuration block: defaults stored at start-up, replaced as a whole
// by TARN_SET_SYSTEM_CONFIGURATION.
#pragma once
#include <string>

namespace __tarn_sysconfig__ {

// A new setting needs its declaration here, a definition and a default in _init_, and, if callers
// are to set it, a parameter and an assignment in TARN_SET_SYSTEM_CONFIGURATION.
extern int bEnableMultipleUsersAccess;
extern int bEnableVideoPreviewDevice;
extern int bEnableAudioPreviewDevice;
extern int bEnableVideoHardwareMainEncoderDevice;
extern int bEnableVideoHardwareSubEncoderDevice;
extern int nAutoInputDetectionTimeout;
extern int bEnableSCF;
extern std::string strDB3;
extern int bEnableAsyncBackgroundSnapshot;
extern int bEnableEnhancedVideoRenderer;
extern int bEnableSystemTimeCallback;
extern int bEnableFileRepairFunction;
extern int bEnableNewRTSPLibrary;
extern std::string strWebServerRootFolderPath;
extern std::string strWebServerIP;
// Copied into nColorRangeType by TARNVideoEncoderProperty::Reset.
extern int nSystemColorRangeType;
extern int bEnableVideoMixingRendererBugPatch;
extern int nEnableCustomVideoRenderer;
extern int bEnableGraphicMemoryForVideoEncoder;
extern int bEnableSingleGraphCaptureMode;
extern int nSignalDetectionDuration;
extern int bEnableNewChromaKeyLibrary;
extern int bEnableNewSnapshotLibrary;
extern int bEnableAppleOnFlyMP4Editing;
// Set apart from the block above: these last two get a default but no parameter in the
// configuration call.
extern int bFilePipelineMode;
extern int nNDIMode;

// Stores the defaults.
void _init_();
void _uninit_();

}  // namespace __tarn_sysconfig__
