// CConfigurationDateTimeException: the configuration date (sub-index 1) and time (sub-index 2) of
// a family's verify-configuration object, written after every other object of a download, date
// first.
#pragma once

#include "exportimport/engine/ParameterException.h"

#include <cstdint>

class CConfigurationDateTimeException : public CParameterException
{
public:
    // The object index of the family (0x1020, 0x2F20 for Kora3).
    explicit CConfigurationDateTimeException(uint16_t index);

    int Reset() override;
    // A second claim of the same sub-index replaces the first.
    int CollectObject(CObjectEntry* entry) override;
    // Without a wrapper nothing is written and the result is 0; the claims are forgotten in
    // every case.
    int Execute(CParameterProcessBase* job, uint32_t& position, const std::atomic<int>& runFlag) override;

private:
    uint16_t m_index;
    CObjectEntry* m_date = nullptr;
    CObjectEntry* m_time = nullptr;
};
