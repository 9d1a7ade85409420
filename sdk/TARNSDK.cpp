/*
 * Implements the C entry points as thin layers over the globals of __tarn_base__ and
 * __tarn_sysconfig__. Setters copy the caller's strings into those globals, while the enumeration
 * calls hand out pointers into the global vectors, which the caller must not free. Outcomes are
 * reported as TARN_ result codes. The shared state has no lock, so calls must not overlap.
 */
#include "TARNSDK.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QuadMapping.h"
#include "TARNBase.h"
#include "TARNSysConfig.h"

#define ZZ_LOG_TAG "TARNBase"
#include "log_printers.h"

namespace {

// A std::string must not be built from a null pointer, so null is turned into "" first.
std::string StringOrEmpty(const char* text) { return text ? text : ""; }

// Copies before freeing: the caller may hand back the name it was given.
void ReplaceName(char** slot, const char* name) {
    // An empty name ends as null, the same unset state as a null name. A failed strdup also leaves
    // the slot null.
    char* copy = (name && name[0]) ? strdup(name) : nullptr;
    free(*slot);
    *slot = copy;
}

// The pointer refers to the vector's own storage and holds only until that list is next changed.
// An empty list gives null explicitly, since data() may return something else there.
void Expose(std::vector<uint64_t>& list, uint64_t** first, int* count) {
    *first = list.empty() ? nullptr : list.data();
    *count = (int)list.size();
}

}  // namespace

extern "C" {

// Stores each argument unchecked, so a caller wanting to change one setting must pass the present
// values of the others. bFilePipelineMode and nNDIMode have no parameter and keep their values. A
// new nSystemColorRangeType reaches encoder records at their next Reset, not those already filled.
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
                                  int bEnableAppleOnFlyMP4Editing) {
    namespace cfg = __tarn_sysconfig__;
    cfg::bEnableMultipleUsersAccess = bEnableMultipleUsersAccess;
    cfg::bEnableVideoPreviewDevice = bEnableVideoPreviewDevice;
    cfg::bEnableAudioPreviewDevice = bEnableAudioPreviewDevice;
    cfg::bEnableVideoHardwareMainEncoderDevice = bEnableVideoHardwareMainEncoderDevice;
    cfg::bEnableVideoHardwareSubEncoderDevice = bEnableVideoHardwareSubEncoderDevice;
    cfg::nAutoInputDetectionTimeout = nAutoInputDetectionTimeout;
    cfg::bEnableSCF = bEnableSCF;
    // The text is copied, so the caller may release its buffer after the call.
    cfg::strDB3 = StringOrEmpty(strDB3);
    cfg::bEnableAsyncBackgroundSnapshot = bEnableAsyncBackgroundSnapshot;
    cfg::bEnableEnhancedVideoRenderer = bEnableEnhancedVideoRenderer;
    cfg::bEnableSystemTimeCallback = bEnableSystemTimeCallback;
    cfg::bEnableFileRepairFunction = bEnableFileRepairFunction;
    cfg::bEnableNewRTSPLibrary = bEnableNewRTSPLibrary;
    cfg::strWebServerRootFolderPath = StringOrEmpty(strWebServerRootFolderPath);
    cfg::strWebServerIP = StringOrEmpty(strWebServerIP);
    cfg::nSystemColorRangeType = nSystemColorRangeType;
    cfg::bEnableVideoMixingRendererBugPatch = bEnableVideoMixingRendererBugPatch;
    cfg::nEnableCustomVideoRenderer = nEnableCustomVideoRenderer;
    cfg::bEnableGraphicMemoryForVideoEncoder = bEnableGraphicMemoryForVideoEncoder;
    cfg::bEnableSingleGraphCaptureMode = bEnableSingleGraphCaptureMode;
    cfg::nSignalDetectionDuration = nSignalDetectionDuration;
    cfg::bEnableNewChromaKeyLibrary = bEnableNewChromaKeyLibrary;
    cfg::bEnableNewSnapshotLibrary = bEnableNewSnapshotLibrary;
    cfg::bEnableAppleOnFlyMP4Editing = bEnableAppleOnFlyMP4Editing;
    return TARN_OK;
}

// Either pointer may be null when that part is not wanted. The numbers are literals repeated in
// the banner of __tarn_base__::_init_, so change both together.
int TARN_GET_VERSION(int* major, int* minor) {
    if (major) *major = 2;
    if (minor) *minor = 47;
    return TARN_OK;
}

