// The KOI revisions: their rows of the revision table, and each revision's
// operations on its row.
#include "WREN4KOI.h"

namespace {

using _board_detail_::VolumeTable;
using _wren4koi_common_::Revision;
using _wren4koi_common_::VideoOutput;

// The plain order, in which each entry equals its index. The first two revisions use it for their
// records and, with six entries, for their FPGA channels.
const uint8_t kRecordsInOrder[4] = {0, 1, 2, 3};
const uint8_t kChannelSlots[6] = {0, 1, 2, 3, 4, 5};

// Entry i is the record that input i is taken from: input 0 from record 3, input 2 from record 0.
const uint8_t kV20Records[4] = {3, 2, 0, 1};
// The first four FPGA channels follow the same order as the records, while channels 4 and 5 keep
// their own slots. Channel 2 is therefore in slot 0.
const uint8_t kV20FPGASlots[6] = {3, 2, 0, 1, 4, 5};

}  // namespace

namespace _wren4koi_detail_ {

// These start null. The revision's row holds the addresses of the two pointers, not their values,
// so code that is given the row reaches this namespace's own pair and sees later changes to it.
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable1 = nullptr;

namespace {
// Each namespace has a row under this same name, and the functions below it pick up their own by
// scope. That is why the bodies can be alike in all three revisions while their behaviour differs;
// a difference between revisions belongs in the row, not in a body.
const Revision kRevision = {kRecordsInOrder, VolumeTable::D,          false,
                            kChannelSlots,   VideoOutput::Rate,       false,
                            &g_ADCXMixerVolumeTable0, &g_ADCXMixerVolumeTable1};
}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _wren4koi_common_::Run(kRevision, mcu); }
// Takes no controller, so stopping has only the row to work from.
void Stop() { _wren4koi_common_::Stop(kRevision); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _wren4koi_common_::OnGetAllFormats(kRevision, mcu, formats);
}
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) { return _wren4koi_common_::SetVolume(kRevision, mcu, in); }
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    return _wren4koi_common_::SetMICInput(kRevision, mcu, in);
}
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume) {
    return _wren4koi_common_::SetAudioMixerSourceVolume(kRevision, mcu, source, volume);
}
// Takes the property's value as a whole where the overload above takes source and volume apart.
// Both hand over the same row.
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in) {
    return _wren4koi_common_::SetAudioMixerSourceVolume(kRevision, mcu, in);
}
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    return _wren4koi_common_::SetFPGAVolume(kRevision, mcu, channel, volume);
}
// The out pointer is passed on as given, so its storage is the caller's to provide.
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out) {
    return _wren4koi_common_::GetFPGAVolumeDetect(kRevision, mcu, channel, out);
}

}  // namespace _wren4koi_detail_

namespace _wren4koi_v12_detail_ {

const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable1 = nullptr;

namespace {
// Differs from the first revision in two entries: register 79 holds the output mode instead of the
// rate, and the last flag is set, for the FPGA volumes at start-up.
const Revision kRevision = {kRecordsInOrder, VolumeTable::D,          false,
                            kChannelSlots,   VideoOutput::Mode,       true,
                            &g_ADCXMixerVolumeTable0, &g_ADCXMixerVolumeTable1};
}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _wren4koi_common_::Run(kRevision, mcu); }
void Stop() { _wren4koi_common_::Stop(kRevision); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _wren4koi_common_::OnGetAllFormats(kRevision, mcu, formats);
}
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) { return _wren4koi_common_::SetVolume(kRevision, mcu, in); }
// The third entry of this row is false, as in the first revision, which is what leaves the
// microphone inputs unsupported here.
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    return _wren4koi_common_::SetMICInput(kRevision, mcu, in);
}
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume) {
    return _wren4koi_common_::SetAudioMixerSourceVolume(kRevision, mcu, source, volume);
}
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in) {
    return _wren4koi_common_::SetAudioMixerSourceVolume(kRevision, mcu, in);
}
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    return _wren4koi_common_::SetFPGAVolume(kRevision, mcu, channel, volume);
}
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out) {
    return _wren4koi_common_::GetFPGAVolumeDetect(kRevision, mcu, channel, out);
}

}  // namespace _wren4koi_v12_detail_

namespace _wren4koi_v20_detail_ {

// A pair of its own, as in the other revisions: the first pointer is for table A here, where they
// have table D.
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable1 = nullptr;

namespace {
// The only row with its own record order and slot order, with volume table A and with the
// microphone flag set. Register 79 holds the rate, as in the first revision, and the start-up flag
// is off.
const Revision kRevision = {kV20Records,   VolumeTable::A,          true,
                            kV20FPGASlots, VideoOutput::Rate,       false,
                            &g_ADCXMixerVolumeTable0, &g_ADCXMixerVolumeTable1};
}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _wren4koi_common_::Run(kRevision, mcu); }
void Stop() { _wren4koi_common_::Stop(kRevision); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _wren4koi_common_::OnGetAllFormats(kRevision, mcu, formats);
}
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) { return _wren4koi_common_::SetVolume(kRevision, mcu, in); }
// The body is the same as in the other revisions; the flag in the row is what makes the microphone
// inputs available.
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    return _wren4koi_common_::SetMICInput(kRevision, mcu, in);
}
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume) {
    return _wren4koi_common_::SetAudioMixerSourceVolume(kRevision, mcu, source, volume);
}
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in) {
    return _wren4koi_common_::SetAudioMixerSourceVolume(kRevision, mcu, in);
}
// The channel is handed over as the caller numbers it. The slot order comes from the row, so
// callers must not reorder it themselves.
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    return _wren4koi_common_::SetFPGAVolume(kRevision, mcu, channel, volume);
}
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out) {
    return _wren4koi_common_::GetFPGAVolumeDetect(kRevision, mcu, channel, out);
}

}  // namespace _wren4koi_v20_detail_
