/*
 * Checks the input-format record and the SDK's base helpers against exact bytes, return values and
 * log lines. Signal builds a record by Reset plus four video fields, and At reads values back out
 * of raw memory, so the layout is tested apart from the struct's own members. The SdkBase cases
 * run on the simulator fixture and pass calls through logged, which hands back the lines printed,
 * so result and log are compared together. The default format and the two sound-card names are
 * globals shared by the cases; a case that uses them first puts them in a known state.
 */
#include <cstring>
#include <regex>
#include <string>

#include "TARNBase.h"
#include "sim_test.h"

namespace {

using SdkBase = SimTest;

// Reset comes first because a local record starts with indeterminate fields. Two records built
// here therefore differ in nothing but the four arguments, which the comparison cases rely on.
TARNInputFormat Signal(uint32_t width, uint32_t height, uint32_t interlaced, double rate) {
    TARNInputFormat f;
    f.Reset();
    f.nWidth = width;
    f.nHeight = height;
    f.bInterlaced = interlaced;
    f.dFrameRate = rate;
    return f;
}

// Copying with memcpy makes the read free of alignment and aliasing rules. The caller must keep
// offset + sizeof(T) inside the buffer, since nothing checks it.
template <typename T>
T At(const unsigned char* bytes, size_t offset) {
    T v;
    memcpy(&v, bytes + offset, sizeof v);
    return v;
}

TEST(InputFormat, WireImageAndResetLeavesTheTailBytes) {
    // The double at offset 24 needs 8-byte alignment, which a plain char array does not promise.
    alignas(8) unsigned char bytes[sizeof(TARNInputFormat)];
    // A fill that is neither 0 nor -1 shows up wherever Reset writes nothing.
    memset(bytes, 0xAB, sizeof bytes);
    TARNInputFormat* f = reinterpret_cast<TARNInputFormat*>(bytes);
    f->Reset();
    f->nVideoInput = 2;
    f->nWidth = 1920;
    f->nHeight = 1080;
    f->bInterlaced = 1;
    f->dFrameRate = 59.94005994005994;
    f->nChannels = 2;
    f->nBitsPerSample = 16;
    f->nSampleRate = 48000;
    f->nExtraFlag = 1;

    // The last field ends at 52, and an 8-byte alignment rounds that up to 56.
    EXPECT_EQ(56u, sizeof(TARNInputFormat));
    EXPECT_EQ(8u, alignof(TARNInputFormat));
    EXPECT_EQ(2, At<int32_t>(bytes, 0));
    EXPECT_EQ(-1, At<int32_t>(bytes, 4));
    // On a little-endian machine 0x32315659 lies in memory as 59 56 31 32, the letters "YV12", as
    // the next check confirms.
    EXPECT_EQ(0x32315659u, At<uint32_t>(bytes, 8));
    EXPECT_EQ(0, memcmp(bytes + 8, "YV12", 4));
    EXPECT_EQ(1920u, At<uint32_t>(bytes, 12));
    EXPECT_EQ(1080u, At<uint32_t>(bytes, 16));
    EXPECT_EQ(1u, At<uint32_t>(bytes, 20));
    // The scan flag ends at 24, already a multiple of 8, so no padding comes before the rate.
    EXPECT_EQ(59.94005994005994, At<double>(bytes, 24));
    EXPECT_EQ(2u, At<uint32_t>(bytes, 32));
    EXPECT_EQ(16u, At<uint32_t>(bytes, 36));
    EXPECT_EQ(48000u, At<uint32_t>(bytes, 40));
    EXPECT_EQ(1u, At<uint32_t>(bytes, 44));
    EXPECT_EQ(0u, At<uint32_t>(bytes, 48));
    // Bytes 52 to 55 still hold the fill. A comparison of whole records by memory must stop at 52,
    // or it compares leftovers.
    EXPECT_EQ(0xABABABABu, At<uint32_t>(bytes, 52));
}

TEST(InputFormat, ResetState) {
    TARNInputFormat f;
    memset(&f, 0x5A, sizeof f);
    f.Reset();
    EXPECT_EQ(-1, f.nVideoInput);
    EXPECT_EQ(-1, f.nAudioInput);
    EXPECT_EQ(0x32315659u, f.nColorSpaceType);
    // An OR of unsigned values is 0 only when each of them is 0, so one check covers eight fields.
    EXPECT_EQ(0u, f.nWidth | f.nHeight | f.bInterlaced | f.nChannels | f.nBitsPerSample | f.nSampleRate |
                      f.nExtraFlag | f.nReserved);
    EXPECT_EQ(0.0, f.dFrameRate);
    EXPECT_FALSE(f.HasVideoInput());
    TARNInputFormat other;
    other.Reset();
    EXPECT_TRUE(f.CompareVideoFormat(other));
}

TEST(InputFormat, CompareVideoFormatLooksAtTheVideoFieldsOnly) {
    const TARNInputFormat base = Signal(1920, 1080, 1, 59.94005994005994);
    const struct {
        const char* what;
        void (*change)(TARNInputFormat&);
        bool equal;
    } cases[] = {
        {"video kind", [](TARNInputFormat& f) { f.nVideoInput = 6; }, true},
        {"audio kind", [](TARNInputFormat& f) { f.nAudioInput = 0; }, true},
        {"colour", [](TARNInputFormat& f) { f.nColorSpaceType = 0x59565955; }, true},
        {"audio fields",
         [](TARNInputFormat& f) {
             f.nChannels = 2;
             f.nBitsPerSample = 16;
             f.nSampleRate = 48000;
         },
         true},
        {"extra flag", [](TARNInputFormat& f) { f.nExtraFlag = 1; }, true},
        {"width", [](TARNInputFormat& f) { f.nWidth = 1280; }, false},
        {"height", [](TARNInputFormat& f) { f.nHeight = 540; }, false},
        {"scan", [](TARNInputFormat& f) { f.bInterlaced = 0; }, false},
        {"rounded rate", [](TARNInputFormat& f) { f.dFrameRate = 59.94; }, false},
        {"integer rate", [](TARNInputFormat& f) { f.dFrameRate = 60.0; }, false},
    };
    // A fresh copy per row keeps the changes from adding up, and comparing both ways shows the
    // result does not depend on which record is asked. Rates must match exactly: 59.94 is only
    // 0.00006 off the base and still counts as different.
    for (const auto& c : cases) {
        TARNInputFormat changed = base;
        c.change(changed);
        EXPECT_EQ(c.equal, base.CompareVideoFormat(changed)) << c.what;
        EXPECT_EQ(c.equal, changed.CompareVideoFormat(base)) << c.what;
    }
}

TEST(InputFormat, HasVideoInputNeedsWidthAndHeight) {
    EXPECT_TRUE(Signal(1920, 1080, 0, 60).HasVideoInput());
    EXPECT_FALSE(Signal(1920, 0, 0, 60).HasVideoInput());
    EXPECT_FALSE(Signal(0, 1080, 0, 60).HasVideoInput());
}

TEST_F(SdkBase, InitLogsTheBannerAndResetsTheDefault) {
    // The fill makes sure that the reset state found below comes from _init_ and not from an
    // earlier case.
    memset(&__tarn_base__::s_default_input_format, 0x11, sizeof(TARNInputFormat));
    auto lines = logged([] { __tarn_base__::_init_(); });
    ASSERT_EQ(2u, lines.size());
    // The day is matched by [ 0-9]\d because the compiler's date pads a one-digit day with a
    // space.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(DEBUG\[TARNBase\]: TARN SDK v2\.47\.0 \(1\.1\.0\.192\.9\) \(build date: )"
                             R"([A-Z][a-z]{2} [ 0-9]\d \d{4} \d\d:\d\d:\d\d\) [0-9a-f]{7})")))
        << lines[0];
    EXPECT_EQ("DEBUG[TARNBase]: TARN_FLAGS = hi3531a510;HISIV;MPI;NEON;ZZMP4;NDI_ADV_SDK;VRNQ;FREETYPE;OPENSSL",
              lines[1]);

    const TARNInputFormat& def = TARNInputFormat::GetDefault();
    EXPECT_EQ(&__tarn_base__::s_default_input_format, &def);
    TARNInputFormat reset;
    reset.Reset();
    // The comparison ends with nReserved, as the padding behind it differs: 0x11 in the default,
    // indeterminate in the local record.
    EXPECT_EQ(0, memcmp(&reset, &def, offsetof(TARNInputFormat, nReserved) + sizeof reset.nReserved));
    EXPECT_EQ(nullptr, __tarn_base__::g_soundcard_linein_dev_name);
    EXPECT_EQ(nullptr, __tarn_base__::g_soundcard_mic_dev_name);
}

