// Writes the fuzzer's seed corpus into the directory given: one valid record
// of every request id, as the client's parser builds it from a command line
// (and the property requests that other programs send).
#include <cstdio>
#include <string>
#include <vector>

#include "ZzLog.h"
#include "dispatch.h"
#include "protocol.h"

using namespace __rigman_detail__;

namespace {

// One command line per option of the client.
const std::vector<std::vector<const char*>> kCommandLines = {
    {"--tarn_input_format", "1"},
    {"--monitor_tarn_input_format"},
    {"--tarn_tsensor_detect"},
    {"--board_type"},
    {"--mcu_version"},
    {"--mcu_set_hwver", "1", "2"},
    {"--mcu_hwver"},
    {"--mcu_led", "1", "1"},
    {"--mcu_key_status"},
    {"--mcu_update_edid"},
    {"--mcu_gpio_out", "0x90", "4", "1"},
    {"--mcu_burn_image", "/no/such/aprom.bin"},
    {"--mcu_sdi_vo_fps", "30"},
    {"--mcu_set_analog_video_shift", "0", "1", "2"},
    {"--mcu_set_video_input", "0", "1"},
    {"--mcu_set_mic_input", "0", "1"},
    {"--mcu_set_volume", "1", "100"},
    {"--mcu_set_audio_mixer_mask", "0x1F"},
    {"--mcu_set_audio_mixer_volume", "2", "200"},
    {"--mcu_update_audio_mixer_volume", "1", "2", "3"},
    {"--mcu_set_video_proc_amp", "1", "2", "3", "4", "5"},
    {"--mcu_get_xo3_device_id"},
    {"--mcu_burn_fpga_image", "/no/such/xo3.bit"},
    {"--mcu_set_fpga_volume", "3", "80"},
    {"--mcu_get_fpga_volume_detect", "2"},
    {"--xxx_mcu_read", "0x10", "4"},
    {"--xxx_mcu_write", "0x10", "1", "2"},
    {"--mcu_i2c_access", "0x50", "1", "0", "8"},
    {"--reg_read", "0", "0x10", "1"},
    {"--reg_write", "0", "0x10", "1", "5"},
    {"--mcu_check_edid", "0"},
    {"--mcu_burn_edid", "0", "/no/such/edid.bin"},
    {"--mcu_set_fan_speed", "50"},
    {"--mcu_set_video_out_mode", "1"},
    {"--xxx_mcu_set_storage", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
    {"--xxx_mcu_get_storage"},
    {"--mcu_set_noise_gate", "0", "8", "2"},
    {"--xxx_read", "0x64", "0x10", "4"},
    {"--xxx_write", "0x64", "0x10", "1"},
    {"--xxx_oled_get_property", "0", "1", "2"},
    {"--xxx_oled_set_property", "0", "1", "2"},
};

// Names the file after the request id in hex, padded to three digits, so 0x11A goes to "/0x11A"
// under dir, and a second record with the same id replaces the first. Only the header and
// payload_size bytes of payload are written, not the whole union, so payload_size must not exceed
// what req holds. The directory must already exist, since fopen does not create it.
bool write_record(const std::string& dir, const req_t& req) {
    char name[32];
    snprintf(name, sizeof name, "/0x%03X", req.h.id);
    FILE* f = fopen((dir + name).c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(&req, 1, sizeof req.h + req.h.payload_size, f) == sizeof req.h + req.h.payload_size;
    // fclose comes first so the file is closed even after a short write; its result counts because
    // buffered bytes may reach the disk only here.
    return fclose(f) == 0 && ok;
}

}  // namespace

// Returns 2 for a wrong argument count, 1 if any record failed to parse or be written, and 0
// otherwise. A failure does not end the run, so the remaining seeds are still produced.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    TARN_LOG_LEVEL = 9;
    bool ok = true;
    for (const auto& line : kCommandLines) {
        std::vector<char*> args = {const_cast<char*>("rigman")};
        for (const char* a : line) args.push_back(const_cast<char*>(a));
        g_argc = (int)args.size();
        // Taken only after the last push_back, because growing the vector could move its array.
        // The pointer is good for this pass of the loop only.
        g_argv = args.data();
        // Zeroed for each command line, so no bytes of the previous request end up in this seed.
        req_t req = {};
        resp_t resp = {};
        if (!on_parse_impl(req, resp)) {
            fprintf(stderr, "fuzz_seeds: %s does not parse\n", line[0]);
            ok = false;
            continue;
        }
        // The call stands left of && so that an earlier failure cannot skip this write.
        ok = write_record(argv[1], req) && ok;
    }
    // Requests built without the parser: id and payload size only. sizeof does not evaluate its
    // operand, so no req_t is constructed for it.
    const struct {
        uint32_t id;
        uint32_t payload_size;
    } others[] = {
        {REQ_ID_SHUTDOWN, sizeof(req_t{}.u.shutdown)},
        {0x400, sizeof(req_t{}.u.tarn_property_wren4hdmi_led)},
        {0x401, sizeof(req_t{}.u.tarn_property_wren4hdmi_button_backlight)},
        {0x402, sizeof(req_t{}.u.tarn_property_wren4hdmi_audio_mixer)},
        {0x403, sizeof(req_t{}.u.tarn_property_wren4_led)},
    };
    for (const auto& o : others) {
        // The payload stays all zero; only the header differs between these seeds.
        req_t req = {};
        req.h = {o.id, o.payload_size};
        ok = write_record(argv[1], req) && ok;
    }
    return ok ? 0 : 1;
}
