// CAxisDataException: the Lumo2 axis data (sub-index 1 of 0x5280 to 0x529F), which the device
// takes only after it was cleared: every claimed object is first written as 0, then all of them
// with the file's values.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <vector>

class CAxisDataException : public CParameterException
{
public:
    int Reset() override;
    // Each claim counts twice: the object is written twice.
    int CollectObject(CObjectEntry* entry) override;
    // The clearing pass (its failures make the result 0 unreported), then the file's values; one
    // position step per write.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    std::vector<CObjectEntry*> m_entries;
};
