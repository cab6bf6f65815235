// The code part of the Dekt family model (its data is models/dekt.sim): a device with the shared
// behaviours and the objects through which a test scripts its line and sees what it passed on.
// 0x5F10 sub n (a Domain, when the model has it) is the answer data the device sends to request n
// (1 is the first request frame with a good CRC, as for the faults) in place of its own answer;
// the request then does nothing else. 0x5F11 sub 1 holds the number of the latest request, the one
// that reads it included; sub 2 and sub 3 hold bytes 0 to 3 and 4 to 7 of the last LSS frame the
// device sent on its CAN side.
//
// The device drives up to four axes: axis n exists when the model has its statusword 0x6041 +
// 0x800 x n. Each axis has a CiA 402 state machine driven by its controlword 0x6040 + 0x800 x n
// and shown in its statusword; a new set-point (controlword bit 4 rising in Operation Enabled)
// moves the axis at once: the target 0x607A + 0x800 x n becomes its position 0x6064 + 0x800 x n
// and the statusword shows the set-point acknowledge (bit 12) until bit 4 falls, and target
// reached (bit 10). A device error puts every axis into Fault.
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"

#include <array>
#include <cstdint>
#include <vector>

class CSimDektDevice : public CSimDevice
{
public:
    static constexpr uint16_t kScriptedAnswers = 0x5F10;
    static constexpr uint16_t kLineRecord = 0x5F11;

    explicit CSimDektDevice(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;

    // A request has arrived: it is numbered; true, with the answer data, when the model scripts the
    // answer to it.
    bool TakeRequest(std::vector<uint8_t>& scriptedAnswer);
    // The 8 bytes of an LSS frame go out on the CAN side.
    void SendLssFrame(const uint8_t* frame);

protected:
    bool IsVolatileObject(uint16_t index) const override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    static constexpr size_t kMaxAxes = 4;

    struct SAxis
    {
        CSimCiA402StateMachine stateMachine;
        bool setPoint = false;
        bool acknowledged = false;
        bool targetReached = false;
    };

    void SetRecord(uint8_t subIndex, uint64_t value);
    void ApplyControlword(size_t axis, uint16_t controlword);
    void ShowState(size_t axis);
    size_t AxisCount() const;

    std::array<SAxis, kMaxAxes> m_axes;

    // Requests are numbered from the start, across resets of the node.
    uint32_t m_requestNumber = 0;
};
