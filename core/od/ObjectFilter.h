// CObjectFilter: decides which entries of an object dictionary are listed, by name (names that
// begin with "Internal" are hidden) and, unless it accepts all, by index and subindex.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <map>
#include <vector>

class CObjectFilter
{
public:
    // Accepts every entry whose name is accepted; both name flags clear; empty lists.
    CObjectFilter();
    virtual ~CObjectFilter();

    // False only when neither name flag is set and the name begins with "Internal" (any case).
    bool IsNameAccepted(CStdStr name) const;

    // Set: every entry whose name is accepted passes, whatever its index.
    int32_t m_acceptAll;
    // Either set: every name is accepted.
    int32_t m_acceptAllNames;
    int32_t m_acceptInternalNames;
    // Plain entries pass by index and subindex.
    std::map<uint16_t, std::vector<uint8_t>> m_subIndexesByIndex;
    // Structured entries pass by index.
    std::vector<uint16_t> m_indexes;
};
