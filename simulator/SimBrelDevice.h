// The code part of the Brel family model (its data is models/brel.sim, which the Prax2 devices
// use too): a CiA 402 drive whose controlword 0x6040 drives the state machine shown in the
// statusword 0x6041, whose mode display 0x6061 follows the mode 0x6060, and whose device errors
// lead to Fault. Its stopping parameters (0x605A-0x605C, 0x6085, 0x30D3:1, 0x30E0:3) are data.
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"

class CSimBrelDevice : public CSimDevice
{
public:
    explicit CSimBrelDevice(CSimObjectDictionary dictionary);

    bool Validate(CStdStr& error) const override;

protected:
    bool IsVolatileObject(uint16_t index) const override;
    void AfterWrite(CSimObject& object) override;
    void OnReset() override;
    void OnDeviceError() override;

private:
    void ShowState();

    CSimCiA402StateMachine m_stateMachine;
};
