// The code part of the Kora2 family model (its data is models/kora2.sim): a CiA 402 drive whose
// controlword 0x6040 drives the state machine shown in the statusword 0x6041 and moves the axis
// (home position 0x2081, set-point acknowledge in bit 12), whose device errors lead to Fault,
// whose digital input and output and analog input function numbers (0x2070, 0x2079, 0x207B) are
// refused above the limit in the simulator's knob 0x5F10, and whose CAN bit-rate object 0x2001
// refuses code 7 while the knob 0x5F11 is 0 (a device that knows only the older codes). It has the
// data recorder 0x2010 to 0x201B (SimKora2Recorder) and the buffer of the interpolated position
// mode (SimIpmBuffer).
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"
#include "simulator/SimIpmBuffer.h"
#include "simulator/SimKora2Recorder.h"
#include "simulator/SimKora4Motion.h"

class CSimKora2Device : public CSimDevice
{
public:
    explicit CSimKora2Device(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    void Advance(uint64_t nowMicroseconds) override;

    // The refusals of the knobs 0x5F10 (function numbers above it) and 0x5F11 (code 7 to 0x2001
    // while it is 0) that the Kora family's devices share: 0 or the abort code.
    static uint32_t CheckKnobs(const CSimObjectDictionary& dictionary, const CSimObject& object,
                               const std::vector<uint8_t>& value);

protected:
    bool IsVolatileObject(uint16_t index) const override;
    uint32_t CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value) override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    bool IsOperationEnabled() const;
    void ShowState();

    CSimCiA402StateMachine m_stateMachine;
    CSimKora4Motion m_motion;
    CSimKora2Recorder m_recorder;
    CSimIpmBuffer m_ipmBuffer;
};
