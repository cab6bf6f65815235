// CPraxTuningOutputParameterException: the Prax tuning outputs (every sub-index of 0x3302, 0x3303
// and 0x3304), which must follow every other parameter of a download.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <vector>

class CPraxTuningOutputParameterException : public CParameterException
{
public:
    int Reset() override;
    // Claims are not counted: the writes advance the position one by one.
    int CollectParameter(CParameterEntry* entry) override;
    // The claimed parameters in claim order, one position step each.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    std::vector<CParameterEntry*> m_entries;
};
