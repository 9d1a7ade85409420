// The SDK's C entry points: configuration, version, sound cards, device
// enumeration and quad mapping. Single-threaded use only.
#pragma once
#include <cstdint>

// Results of the entry points.
enum {
    TARN_OK = 0,
    TARN_E_NOTIMPL = 1,
    TARN_E_INVALIDARG = 5,
    TARN_E_NOMORE = 10,
};

extern "C" {

// Replaces the whole configuration block; a null string stores "".
int TARN_SET_SYSTEM_CONFIGURATION(int bEnableMultipleUsersAccess, int bEnableVideoPreviewDevice,
                                  int bEnableAudioPreviewDevice, int bEnableVideoHardwareMainEncoderDevice,
                                  int bEnableVideoHardwareSubEncoderDevice, int nAutoInputDetectionTimeout,
                                  int bEnableSCF, const char* strDB3, int bEnableAsyncBackgroundSnapshot,
                                  int bEnableEnhancedVideoRenderer, int bEnableSystemTimeCallback,
                                  int bEnableFileRepairFunction, int bEnableNewRTSPLibrary,
                                  const char* strWebServerRootFolderPath, const char* strWebServerIP,
                                  int nSystemColorRangeType, int bEnableVideoMixingRendererBugPatch,
                                  int nEnableCustomVideoRenderer, int bEnableGraphicMemoryForVideoEncoder,
                                  int bEnableSingleGraphCaptureMode, int nSignalDetectionDuration,
                                  int bEnableNewChromaKeyLibrary, int bEnableNewSnapshotLibrary,
                                  int bEnableAppleOnFlyMP4Editing);

int TARN_GET_VERSION(int* major, int* minor);

// A null or empty name clears that sound card.
int TARN_SET_DEFAULT_SOUNDCARD(const char* mic, const char* linein);

// With next clear (or *name null): the first sound card. With next set:
// the one after *name, which must point into the list.
int TARN_SOUNDCARD_ENUMERATION(char** name, int next);

// type 0: names, 1: serials. Each list gets its first element and count,
// or null and 0.
int TARN_DEVICE_ENUMERATION(uint64_t** video_devs, int* video_dev_count, uint64_t** video_encs,
                            int* video_enc_count, uint64_t** audio_devs, int* audio_dev_count,
                            uint64_t** audio_encs, int* audio_enc_count, int type);

int TARN_QUERY_ENCODER_TYPE_CAP(int nDevice, int nEncoderType, int nCapType, void* pCap);

// Maps point in (x, y) by the mapping that takes quadA (4 corners) onto quadB.
int TARN_MATRIX_QUAD_MAPPING(double* quadA, double* quadB, double* in, double* out);

}  // extern "C"
