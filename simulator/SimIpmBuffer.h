// The buffer of the interpolated position mode of a simulated drive (Torv, Vinto, Kora2): records
// written to 0x20C1 fill it up to its size 0x60C4 sub 1, 0x60C4 sub 2 shows its free room,
// 0x60C4 sub 6 = 0 empties and disables it (records refused with 0x08000022), 1 enables it; a
// record that finds it full is refused the same way. Its status 0x20C4 sub 1: bit 0 fewer records
// than 0x20C4 sub 2, bit 1 more than sub 3, bit 9 a record was refused for want of room, bit 15 the
// trajectory runs (a rising controlword bit 4 in mode 7 while operation is enabled, until the halt
// bit or leaving operation enabled). The axis does not follow the records.
#pragma once

#include "simulator/SimObjectDictionary.h"

#include <cstdint>

class CSimIpmBuffer
{
public:
    struct SObject
    {
        uint16_t index;
        uint8_t subIndex;
    };
    // The objects that must be integers where the model has them.
    static constexpr SObject kIntegerObjects[] = {{0x20C4, 1}, {0x20C4, 2}, {0x20C4, 3},
                                                  {0x60C4, 1}, {0x60C4, 2}, {0x60C4, 6}};

    explicit CSimIpmBuffer(CSimObjectDictionary& dictionary);

    // The record input and the buffer's switch are the device's own: no store keeps them.
    static bool IsVolatileObject(uint16_t index);
    // 0, or the abort code with which a write to the record input is refused; 0 for any other object.
    uint32_t CheckWrite(const CSimObject& object);
    // Takes the host's write of one of the buffer's objects; false for any other object.
    bool AfterWrite(const CSimObject& object);
    // A controlword the host wrote, once the state machine took it.
    void ApplyControlword(uint16_t controlword, bool interpolating, bool operationEnabled);
    // Power-on, and a reload of the values: empty, taking records as 0x60C4 sub 6 says (when it
    // is missing: taking them).
    void Reset();
    // A device error: the trajectory stops.
    void Stop();
    // Shows free room and status in the dictionary.
    void Show();

private:
    void Clear(bool enabled);
    uint64_t GetValue(uint16_t index, uint8_t subIndex) const;
    void SetValue(uint16_t index, uint8_t subIndex, uint64_t value);

    CSimObjectDictionary& m_dictionary;
    uint64_t m_records = 0;
    bool m_enabled = true;
    // A record was refused for want of room.
    bool m_overflow = false;
    bool m_trajectoryRunning = false;
    // The last controlword: the trajectory starts on a rising set-point bit.
    uint16_t m_controlword = 0;
};
