// CBrelModesOfOperationParameterException: the mode of operation (0x6060) of the Brel and Prax2
// families, written after every other object of a download (the rule is last in their lists).
#pragma once

#include "exportimport/engine/ParameterException.h"

class CBrelModesOfOperationParameterException : public CParameterException
{
public:
    int Reset() override;
    int CollectObject(CObjectEntry* entry) override;
    // Without a wrapper nothing is written and the result is 1.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    CObjectEntry* m_modeOfOperation = nullptr;
};
