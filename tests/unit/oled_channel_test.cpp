// The simulated OLED panel controller (device 0x62) as the board package
// reaches it: packets at offset 0 written in register-file chunks, a get
// request followed by a read of the selected property.
#include "boardsim/oled_backdoor.h"
#include "s_mcu_test.h"

using namespace __rigman_detail__;

namespace {

using Bytes = std::vector<uint8_t>;

class OledChannel : public SMcuTest {
protected:
    void SetUp() override {
        SMcuTest::SetUp();
        start_mcu();
    }
};

TEST_F(OledChannel, SetPacketInChunksIsOnePacket) {
    Bytes packet = {1, 7, 2};
    for (int i = 0; i < 30; ++i) packet.push_back((uint8_t)(0xA0 + i));
    ASSERT_TRUE(s_mcu.Write(0x62, 0, packet.data(), (int)packet.size()));  // chunks of 14 bytes
    EXPECT_EQ(std::vector<Bytes>{packet}, boardsim::oled_packets());
    EXPECT_EQ(Bytes(packet.begin() + 3, packet.end()), boardsim::oled_property(7, 2));
}

TEST_F(OledChannel, GetRequestSelectsThePropertyToRead) {
    Bytes data;
    for (int i = 0; i < 20; ++i) data.push_back((uint8_t)(i + 1));
    boardsim::set_oled_property(3, 1, data);
    boardsim::set_oled_property(3, 0, {0x55});

    Bytes request = {0, 3, 1}, close = {1, 0, 0, 0}, got(22, 0xEE);
    ASSERT_TRUE(s_mcu.Write(0x62, 0, request.data(), 3));
    ASSERT_TRUE(s_mcu.Read(0x62, 0, got.data(), 22));  // reads of 15 bytes
    ASSERT_TRUE(s_mcu.Write(0x62, 0, close.data(), 4));
    Bytes want = data;
    want.resize(22, 0);  // past the property's data the controller reads 0
    EXPECT_EQ(want, got);
    EXPECT_EQ((std::vector<Bytes>{request, close}), boardsim::oled_packets());

    boardsim::clear_oled_packets();
    EXPECT_TRUE(boardsim::oled_packets().empty());
    EXPECT_EQ(Bytes{0x55}, boardsim::oled_property(3, 0));
    EXPECT_TRUE(boardsim::oled_property(0, 0).empty()) << "the closing packet sets nothing";

    // Once closed, reads find no property; without a get before it the same
    // packet is a set of property 0 on channel 0.
    ASSERT_TRUE(s_mcu.Read(0x62, 0, got.data(), 2));
    EXPECT_EQ((Bytes{0, 0}), Bytes(got.begin(), got.begin() + 2));
    ASSERT_TRUE(s_mcu.Write(0x62, 0, close.data(), 4));
    EXPECT_EQ(Bytes{0}, boardsim::oled_property(0, 0));
}

}  // namespace
