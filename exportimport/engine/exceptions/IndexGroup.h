// CIndexGroup: the entries of one object index that a download rule claimed, in claim order, with
// the wrapper their writes go through and the rule whose report takes the failures (both borrowed).
// The rules' per-index objects build their writes on it.
#pragma once

#include <cstdint>
#include <vector>

class CExportImportCommunicationWrapper;
class CParameterException;

template <class TEntry>
class CIndexGroup
{
public:
    CIndexGroup(uint16_t index, CExportImportCommunicationWrapper* wrapper, CParameterException* owner)
        : m_index(index), m_wrapper(wrapper), m_owner(owner)
    {
    }

    uint16_t GetIndex() const { return m_index; }
    void AddEntry(TEntry* entry) { m_entries.push_back(entry); }

protected:
    uint16_t m_index;
    CExportImportCommunicationWrapper* m_wrapper;
    CParameterException* m_owner;
    std::vector<TEntry*> m_entries;
};
