/*
 * Calls the SDK's exported functions and resets its plain records, then compares return codes,
 * output arguments, logged lines and the globals behind them. The configuration values and the
 * sound card and device lists are process-wide, so a test puts them into a known state before it
 * relies on them. Where an error should be logged, the call runs inside logged() and LoggedError
 * checks the captured lines. The quad mapping tests use no shared state; they compare mapped
 * points with points worked out by geometry.
 */
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "QuadMapping.h"
#include "TARNBase.h"
#include "TARNSDK.h"
#include "TARNSDKRecords.h"
#include "TARNSysConfig.h"
#include "sim_test.h"

namespace {

using SdkEntryPoints = SimTest;

// True only for exactly one line, so a second message fails the check too, and lines[0] is not
// read when nothing was logged. The source line number may be any digits. Both strings become part
// of the regex, so a metacharacter in them would act as one.
bool LoggedError(const std::vector<std::string>& lines, const std::string& function, const std::string& message) {
    return lines.size() == 1 &&
           std::regex_match(lines[0], std::regex("ERROR\\[TARNBase\\]: " + function + "\\(\\d+\\): " + message));
}

// The numeric settings in parameter order, then the two without a parameter.
std::vector<int> NumericSettings() {
    namespace cfg = __tarn_sysconfig__;
    // The order must match the expected lists in the test below. Because the strings are skipped,
    // parameter 9 stands at index 7 and parameter 16 at index 12.
    return {cfg::bEnableMultipleUsersAccess,
            cfg::bEnableVideoPreviewDevice,
            cfg::bEnableAudioPreviewDevice,
            cfg::bEnableVideoHardwareMainEncoderDevice,
            cfg::bEnableVideoHardwareSubEncoderDevice,
            cfg::nAutoInputDetectionTimeout,
            cfg::bEnableSCF,
            cfg::bEnableAsyncBackgroundSnapshot,
            cfg::bEnableEnhancedVideoRenderer,
            cfg::bEnableSystemTimeCallback,
            cfg::bEnableFileRepairFunction,
            cfg::bEnableNewRTSPLibrary,
            cfg::nSystemColorRangeType,
            cfg::bEnableVideoMixingRendererBugPatch,
            cfg::nEnableCustomVideoRenderer,
            cfg::bEnableGraphicMemoryForVideoEncoder,
            cfg::bEnableSingleGraphCaptureMode,
            cfg::nSignalDetectionDuration,
            cfg::bEnableNewChromaKeyLibrary,
            cfg::bEnableNewSnapshotLibrary,
            cfg::bEnableAppleOnFlyMP4Editing,
            cfg::bFilePipelineMode,
            cfg::nNDIMode};
}

TEST(SdkConfiguration, InitStoresDefaultsAndSetReplacesEveryValue) {
    namespace cfg = __tarn_sysconfig__;
    // The settings are globals that earlier tests may have changed, so the defaults can only be
    // checked after this call.
    cfg::_init_();
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 3000, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 100, 0, 1, 0, 0, 0}),
              NumericSettings());

    // Parameter n gets 100 + n; 8, 14 and 15 are the strings.
    EXPECT_EQ(0, TARN_SET_SYSTEM_CONFIGURATION(101, 102, 103, 104, 105, 106, 107, "db3", 109, 110, 111, 112, 113,
                                               "/www", "10.0.0.2", 116, 117, 118, 119, 120, 121, 122, 123, 124));
    // Each parameter has its own number, so two swapped assignments would show. The last two zeros
    // are bFilePipelineMode and nNDIMode, which the call does not reach and which keep their
    // defaults.
    EXPECT_EQ((std::vector<int>{101, 102, 103, 104, 105, 106, 107, 109, 110, 111, 112, 113, 116, 117, 118, 119, 120,
                                121, 122, 123, 124, 0, 0}),
              NumericSettings());
    EXPECT_EQ("db3", cfg::strDB3);
    EXPECT_EQ("/www", cfg::strWebServerRootFolderPath);
    EXPECT_EQ("10.0.0.2", cfg::strWebServerIP);

    // A null string is stored as an empty one. The call before left text in these settings, so the
    // empty results prove a replacement and not merely an untouched default.
    TARN_SET_SYSTEM_CONFIGURATION(0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, nullptr, "ip", 0, 0, 0, 0, 0, 0, 0, 0,
                                  0);
    EXPECT_EQ("", cfg::strDB3);
    EXPECT_EQ("", cfg::strWebServerRootFolderPath);
    EXPECT_EQ("ip", cfg::strWebServerIP);

    // Clears the strings as well, and leaves the defaults in place for the tests that follow.
    cfg::_init_();
    EXPECT_EQ("", cfg::strWebServerIP);
}

