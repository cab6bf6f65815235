// The code part of the Torv and Vinto family models (their data is models/torv.sim and
// models/vinto.sim): a CiA 402 drive whose controlword 0x6040 drives the state machine shown in
// the statusword 0x6041 and moves the axis (home position 0x2081), whose device errors lead to
// Fault, with parameter sets ("save" to 0x2110:1 and "load" to 0x2110:2 act on the set that
// 0x2110:3 names), I/O channels whose function codes (0x3142, 0x3151, 0x3161) are refused above
// the limit in the simulator's knob 0x5F10, and the interpolated-position buffer (SimIpmBuffer).
#pragma once

#include "simulator/SimCiA402StateMachine.h"
#include "simulator/SimDevice.h"
#include "simulator/SimIpmBuffer.h"
#include "simulator/SimKora4Motion.h"

#include <map>

class CSimTorvDevice : public CSimDevice
{
public:
    explicit CSimTorvDevice(CSimObjectDictionary dictionary);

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
    uint64_t GetValue(uint16_t index, uint8_t subIndex) const;
    void SetValue(uint16_t index, uint8_t subIndex, uint64_t value);
    uint8_t GetParameterSet() const;
    void SaveParameterSet();
    void LoadParameterSet();

    CSimCiA402StateMachine m_stateMachine;
    CSimKora4Motion m_motion;
    // The values of each stored parameter set, by dictionary key.
    std::map<uint8_t, std::map<uint32_t, std::vector<uint8_t>>> m_parameterSets;
    CSimIpmBuffer m_ipmBuffer;
};
