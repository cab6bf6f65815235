// The axis of a simulated Kora4 drive, moved in a simple way while the drive is in Operation
// Enabled: profile position mode (1) goes to the target at the profile velocity once the
// controlword's new set-point bit rises, profile velocity mode (3) runs at the target velocity,
// homing mode (6) ends at once at the home position. Velocities count position units per second;
// acceleration is instant. The axis keeps its actual values in the dictionary (position 0x6064,
// velocity 0x606C, averaged velocity 0x30D3 sub 1, velocity demand 0x606B) and gives the
// statusword its mode-specific bits (10 target reached, 12 set-point acknowledge or homing
// attained).
#pragma once

#include "core/text/StdStr.h"
#include "simulator/SimObjectDictionary.h"

#include <cstdint>

class CSimKora4Motion
{
public:
    // Homing ends at the value of the home-position object (0x30B0 on a Kora4 drive). An axis of
    // a multi-axis drive finds its objects moved: those of 0x6000-0x67FF by profileOffset, those
    // of 0x3000-0x32FF by makerOffset.
    explicit CSimKora4Motion(CSimObjectDictionary& dictionary, uint16_t homePositionIndex = 0x30B0,
                             uint16_t profileOffset = 0, uint16_t makerOffset = 0);

    // False, with the reason, when an object the axis uses is there but not an integer.
    bool Validate(CStdStr& error) const;
    // The axis stands at the position of 0x6064, without a set-point, from that time on.
    void Reset(uint64_t nowMicroseconds);
    // Moves the axis on to that time.
    void AdvanceTo(uint64_t nowMicroseconds, bool operationEnabled);
    // A controlword written by the host, after the state machine took it (at the time of the
    // last AdvanceTo).
    void ApplyControlword(uint16_t controlword, bool operationEnabled);
    // The drive left Operation Enabled: the axis stops where it is and drops its set-point.
    void Stop();
    // Bits 10 and 12 of the statusword.
    uint16_t GetStatusBits(bool operationEnabled) const;

private:
    uint16_t AxisIndex(uint16_t index) const;
    int64_t ReadValue(uint16_t index, uint8_t subIndex) const;
    void WriteValue(uint16_t index, uint8_t subIndex, int64_t value);
    int8_t GetMode() const;
    double GetVelocityLimit() const;
    void ShowActualValues();

    CSimObjectDictionary& m_dictionary;
    uint16_t m_homePositionIndex;
    uint16_t m_profileOffset;
    uint16_t m_makerOffset;
    uint64_t m_time;
    double m_position;
    int32_t m_velocity;
    // Profile position: the target of the set-point taken, the speed towards it, and whether
    // the axis is on its way.
    int64_t m_target;
    double m_speed;
    bool m_moving;
    bool m_halted;
    bool m_setPointAcknowledged;
    bool m_homingAttained;
    uint16_t m_controlword;
};