TEST(SdkRecords, VideoEncoderPropertyResetTakesTheColourRangeFromTheConfiguration) {
    __tarn_sysconfig__::_init_();
    // Differs from the default of 1, so a Reset with a fixed colour range would be noticed.
    __tarn_sysconfig__::nSystemColorRangeType = 7;
    TARNVideoEncoderProperty p;
    // A field that Reset forgets keeps 0x77777777 and fails the comparison; zeroed memory would
    // hide it.
    memset(&p, 0x77, sizeof p);
    p.Reset();
    // Restored before the checks: p already holds its 7, and later tests must not see it in the
    // configuration.
    __tarn_sysconfig__::_init_();

    // The runs add up to 9 + 13 + 1 + 7 + 1 + 7 + 1 = 39 values, which are the 5 of nValues, the
    // 33 of nMoreValues and nColorRangeType. So 41 sits at index 22, which is nMoreValues[17], and
    // the later 1 at index 30, which is nMoreValues[25].
    std::vector<int32_t> expected = {0, 0, -1, 0, 0, 1, 8000, 12000000, 60};
    expected.insert(expected.end(), 13, 0);
    expected.push_back(41);
    expected.insert(expected.end(), 7, 0);
    expected.push_back(1);
    expected.insert(expected.end(), 7, 0);
    expected.push_back(7);
    std::vector<int32_t> fields(p.nValues, p.nValues + 5);
    fields.insert(fields.end(), p.nMoreValues, p.nMoreValues + 33);
    fields.push_back(p.nColorRangeType);
    EXPECT_EQ(expected, fields);
    // Checked apart from the others because it does not fit the list of 32-bit values.
    EXPECT_EQ(0, p.nValue64);
    EXPECT_EQ(8u, alignof(TARNVideoEncoderProperty));
}

TEST(SdkRecords, AudioEncoderPropertyAndVideoFormatReset) {
    TARNAudioEncoderProperty audio;
    memset(&audio, 0x77, sizeof audio);
    audio.Reset();
    EXPECT_EQ((std::vector<int32_t>{0, 2, 0, 0, 0, 0}), std::vector<int32_t>(audio.nValues, audio.nValues + 6));

    TARNVideoFormat video;
    memset(&video, 0x77, sizeof video);
    video.Reset();
    EXPECT_EQ(0x32315659u, video.nColorSpaceType);
    // The OR is zero only if all three fields are zero.
    EXPECT_EQ(0u, video.nWidth | video.nHeight | video.bInterlaced);
    EXPECT_EQ(0.0, video.dFrameRate);

    TARNVideoFormat other = video;
    EXPECT_TRUE(video.CompareVideoFormat(other));
    other.nColorSpaceType = 0x3231564E;  // unlike TARNInputFormat, the colour counts here
    EXPECT_FALSE(video.CompareVideoFormat(other));
    other = video;
    // Tells an exact comparison from a tolerant one: 1e-300 is not 0.0 as a double, but any
    // practical tolerance, or a conversion to float, would make them equal.
    other.dFrameRate = 1e-300;
    EXPECT_FALSE(video.CompareVideoFormat(other));
}

