// Transfers of the board packages to the MCU's devices, and the register-file
// image rule: a setter fills one field of a local image of device 0x64 and
// sends exactly that field's bytes at that field's offset. Bytes of the
// image outside the field are never sent and never read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

class HI3531ASOC_MCU;

namespace _board_detail_ {

const int kRegisterFile = 0x64;
const int kCommandChannel = 0x66;

// len bytes at offset of device dev; a failure logs
// "<where>(line): mcu.Write failed" (or mcu.Read) and gives false.
bool WriteRegisters(HI3531ASOC_MCU& mcu, int dev, int offset, uint8_t* bytes, int len, const char* where);
bool ReadRegisters(HI3531ASOC_MCU& mcu, int dev, int offset, uint8_t* bytes, int len, const char* where);

// The register offset of a field of a register-file image.
template <typename Image, typename Field>
int FieldOffset(const Image& image, const Field& field) {
    return static_cast<int>(reinterpret_cast<const uint8_t*>(&field) - reinterpret_cast<const uint8_t*>(&image));
}

template <typename Image, typename Field>
bool WriteField(HI3531ASOC_MCU& mcu, Image& image, Field& field, const char* where) {
    return WriteRegisters(mcu, kRegisterFile, FieldOffset(image, field), reinterpret_cast<uint8_t*>(&field),
                          sizeof field, where);
}

template <typename Image, typename Field>
bool ReadField(HI3531ASOC_MCU& mcu, Image& image, Field& field, const char* where) {
    return ReadRegisters(mcu, kRegisterFile, FieldOffset(image, field), reinterpret_cast<uint8_t*>(&field),
                         sizeof field, where);
}

// WriteField for the setters that hand the transfer's result on without a message.
bool WriteQuietly(HI3531ASOC_MCU& mcu, int offset, uint8_t* bytes, int len);
template <typename Image, typename Field>
bool SendField(HI3531ASOC_MCU& mcu, Image& image, Field& field) {
    return WriteQuietly(mcu, FieldOffset(image, field), reinterpret_cast<uint8_t*>(&field), sizeof field);
}

// SetLED of the boards that write the MCU directly: one slot of the image's
// LED block, refused outside the block, the transfer's result without a message.
template <typename Image, size_t Count, size_t Width>
bool SendLEDSlot(HI3531ASOC_MCU& mcu, Image& image, uint8_t (&slots)[Count][Width], int index,
                 const uint8_t (&value)[Width], const char* where);

// Index checks of the setters: an index that would address registers outside
// its field is refused with "<where>(line): unexpected value, <name> = <index>".
bool InField(int index, int count, const char* name, const char* where);  // 0 <= index < count
bool NotNegative(int index, const char* name, const char* where);           // before a remainder

template <typename Image, size_t Count, size_t Width>
bool SendLEDSlot(HI3531ASOC_MCU& mcu, Image& image, uint8_t (&slots)[Count][Width], int index,
                 const uint8_t (&value)[Width], const char* where) {
    if (!InField(index, static_cast<int>(Count), "index", where)) return false;
    memcpy(slots[index], value, Width);
    return SendField(mcu, image, slots[index]);
}

}  // namespace _board_detail_
