// CSkippedParameterException: the objects a download never writes (error field, store and restore
// commands, the device's own counters and limits): it claims them and does nothing else.
#pragma once

#include "exportimport/engine/ParameterException.h"

class CSkippedParameterException : public CParameterException
{
public:
    int Reset() override;
    int CollectObject(CObjectEntry* entry) override;
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;
};