TEST_F(SdkBase, UninitFreesTheSoundCardNames) {
    logged([] { __tarn_base__::_init_(); });
    EXPECT_EQ(std::vector<std::string>{"DEBUG[TARNBase]: TARN SDK exit"},
              logged([] { __tarn_base__::_uninit_(); }));

    // The first exit ran with both names null; this one has heap strings to release. Both must
    // print the same single line and leave the pointers null.
    __tarn_base__::g_soundcard_linein_dev_name = strdup("hw:0,0");
    __tarn_base__::g_soundcard_mic_dev_name = strdup("hw:1,0");
    EXPECT_EQ(std::vector<std::string>{"DEBUG[TARNBase]: TARN SDK exit"},
              logged([] { __tarn_base__::_uninit_(); }));
    EXPECT_EQ(nullptr, __tarn_base__::g_soundcard_linein_dev_name);
    EXPECT_EQ(nullptr, __tarn_base__::g_soundcard_mic_dev_name);
}

TEST_F(SdkBase, EncoderFormatToColorSpaceType) {
    const struct {
        unsigned long format;
        const char* fourcc;
    } cases[] = {{0, "H264"},  {1, "MJPG"},  {2, "H264"},  {3, "H264"},  {5, "H265"},  {20, "YUY2"},
                 {21, "UYVY"}, {22, "YV12"}, {23, "I420"}, {25, "NV12"}, {31, "P210"}, {32, "P010"}};
    for (const auto& c : cases) {
        uint32_t expected;
        // Copying the letters in memory order gives the value on this byte order, so "H264"
        // becomes 0x34363248.
        memcpy(&expected, c.fourcc, 4);
        EXPECT_EQ(expected, __tarn_base__::EncoderFormatToColorSpaceType(c.format)) << c.format;
    }

    // 4 and 24 are gaps between known formats and 33 lies just past the last one. The regex
    // accepts any source line number, so edits to the SDK source do not break it.
    for (unsigned long unknown : {4ul, 24ul, 33ul}) {
        uint32_t result = 0;
        auto lines = logged([&] { result = __tarn_base__::EncoderFormatToColorSpaceType(unknown); });
        EXPECT_EQ(0xFFFFFFFFu, result);
        ASSERT_EQ(1u, lines.size());
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(ERROR\[TARNBase\]: EncoderFormatToColorSpaceType\(\d+\): )"
                                                          R"(unexpected value, nEncoderFormat=)" +
                                                          std::to_string(unknown))))
            << lines[0];
    }
}