TEST_F(SdkEntryPoints, GetVersionFillsWhatItIsGiven) {
    int major = 0, minor = 0;
    EXPECT_EQ(0, TARN_GET_VERSION(&major, &minor));
    EXPECT_EQ(2, major);
    EXPECT_EQ(47, minor);
    // Cleared so that the 47 below must come from the call with a null major.
    minor = 0;
    EXPECT_EQ(0, TARN_GET_VERSION(nullptr, &minor));
    EXPECT_EQ(47, minor);
    EXPECT_EQ(0, TARN_GET_VERSION(nullptr, nullptr));
}

TEST_F(SdkEntryPoints, SetDefaultSoundcardCopiesReplacesAndClears) {
    char mic[] = "hw:1,0";
    EXPECT_EQ(0, TARN_SET_DEFAULT_SOUNDCARD(mic, "hw:0,0"));
    mic[3] = '9';  // the SDK keeps its own copy
    EXPECT_STREQ("hw:1,0", __tarn_base__::g_soundcard_mic_dev_name);
    EXPECT_STREQ("hw:0,0", __tarn_base__::g_soundcard_linein_dev_name);

    EXPECT_EQ(0, TARN_SET_DEFAULT_SOUNDCARD("usb", "hw:2,0"));
    EXPECT_STREQ("usb", __tarn_base__::g_soundcard_mic_dev_name);
    EXPECT_STREQ("hw:2,0", __tarn_base__::g_soundcard_linein_dev_name);

    // The current names passed back in stay valid.
    EXPECT_EQ(0, TARN_SET_DEFAULT_SOUNDCARD(__tarn_base__::g_soundcard_mic_dev_name,
                                            __tarn_base__::g_soundcard_linein_dev_name));
    // The arguments were the stored pointers themselves, so releasing the old names before copying
    // them would have read freed memory.
    EXPECT_STREQ("usb", __tarn_base__::g_soundcard_mic_dev_name);
    EXPECT_STREQ("hw:2,0", __tarn_base__::g_soundcard_linein_dev_name);

    // An empty name and a null one both end as a null pointer, not as an empty string. This also
    // leaves no names behind for later tests.
    EXPECT_EQ(0, TARN_SET_DEFAULT_SOUNDCARD("", nullptr));
    EXPECT_EQ(nullptr, __tarn_base__::g_soundcard_mic_dev_name);
    EXPECT_EQ(nullptr, __tarn_base__::g_soundcard_linein_dev_name);
}

TEST_F(SdkEntryPoints, SoundcardEnumerationWalksTheListByPointer) {
    std::vector<std::string>& names = __tarn_base__::g_soundcard_names;
    names.clear();
    char foreign[] = "mic";
    char* name = foreign;
    // Three results are told apart in this test: 0 for a name delivered, 5 for a bad argument and
    // 10 for the end of the list, which also sets the caller's pointer to null.
    EXPECT_EQ(5, TARN_SOUNDCARD_ENUMERATION(nullptr, 0));
    EXPECT_EQ(10, TARN_SOUNDCARD_ENUMERATION(&name, 0));
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(10, TARN_SOUNDCARD_ENUMERATION(&name, 1));
    EXPECT_EQ(nullptr, name);

    names = {"mic", "line"};
    EXPECT_EQ(0, TARN_SOUNDCARD_ENUMERATION(&name, 1));  // *name null: start over
    EXPECT_EQ(names[0].c_str(), name);
    // The caller's pointer is the only cursor: the call finds the element whose c_str() it is and
    // moves to the next. The list must therefore not change during a walk, or the pointer no
    // longer belongs to an element.
    EXPECT_EQ(0, TARN_SOUNDCARD_ENUMERATION(&name, 1));
    EXPECT_EQ(names[1].c_str(), name);
    EXPECT_EQ(10, TARN_SOUNDCARD_ENUMERATION(&name, 1));
    EXPECT_EQ(nullptr, name);

    name = foreign;  // same text, not an element
    EXPECT_EQ(5, TARN_SOUNDCARD_ENUMERATION(&name, 1));
    // A refused pointer is left as it was, unlike at the end of the list.
    EXPECT_EQ(foreign, name);
    // With 0 as second argument the walk restarts whatever the pointer holds, even one that was
    // just refused.
    EXPECT_EQ(0, TARN_SOUNDCARD_ENUMERATION(&name, 0));
    EXPECT_EQ(names[0].c_str(), name);
    names.clear();
}

