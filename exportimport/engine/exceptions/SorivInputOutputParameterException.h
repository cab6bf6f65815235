// CSorivInputOutputParameterException: the input and output rule of the Soriv drives, over the
// parameters of the configuration objects 0x3142 and 0x3151 (every sub-index). Without reading
// the device, each object's sub-entries from sub-index 1 are first written as 255 (no function),
// then with their own values; an object stops at its first failure.
#pragma once

#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/exceptions/IndexGroup.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSorivInputOutputParameterException : public CParameterException
{
public:
    // The claimed parameters of one configuration object.
    class CInputOutputConfigurationException : public CIndexGroup<CParameterEntry>
    {
    public:
        static constexpr uint8_t kUnassigned = 255;

        using CIndexGroup::CIndexGroup;
        // One progress step for each write of a parameter's own value; every parameter keeps
        // its own value.
        int Write(CParameterProcessBase* job, uint32_t& counter, const std::atomic<int>& runFlag);
    };

    ~CSorivInputOutputParameterException() override;

    int Reset() override;
    int CollectParameter(CParameterEntry* entry) override;
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    std::vector<std::unique_ptr<CInputOutputConfigurationException>> m_configurations;
};
