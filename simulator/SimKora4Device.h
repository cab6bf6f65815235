// The code part of the Kora4 family model (its data is models/kora4.sim): a CiA 402 drive whose
// controlword 0x6040 drives the state machine shown in the statusword 0x6041, whose device
// errors lead to Fault, whose node id object 0x2000 names the node that requests address, whose
// axis moves in the profile modes, with a data recorder and a touch probe (0x60B8: switching it
// off clears its status 0x60B9 and its edge counters 0x60D5 and 0x60D6).
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDataRecorder.h"
#include "simulator/SimDevice.h"
#include "simulator/SimKora4Motion.h"

class CSimKora4Device : public CSimDevice
{
public:
    explicit CSimKora4Device(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;
    void Advance(uint64_t nowMicroseconds) override;
    void ResetCommunication() override;
    uint8_t GetNodeId() const override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    bool IsOperationEnabled() const;
    void ShowState();
    void ApplyTouchProbeFunction(uint64_t function);

    CSimCiA402StateMachine m_stateMachine;
    CSimKora4Motion m_motion;
    CSimDataRecorder m_recorder;
    // The node id in force: the value of 0x2000 at the last reset of the communication.
    uint8_t m_nodeId;
};
