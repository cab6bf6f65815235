// CInputOutputParameterException: the input and output rule of the Kora and Kora2 drives. Each
// sub-entry of a configuration object holds the function of one input or output, and a function
// may stand in one sub-entry at a time: before a sub-entry is written, a sub-entry of the device
// that holds the same function is moved to the lowest free function number. The other claimed
// objects are written after the configuration objects, in claim order.
#pragma once

#include "exportimport/engine/ParameterException.h"
#include "exportimport/engine/exceptions/IndexGroup.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class CInputOutputParameterException : public CParameterException
{
public:
    // The claimed sub-entries of one configuration object.
    class CInputOutputConfigurationException : public CIndexGroup<CObjectEntry>
    {
    public:
        // The highest function number a moved assignment can take.
        static constexpr uint16_t kHighestFreeFunction = 15;

        using CIndexGroup::CIndexGroup;
        // Reads the device's sub-entries, then writes each claimed one (whatever the run flag)
        // once the assignments in its way have moved; one progress step for each attempted write.
        // The device is sent to its safe state at the end.
        int Write(CParameterProcessBase* job, uint32_t& counter);

    private:
        // Moves every other sub-entry of the device that holds the entry's value to a free number.
        int ResolveConflict(const CObjectEntry& entry);
        CObjectEntry* FindDeviceCopy(uint8_t subIndex) const;

        // The device's values of the sub-entries that could be read, during a write.
        std::vector<std::unique_ptr<CObjectEntry>> m_deviceCopies;
    };

    ~CInputOutputParameterException() override;

    int Reset() override;
    // Sub-indices from 1 of the configuration objects, every sub-index of the others.
    int CollectObject(CObjectEntry* entry) override;
    // The configuration objects while the run flag is set at each one's turn, then the others.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

protected:
    CInputOutputParameterException(std::initializer_list<uint16_t> configurationIndices,
                                   std::initializer_list<uint16_t> otherIndices);

private:
    std::vector<uint16_t> m_configurationIndices;
    std::vector<uint16_t> m_otherIndices;
    std::vector<std::unique_ptr<CInputOutputConfigurationException>> m_configurations;
    std::vector<CObjectEntry*> m_others;
};
