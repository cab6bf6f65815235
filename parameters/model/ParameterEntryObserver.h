// IParameterEntryObserver: what a listener registered on a parameter entry is told. Each call
// answers non-zero for success. The watched entries (not owned) limit the entries it is told
// about; an empty list means every entry.
#pragma once

#include <vector>

class CParameterEntry;
class CParameterStructVariable;

class IParameterEntryObserver
{
public:
    virtual ~IParameterEntryObserver() = default;

    virtual int OnValueChanged(CParameterEntry* entry) = 0;
    virtual int OnMemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) = 0;
    virtual int OnUnitChanged(CParameterEntry* entry) = 0;
    virtual int OnMemberUnitChanged(CParameterEntry* entry, CParameterStructVariable* member) = 0;
    virtual int OnAdvised(CParameterEntry* entry) = 0;
    virtual int OnMemberAdvised(CParameterStructVariable* member) = 0;
    virtual int OnUnadvised(CParameterEntry* entry) = 0;
    virtual int OnMemberUnadvised(CParameterStructVariable* member) = 0;

    // Whether the observer is told about the entry: its watched list is empty or holds the entry
    // or one with the same index and subindex.
    bool Watches(const CParameterEntry* entry) const;

    std::vector<CParameterEntry*> watchedEntries;
};