TEST_F(SdkEntryPoints, DeviceEnumeration) {
    uint64_t* lists[4];
    int counts[4];
    auto enumerate = [&](int type) {
        return TARN_DEVICE_ENUMERATION(&lists[0], &counts[0], &lists[1], &counts[1], &lists[2], &counts[2],
                                       &lists[3], &counts[3], type);
    };
    // One entry, so that the checks below can tell whether a failing call emptied the list.
    __tarn_base__::g_video_dev_names = {1};
    int result = 0;
    auto lines = logged([&] {
        result = TARN_DEVICE_ENUMERATION(&lists[0], &counts[0], &lists[1], nullptr, &lists[2], &counts[2], &lists[3],
                                         &counts[3], 0);
    });
    EXPECT_EQ(5, result);
    EXPECT_TRUE(LoggedError(lines, "TARN_DEVICE_ENUMERATION", "unexpected value")) << lines[0];
    // A null output pointer is refused before any list is touched.
    EXPECT_EQ(1u, __tarn_base__::g_video_dev_names.size());

    lines = logged([&] { result = enumerate(2); });
    EXPECT_EQ(5, result);
    EXPECT_TRUE(LoggedError(lines, "TARN_DEVICE_ENUMERATION", "unexpected value, nDeviceEnumType=2")) << lines[0];
    // A wrong type is refused too, but by then the list has been emptied.
    EXPECT_TRUE(__tarn_base__::g_video_dev_names.empty());

    for (int type : {0, 1}) {
        __tarn_base__::g_video_dev_serials = {7, 8};
        __tarn_base__::g_audio_enc_names = {9};
        // Filled with junk so that a pointer or count the call does not write would show as
        // neither null nor 0.
        memset(lists, 0x5A, sizeof lists);
        memset(counts, 0x5A, sizeof counts);
        EXPECT_TRUE(logged([&] { result = enumerate(type); }).empty());
        EXPECT_EQ(0, result);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(nullptr, lists[k]) << type << " " << k;
            EXPECT_EQ(0, counts[k]) << type << " " << k;
        }
    }
}

TEST_F(SdkEntryPoints, QueryEncoderTypeCapIsNotImplemented) {
    int result = 0;
    auto lines = logged([&] { result = TARN_QUERY_ENCODER_TYPE_CAP(0, 0, 0, nullptr); });
    EXPECT_EQ(1, result);
    EXPECT_TRUE(LoggedError(lines, "TARN_QUERY_ENCODER_TYPE_CAP", "NOTIMPL"));
}

