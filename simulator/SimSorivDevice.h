// The code part of the Soriv family model (its data is models/soriv.sim): a controller with three
// CiA 402 axes. Axis n finds its profile objects at +0x800 x (n - 1) and its maker objects
// 0x3000-0x32FF at +0x300 x (n - 1); each axis has its own state machine driven by its controlword
// and its own motion (profile position with the set-point acknowledge, profile velocity, homing
// to its 0x30B0). A device error raised through 0x5F00 enters 0x10F3 with the diag code 0xE000 +
// the instance in 0x5F20 (0 the controller, n axis n) and faults that axis. "save" to 0x2110 or
// "load" to 0x2111 at sub 1 (all), 2 (controller) or 5 + n (axis n) stores or restores and shows
// its status there: busy (0x04) for the milliseconds of the knob 0x5F21, then done (0x01). "rset"
// to 0x2F00 resets the device.
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"
#include "simulator/SimKora4Motion.h"

#include <array>
#include <cstdint>

class CSimSorivDevice : public CSimDevice
{
public:
    static constexpr uint16_t kAxisCount = 3;

    explicit CSimSorivDevice(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    void Advance(uint64_t nowMicroseconds) override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    uint32_t CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value) override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;
    uint16_t GetDiagnosisCode() const override;

private:
    struct SAxis
    {
        CSimCiA402StateMachine stateMachine;
        CSimKora4Motion motion;
        uint16_t profileOffset;
    };

    // The axis (0 .. kAxisCount - 1) whose controlword the index is, or -1.
    int AxisOfControlword(uint16_t index) const;
    // The instance of the next device error (0x5F20): 0 the controller, n axis n.
    uint16_t GetErrorInstance() const;
    bool IsOperationEnabled(const SAxis& axis) const;
    void ShowState(const SAxis& axis);
    void SetStatus(uint16_t index, uint8_t subIndex, uint32_t status);

    std::array<SAxis, kAxisCount> m_axes;
    // The store or restore in progress: its object and subindex, and when it is done.
    uint16_t m_busyIndex = 0;
    uint8_t m_busySubIndex = 0;
    uint64_t m_busyUntil = 0;
};
