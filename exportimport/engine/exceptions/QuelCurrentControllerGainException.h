// CQuelCurrentControllerGainException: the Quel current controller gains (0x30A0 sub-indices 1
// and 2). They are only valid for the motor data they were tuned with (0x3002 sub-indices 1 and
// 2), so they are written only when the device holds the file's motor data; otherwise they are
// left out, which is no error.
#pragma once

#include "exportimport/engine/ParameterException.h"

class CQuelCurrentControllerGainException : public CParameterException
{
public:
    static constexpr uint16_t kGainObject = 0x30A0;
    static constexpr uint16_t kMotorDataObject = 0x3002;

    int Reset() override;
    int CollectObject(CObjectEntry* entry) override;
    // Compares the motor data of the download's dictionary with the device's, then writes the
    // gains, one progress step each.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    // Whether the device holds the dictionary's value of the motor data sub-index, both values
    // being of that many bytes.
    bool DeviceHoldsFileValue(uint8_t subIndex, size_t size);

    CObjectEntry* m_proportionalGain = nullptr;
    CObjectEntry* m_integralGain = nullptr;
};
