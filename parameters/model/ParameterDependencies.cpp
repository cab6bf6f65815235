/*
 * Keeps the two-sided link between a dependent object and what it watches: registering writes both
 * lists, and destruction takes the object out of the lists on the other side. The pointers are not
 * owned, so a watched object that dies first must remove itself here.
 */
#include "parameters/model/ParameterDependencies.h"

#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterStructDataType.h"

#include <algorithm>

CParameterDependencies::CParameterDependencies() = default;

CParameterDependencies::~CParameterDependencies()
{
    // Walks the list itself, so RemoveDependent must not erase from it through RemoveWatchedEntry.
    for (CParameterEntry* entry : m_watchedEntries)
    {
        entry->RemoveDependent(this);
    }
    for (CParameterStructVariable* member : m_watchedMembers)
    {
        member->RemoveDependent(this);
    }
}

int CParameterDependencies::Watch(CParameterEntry& entry)
{
    if (!entry.HasDependent(this))
    {
        entry.AddDependent(this);
        // Covers an entry that no longer lists this object but is still in the list here.
        if (std::find(m_watchedEntries.begin(), m_watchedEntries.end(), &entry) == m_watchedEntries.end())
        {
            m_watchedEntries.push_back(&entry);
        }
    }
    return 1;
}

int CParameterDependencies::WatchMember(CParameterStructVariable& member)
{
    if (!member.HasDependent(this))
    {
        member.AddDependent(this);
        if (std::find(m_watchedMembers.begin(), m_watchedMembers.end(), &member) == m_watchedMembers.end())
        {
            m_watchedMembers.push_back(&member);
        }
    }
    return 1;
}

// Does not call back into the entry; an unknown pointer changes nothing and still answers 1.
int CParameterDependencies::RemoveWatchedEntry(CParameterEntry* entry)
{
    m_watchedEntries.erase(std::remove(m_watchedEntries.begin(), m_watchedEntries.end(), entry), m_watchedEntries.end());
    return 1;
}

int CParameterDependencies::RemoveWatchedMember(CParameterStructVariable* member)
{
    m_watchedMembers.erase(std::remove(m_watchedMembers.begin(), m_watchedMembers.end(), member), m_watchedMembers.end());
    return 1;
}
