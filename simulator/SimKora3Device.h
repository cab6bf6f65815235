// The code part of the Kora3 family model (its data is models/kora3.sim): a CiA 402 drive whose
// controlword 0x6040 drives the state machine shown in the statusword 0x6041 and moves the axis
// (home position 0x2081), whose device errors lead to Fault and enter the error list as they enter
// 0x1003 (0x2F03 the count, 0x2F04 sub 1 the newest; writing 0 to the count empties it), with the maker's command
// objects: "save" to 0x2F10 sub 1 stores the parameters, "load" to 0x2F11 sub 1 or 4 restores the
// configured ones, "rset" to 0x2F00 resets the device. The function objects of digital inputs
// (0x2070), outputs (0x2079) and analog inputs (0x207B) refuse codes above the simulator's knob
// 0x5F10.
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"
#include "simulator/SimKora4Motion.h"

class CSimKora3Device : public CSimDevice
{
public:
    explicit CSimKora3Device(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    void Advance(uint64_t nowMicroseconds) override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    uint32_t CheckFamilyWrite(const CSimObject& object, const std::vector<uint8_t>& value) override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    bool IsOperationEnabled() const;
    void ShowState();
    void ClearErrorList();

    CSimCiA402StateMachine m_stateMachine;
    CSimKora4Motion m_motion;
};