TEST(QuadMapping, MapsCornersOntoCornersAndKeepsLinesStraight) {
    // Corners are x, y pairs in order round the quad, so corner k starts at index 2 * k.
    double square[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    double doubled[8] = {0, 0, 2, 0, 2, 2, 0, 2};
    const struct {
        double* b;
        double x, y, out_x, out_y;
    } affine[] = {
        {square, 0.25, 0.75, 0.25, 0.75}, {square, 1, 1, 1, 1}, {square, -3, 5, -3, 5},
        {doubled, 0.25, 0.75, 0.5, 1.5},  {doubled, 1, 0, 2, 0}, {doubled, 3, -1, 6, -2},
    };
    for (const auto& c : affine) {
        double in[2] = {c.x, c.y}, out[2] = {};
        EXPECT_EQ(0, TARN_MATRIX_QUAD_MAPPING(square, c.b, in, out));
        EXPECT_DOUBLE_EQ(c.out_x, out[0]) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(c.out_y, out[1]) << c.x << "," << c.y;
    }

    // A perspective quad: every corner lands on its partner, and the centre
    // of A goes to where B's diagonals cross.
    double a[8] = {10, 20, 110, 25, 120, 140, 5, 130};
    double b[8] = {0, 0, 640, 0, 560, 360, 80, 360};
    // One mapping object serves all five points below, where the exported function takes both
    // quads on each call.
    __quadmapping__::A2B<double> map(a, b);
    for (int k = 0; k < 4; ++k) {
        double out[2] = {};
        EXPECT_EQ(0, map(a + 2 * k, out));
        EXPECT_NEAR(b[2 * k], out[0], 1e-9) << "corner " << k;
        EXPECT_NEAR(b[2 * k + 1], out[1], 1e-9) << "corner " << k;
    }
    // Diagonals of A cross at p; their images are B's diagonals.
    double t = ((a[2] - a[0]) * (a[7] - a[3]) - (a[3] - a[1]) * (a[6] - a[2])) /
               ((a[4] - a[0]) * (a[7] - a[3]) - (a[5] - a[1]) * (a[6] - a[2]));
    // t is how far along the diagonal from corner 0 to corner 2 the other diagonal crosses it. The
    // mapping keeps lines and their crossings but not such fractions, so t cannot be reused on B.
    double p[2] = {a[0] + t * (a[4] - a[0]), a[1] + t * (a[5] - a[1])};
    double out[2] = {};
    EXPECT_EQ(0, map(p, out));
    EXPECT_NEAR(320, out[0], 1e-9);  // B is symmetric about x = 320
    // B's parallel sides are 640 and 480 long, and its diagonals cut the height of 360 in that
    // ratio: 360 * 640 / 1120 is about 205.7 from the top.
    EXPECT_NEAR(360.0 * 640 / (640 + 480), out[1], 1e-9);
}

TEST(QuadMapping, DegenerateQuadsAndPointsAtInfinityAreRefused) {
    double square[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    double first_three_on_a_line[8] = {0, 0, 1, 1, 2, 2, 0, 1};
    // Here corners 1, 2 and 3 lie on x + y = 2, which a check of the first three corners alone
    // would miss.
    double last_on_a_line[8] = {0, 0, 2, 0, 1, 1, 0, 2};
    double kite[8] = {0, 0, 1, 0, 2, 2, 0, 1};
    const struct {
        double* a;
        double* b;
        double x, y;
    } cases[] = {
        {first_three_on_a_line, square, 0.5, 0.5},
        {square, first_three_on_a_line, 0.5, 0.5},
        {last_on_a_line, square, 0.5, 0.5},
        {square, last_on_a_line, 0.5, 0.5},
        {square, kite, 3, 0},  // on the line that the mapping sends to infinity
    };
    for (const auto& c : cases) {
        // The -7 values must survive, since a refused mapping writes no output.
        double in[2] = {c.x, c.y}, out[2] = {-7, -7};
        EXPECT_EQ(5, TARN_MATRIX_QUAD_MAPPING(c.a, c.b, in, out));
        EXPECT_EQ(-7, out[0]);
        EXPECT_EQ(-7, out[1]);
    }
    // The same two quads work for this point. Their divisor is 1 - (x + y) / 3, which is 2/3 here
    // but 0 at (3, 0), so the refusal above came from the point and not from the quads.
    double in[2] = {0.5, 0.5}, out[2] = {};
    EXPECT_EQ(0, TARN_MATRIX_QUAD_MAPPING(square, kite, in, out));
}

}  // namespace
