// The code part of the Kora4 family model (its data is models/kora4.sim): a CiA 402 drive whose
// controlword 0x6040 drives the state machine shown in the statusword 0x6041, whose device
// errors lead to Fault, and whose node id object 0x2000 names the node that requests address.
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"

class CSimKora4Device : public CSimDevice
{
public:
    explicit CSimKora4Device(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    void ResetCommunication() override;
    uint8_t GetNodeId() const override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    void ShowState();

    CSimCiA402StateMachine m_stateMachine;
    // The node id in force: the value of 0x2000 at the last reset of the communication.
    uint8_t m_nodeId;
};