// Both slots are replaced on each call. To change one card, pass the stored name of the other:
// ReplaceName copies it before freeing the old one.
int TARN_SET_DEFAULT_SOUNDCARD(const char* mic, const char* linein) {
    ReplaceName(&__tarn_base__::g_soundcard_mic_dev_name, mic);
    ReplaceName(&__tarn_base__::g_soundcard_linein_dev_name, linein);
    return TARN_OK;
}

// The caller's *name is the only cursor; no position is kept here. With cards "a" and "b", next=0
// gives "a", next=1 then gives "b", and next=1 again gives null with TARN_E_NOMORE. One more call
// with next=1 starts over at "a", because *name is null.
int TARN_SOUNDCARD_ENUMERATION(char** name, int next) {
    if (!name) return TARN_E_INVALIDARG;
    std::vector<std::string>& names = __tarn_base__::g_soundcard_names;
    if (next && *name) {
        for (size_t i = 0; i < names.size(); ++i) {
            // Compares addresses, not text, so two cards with equal names are still told apart,
            // and a caller's own copy of a name is not found.
            if (names[i].c_str() != *name) continue;
            if (i + 1 == names.size()) {
                *name = nullptr;
                return TARN_E_NOMORE;
            }
            *name = &names[i + 1][0];
            return TARN_OK;
        }
        // *name stays as the caller passed it, unlike at the end of the list, where it becomes
        // null.
        return TARN_E_INVALIDARG;
    }
    if (names.empty()) {
        *name = nullptr;
        return TARN_E_NOMORE;
    }
    *name = &names[0][0];
    return TARN_OK;
}

int TARN_DEVICE_ENUMERATION(uint64_t** video_devs, int* video_dev_count, uint64_t** video_encs,
                            int* video_enc_count, uint64_t** audio_devs, int* audio_dev_count,
                            uint64_t** audio_encs, int* audio_enc_count, int type) {
    using namespace __tarn_base__;
    // Checked before anything is touched, so a call rejected here changes neither the lists nor
    // the outputs.
    if (!video_devs || !video_dev_count || !video_encs || !video_enc_count || !audio_devs || !audio_dev_count ||
        !audio_encs || !audio_enc_count) {
        __log_print_error("%s(%d): unexpected value", __FUNCTION__, __LINE__);
        return TARN_E_INVALIDARG;
    }
    // The order matters: names sit at even indexes and serials at odd ones, in the order of the
    // output pairs. With type 1 the audio devices come from lists[4 + 1], g_audio_dev_serials.
    std::vector<uint64_t>* lists[] = {&g_video_dev_names, &g_video_dev_serials, &g_video_enc_names,
                                      &g_video_enc_serials, &g_audio_dev_names, &g_audio_dev_serials,
                                      &g_audio_enc_names, &g_audio_enc_serials};
    for (std::vector<uint64_t>* list : lists) list->clear();
    // type is used as an index below. A value of 2 would pick the next pair's names and, for the
    // last pair, lists[8], past the end of the array.
    if (type != 0 && type != 1) {
        __log_print_error("%s(%d): unexpected value, nDeviceEnumType=%d", __FUNCTION__, __LINE__, type);
        return TARN_E_INVALIDARG;
    }
    // lists[2k + type]: the names or serials of pair k.
    Expose(*lists[0 + type], video_devs, video_dev_count);
    Expose(*lists[2 + type], video_encs, video_enc_count);
    Expose(*lists[4 + type], audio_devs, audio_dev_count);
    Expose(*lists[6 + type], audio_encs, audio_enc_count);
    return TARN_OK;
}

// Logs and refuses whatever the arguments; the pCap buffer is not written.
int TARN_QUERY_ENCODER_TYPE_CAP(int, int, int, void*) {
    __log_print_error("%s(%d): NOTIMPL", __FUNCTION__, __LINE__);
    return TARN_E_NOTIMPL;
}

// Builds the mapping from both quads on each call, so a caller with many points pays for that each
// time. The mapping's own return value is passed on as the result code.
int TARN_MATRIX_QUAD_MAPPING(double* quadA, double* quadB, double* in, double* out) {
    __quadmapping__::A2B<double> mapping(quadA, quadB);
    return mapping(in, out);
}

}  // extern "C"
