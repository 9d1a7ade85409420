// The fixed bytes of the dialogue with the board MCU's firmware: its
// application (command channel 0x66) and its boot loader (0x6C). They are
// constants of the firmware this system targets; the simulated MCU answers
// with the same values, so this header is their only home.
#pragma once

namespace __mcu_firmware__ {

// Application, reply to the identification query {0x12, 0x34, 0x57}: bytes
// 0-1 name the application firmware, byte 2 is its revision (never 0). The
// second byte lies above 12, so an identification reply never passes for a
// plausible version reply.
constexpr unsigned char kApplicationIdentity[2] = {0x4D, 0x43};

// Whether a reply to the identification query (3 bytes at least) names the
// application firmware.
inline bool IsApplication(const unsigned char* reply) {
    return reply[0] == kApplicationIdentity[0] && reply[1] == kApplicationIdentity[1] && reply[2] != 0;
}

// Revisions (third byte of the identification reply) of the applications that
// accept the jump request.
constexpr unsigned char kJumpCapableRevisions[2] = {0x02, 0x03};

// Sent through the tunnel to the application to make it start the boot
// loader, and the application's three-byte acknowledgement.
constexpr unsigned char kJumpRequest[7] = {0x12, 0x34, 0x5A, 0x4C, 0x44, 0x52, 0x4D};
constexpr unsigned char kJumpAcknowledgement[3] = {0x4A, 0x4D, 0x50};

// Boot loader, reply to the idle query 0xAC when it is idle and ready.
constexpr unsigned char kIdleAnswer[3] = {0x49, 0x44, 0x4C};

// The boot loader's two-byte signature, which stands in four places below.
constexpr unsigned char kSignature0 = 0x55;
constexpr unsigned char kSignature1 = 0xAA;

// Bytes 2-3 of a valid information block (reply to 0xA8).
constexpr unsigned char kInformationMarker[2] = {kSignature0, kSignature1};

// Status after a page trailer: the page is programmed, or one of the two
// failures.
constexpr unsigned char kPageSuccess[2] = {kSignature0, kSignature1};
constexpr unsigned char kPageStatusA[2] = {0xEE, 0x01};
constexpr unsigned char kPageStatusB[2] = {0xEE, 0x02};

// First byte of the reply to a page data packet (the second echoes the page).
constexpr unsigned char kPacketAcknowledgement = 0x06;

// Bytes 1-3 of the configuration packet (0xA1), and bytes 2-3 of the page
// trailer (0xA7).
constexpr unsigned char kConfigGuard[3] = {kSignature0, kSignature1, 0xA5};
constexpr unsigned char kTrailerGuard[2] = {kSignature0, kSignature1};

// Statuses read while erasing (0xA2): done, or erase again.
constexpr unsigned char kEraseDone[3] = {0x45, 0x44, 0x4E};
constexpr unsigned char kEraseRestart[3] = {0x45, 0x52, 0x53};

// Statuses of the blank check (0xAB).
constexpr unsigned char kBlankPass[3] = {0x42, 0x50, 0x53};
constexpr unsigned char kBlankFail[3] = {0x42, 0x46, 0x4C};

}  // namespace __mcu_firmware__