TEST_F(SdkBase, GetFrameBitsOfARawPicture) {
    TARN_AV_FRAME frame = {};
    frame.type = TARN_AV_FRAME_TYPE_PICTURE;
    frame.picture.nWidth = 1920;
    frame.picture.nHeight = 1080;
    // A raw picture counts 12 bits per pixel, here 24,883,200.
    EXPECT_EQ(1920LL * 1080 * 12, __tarn_base__::GetFrameBits(&frame));
    // Past 32 bits: the product is taken in 64.
    frame.picture.nWidth = 65536;
    // 65536 x 65536 is 2^32, which 32-bit arithmetic would turn into 0; times 12 it must be
    // 51,539,607,552.
    frame.picture.nHeight = 65536;
    EXPECT_EQ(65536LL * 65536 * 12, __tarn_base__::GetFrameBits(&frame));

    frame.type = TARN_AV_FRAME_TYPE_AVFRAME;
    // Starting at -1 proves that the 0 comes from the call.
    int64_t bits = -1;
    auto lines = logged([&] { bits = __tarn_base__::GetFrameBits(&frame); });
    EXPECT_EQ(0, bits);
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(ERROR\[TARNBase\]: GetFrameBits\(\d+\): unexpected value, pAVFrame->type=0xCAFE0003)")))
        << lines[0];
}

TEST_F(SdkBase, FreeTARNAVFrameReleasesOnlyAnAVFrame) {
    TARN_AV_FRAME frame = {};
    frame.type = TARN_AV_FRAME_TYPE_AVFRAME;
    frame.frame.format = AV_PIX_FMT_YUV420P;
    frame.frame.width = 64;
    frame.frame.height = 32;
    // FFmpeg needs format, width and height set before it can allocate the buffers.
    ASSERT_EQ(0, av_frame_get_buffer(&frame.frame, 0));

    // The record is relabelled while its buffer stays allocated, so the refused call can be seen
    // to leave buf[0] alone. Setting the type back later lets the second call release it.
    frame.type = TARN_AV_FRAME_TYPE_PICTURE;
    auto lines = logged([&] { __tarn_base__::FreeTARNAVFrame(&frame); });
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(R"(ERROR\[TARNBase\]: FreeTARNAVFrame\(\d+\): unexpected value, pAVFrame->type=0xCAFE0001)")))
        << lines[0];
    EXPECT_NE(nullptr, frame.frame.buf[0]);

    frame.type = TARN_AV_FRAME_TYPE_AVFRAME;
    EXPECT_TRUE(logged([&] { __tarn_base__::FreeTARNAVFrame(&frame); }).empty());
    EXPECT_EQ(nullptr, frame.frame.buf[0]);
    EXPECT_EQ(nullptr, frame.frame.data[0]);
}

TEST(SdkBaseHelpers, FreeTARNAVPacketUnrefsThePacket) {
    TARN_AV_PACKET* packet = av_packet_alloc();
    ASSERT_NE(nullptr, packet);
    ASSERT_EQ(0, av_new_packet(packet, 1024));
    // The call drops the payload but not the packet structure, which is read afterwards and then
    // freed by av_packet_free.
    __tarn_base__::FreeTARNAVPacket(packet);
    EXPECT_EQ(nullptr, packet->buf);
    EXPECT_EQ(nullptr, packet->data);
    EXPECT_EQ(0, packet->size);
    av_packet_free(&packet);
}

}  // namespace
