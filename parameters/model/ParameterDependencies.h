// CParameterDependencies: the base of every attribute whose state follows other parameters
// (allowed values, conditional supports, units). It lists the entries and structure members it
// watches; each of them lists it back as a dependent.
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
    // Re-evaluates after a watched value changed; non-zero for success.
    virtual int Update() = 0;

    int AddWatchedEntry(CParameterEntry* entry);
    int AddWatchedMember(CParameterStructVariable* member);
    int RemoveWatchedEntry(CParameterEntry* entry);
    int RemoveWatchedMember(CParameterStructVariable* member);

private:
    std::vector<CParameterEntry*> m_watchedEntries;             // not owned
    std::vector<CParameterStructVariable*> m_watchedMembers;    // not owned
};
