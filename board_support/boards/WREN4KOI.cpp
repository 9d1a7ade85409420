// The KOI revisions: their rows of the revision table, and each revision's
// operations on its row.
#include "WREN4KOI.h"

// Defines, inside a revision's namespace, its volume tables and the
// operations that read its row, revision.
#define WREN4KOI_REVISION_OPERATIONS(revision)                                                                     \
    const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;                                                        \
    const unsigned char* g_ADCXMixerVolumeTable1 = nullptr;                                                        \
    void Run(HI3531ASOC_MCU& mcu) { _wren4koi_common_::Run(revision, mcu); }                                       \
    void Stop() { _wren4koi_common_::Stop(revision); }                                                             \
    bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {                             \
        return _wren4koi_common_::OnGetAllFormats(revision, mcu, formats);                                         \
    }                                                                                                              \
    bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) {                                                 \
        return _wren4koi_common_::SetVolume(revision, mcu, in);                                                    \
    }                                                                                                              \
    bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {                                            \
        return _wren4koi_common_::SetMICInput(revision, mcu, in);                                                  \
    }                                                                                                              \
    bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume) {                                  \
        return _wren4koi_common_::SetAudioMixerSourceVolume(revision, mcu, source, volume);                        \
    }                                                                                                              \
    bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in) { \
        return _wren4koi_common_::SetAudioMixerSourceVolume(revision, mcu, in);                                    \
    }                                                                                                              \
    bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {                                             \
        return _wren4koi_common_::SetFPGAVolume(revision, mcu, channel, volume);                                   \
    }                                                                                                              \
    bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out) {                                         \
        return _wren4koi_common_::GetFPGAVolumeDetect(revision, mcu, channel, out);                                \
    }

namespace {

using _board_detail_::VolumeTable;
using _wren4koi_common_::Revision;
using _wren4koi_common_::VideoOutput;

// Describes each board revision as one constant row of data and generates the same set of
// functions around it. Each generated function forwards to the shared code with its revision's row
// as the first argument, so the revisions differ here in their rows and not in their function
// bodies. A row also carries the addresses of its namespace's two table pointers, which lets the
// shared code reach them without knowing the namespace.
const uint8_t kRecordsInOrder[4] = {0, 1, 2, 3};
// Maps each of the six channels to itself; two of the three rows use it.
const uint8_t kChannelSlots[6] = {0, 1, 2, 3, 4, 5};
// The index is the input and the value its record, so input 0 takes record 3 and input 2 takes
// record 0.
const uint8_t kV20Records[4] = {3, 2, 0, 1};
// Channels 0 to 3 are reordered just as the records above, while 4 and 5 keep their places. Each
// slot appears once, so no two channels share one.
const uint8_t kV20FPGASlots[6] = {3, 2, 0, 1, 4, 5};

}  // namespace

// The revision table: input records, table 0, microphone inputs, FPGA slots,
// register 79, FPGA volumes at start-up, the revision's table pointers.
namespace _wren4koi_detail_ {
// The values are matched to Revision's members by position, so their order must follow that type.
// The row stores the addresses of the table pointers, not their values: they start as null, and a
// table assigned later is still seen through the row.
const Revision kRevision = {
    kRecordsInOrder,          VolumeTable::D,          false, kChannelSlots, VideoOutput::Rate, false,
    &g_ADCXMixerVolumeTable0, &g_ADCXMixerVolumeTable1};
// Expanded inside the namespace, so the functions and pointers it defines belong to this revision
// alone. The row has to stand above it, because the function bodies name it.
WREN4KOI_REVISION_OPERATIONS(kRevision)
}  // namespace _wren4koi_detail_

namespace _wren4koi_v12_detail_ {
// Differs from the row before in two values, Mode for Rate and true for the start-up FPGA volumes.
// The pointer names look the same but resolve to this namespace's own pair, so the revisions do
// not share tables.
const Revision kRevision = {
    kRecordsInOrder,          VolumeTable::D,          false, kChannelSlots, VideoOutput::Mode, true,
    &g_ADCXMixerVolumeTable0, &g_ADCXMixerVolumeTable1};
// kRevision here is the row just above, since the nearest namespace is searched first.
WREN4KOI_REVISION_OPERATIONS(kRevision)
}  // namespace _wren4koi_v12_detail_

namespace _wren4koi_v20_detail_ {
// The only row with microphone inputs and with reordered maps: input 0 comes from record 3, and
// FPGA channel 0 sits in slot 3.
const Revision kRevision = {kV20Records,
                            VolumeTable::A,
                            true,
                            kV20FPGASlots,
                            VideoOutput::Rate,
                            false,
                            &g_ADCXMixerVolumeTable0,
                            &g_ADCXMixerVolumeTable1};
// An operation added to the macro also needs its declaration in WREN4KOI_PACKAGE in the header;
// all three revisions then get it.
WREN4KOI_REVISION_OPERATIONS(kRevision)
}  // namespace _wren4koi_v20_detail_
