// The code part of the Kora family model (its data is models/kora.sim): the oldest CiA 402 drive.
// Its controlword 0x6040 drives the state machine shown in the statusword 0x6041, which does not
// show the voltage-enabled bit 4 (a fault reads 0x28 in its low byte), and moves the axis (home
// position 0x2081). The drive takes a new set-point at every controlword with bit 4 set, so that
// moves follow each other without a falling edge between them. Device errors lead to Fault. It has
// the data recorder 0x2010 to 0x201B (SimKora2Recorder; its control 0x2010 stops it with 0); its digital input and output function
// numbers (0x2070, 0x2079) are refused above the limit in the knob 0x5F10, and its CAN bit-rate
// object 0x2001 refuses code 7 while the knob 0x5F11 is 0. On its serial wire it carries objects
// two ways, by the word transfers and by the segment commands; the knobs 0x5F12 (word transfers)
// and 0x5F13 (segment commands), each subindex an object as index << 8 | subindex (0: none), name
// objects that one way answers with "Object does not exist" (0x0F00FFF5) while the other serves
// them.
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"
#include "simulator/SimKora2Recorder.h"
#include "simulator/SimKora4Motion.h"

#include <cstdint>

class CSimKoraDevice : public CSimDevice
{
public:
    // The two ways of the serial wire.
    enum class EAccessWay
    {
        WordTransfer,
        Segments
    };

    // The answer of one way that does not serve an object.
    static constexpr uint32_t kObjectMissingOnThisWay = 0x0F00FFF5;

    explicit CSimKoraDevice(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    void Advance(uint64_t nowMicroseconds) override;

    // 0, or kObjectMissingOnThisWay when the knob of the way names the object.
    uint32_t CheckAccessWay(EAccessWay way, uint16_t index, uint8_t subIndex) const;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    uint32_t CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value) override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    void ApplyControlword(uint16_t controlword);
    bool IsOperationEnabled() const;
    void ShowState();
    uint64_t GetValue(uint16_t index, uint8_t subIndex) const;

    CSimCiA402StateMachine m_stateMachine;
    CSimKora4Motion m_motion;
    CSimKora2Recorder m_recorder;
    // The controlword the axis saw last.
    uint16_t m_controlword = 0;
};
