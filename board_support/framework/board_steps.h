// The start-up and shut-down steps that several board packages share.
// Run announces each step and goes on whatever the step's result.
#pragma once

#include "gpio_helpers.h"

class HI3531ASOC_MCU;

namespace _board_detail_ {

enum class Step {
    ResetLED,                     // an all-zero LED property through SetLEDStatus
    ResetLEDs,                    // the LED cache zeroed and flushed at once
    ResetVideoProcAmp,            // every input's four bytes 0x80
    ResetAudioMixer,              // the mixer mask property 0xFF
    ResetAudioMixerSourceVolume,  // every mixer source volume 128
    InitializeADCXMixerVolumeTable,
    InitializeDACXMixerVolumeTable,
    ResetVolume,                  // SetVolume(channel, 128) for each channel
    ResetMICInput,                // SetMICInput(channel, 1) for channels 0 to 4
    ResetCS42L51Volume,           // the codec channels' start-up volumes
    ResetFPGAVolume,              // SetFPGAVolume(channel, 24) for channels 0 to 8
    ResetKeys,                    // every key byte 0xFF
    SetupGPIOButtons,             // SetupGPIOButtons below
};

void AnnounceStep(Step step);

// Switches HDCP off through the command channel; a failed write is logged
// (where: the reporting operation) and start-up goes on.
void SetHDCPSwitch(HI3531ASOC_MCU& mcu, const char* where);

// The start-up volume of codec channel 0-4: TARN_CS42L51_VOLUME_<channel>,
// by default 128 (channel 4: 255).
int CS42L51StartVolume(int channel);

// The step that creates the four key banks of the boards with GPIO buttons,
// in order; a failed Create is logged (where: the reporting operation) and
// leaves that button unmapped.
void SetupGPIOButtons(_helper_detail_::GPIOButton*& button0, _helper_detail_::GPIOButton*& button1,
                      _helper_detail_::GPIOButton*& button2, _helper_detail_::GPIOButton*& button3,
                      const char* where);
// Destroys and deletes, in order, the buttons that are set.
void ReleaseGPIOButtons(_helper_detail_::GPIOButton*& button0, _helper_detail_::GPIOButton*& button1,
                        _helper_detail_::GPIOButton*& button2, _helper_detail_::GPIOButton*& button3);

}  // namespace _board_detail_
