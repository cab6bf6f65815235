// The code part of the Lumo family model (its data is models/lumo.sim): the controller and the
// nodes on its ports. A node with a controlword 0x6040 is a CiA 402 drive: the controlword drives
// the state machine shown in the statusword 0x6041 and moves the axis (profile position and
// velocity, homing to the home position 0x2081; each controlword with the new set-point bit is a
// new set-point), the mode display 0x6061 follows the mode 0x6060 and a device error leads to Fault. The node id is that of object 0x2000 (0 without it).
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"
#include "simulator/SimKora4Motion.h"

class CSimLumoDevice : public CSimDevice
{
public:
    explicit CSimLumoDevice(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    void Advance(uint64_t nowMicroseconds) override;
    uint8_t GetNodeId() const override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    bool IsOperationEnabled() const;
    void ShowState();

    CSimCiA402StateMachine m_stateMachine;
    CSimKora4Motion m_motion;
};
