// CParameterDependencies: the base of every attribute whose state follows other parameters
// (allowed values, conditional supports, units). It lists the entries and structure members it
// watches; each of them lists it back as a dependent. Watch and WatchMember register both sides
// at once and never twice; destroying the object removes it from every side.
#pragma once

#include "core/text/StdStr.h"

#include <vector>

class CParameterEntry;
class CParameterStructVariable;

class CParameterDependencies
{
public:
    CParameterDependencies();
    // Unregisters from every watched entry and member.
    virtual ~CParameterDependencies();
    CParameterDependencies(const CParameterDependencies&) = delete;
    CParameterDependencies& operator=(const CParameterDependencies&) = delete;
    // Re-evaluates after a watched value changed; non-zero for success.
    virtual int Update() = 0;

    int Watch(CParameterEntry& entry);
    int WatchMember(CParameterStructVariable& member);
    // One side only: called by the entry or member that drops this dependent (or dies).
    int RemoveWatchedEntry(CParameterEntry* entry);
    int RemoveWatchedMember(CParameterStructVariable* member);

    const std::vector<CParameterEntry*>& GetWatchedEntries() const { return m_watchedEntries; }
    const std::vector<CParameterStructVariable*>& GetWatchedMembers() const { return m_watchedMembers; }

private:
    std::vector<CParameterEntry*> m_watchedEntries;             // not owned
    std::vector<CParameterStructVariable*> m_watchedMembers;    // not owned
};
