/*
 * Implements the identity that parameter entries share (unique ID, object index, labels) and the
 * kind test by class-name text. The constructor sets the name pointer, which IsClassName later
 * follows without a null test of its own. The observer calls here only report success, so a class
 * that keeps observers has to override them.
 */
#include "parameters/model/ParameterEntryBase.h"

#include "core/archive/Archive.h"

CParameterEntryBase::CParameterEntryBase()
{
    CParameterEntryBase::SetClassName();
}

CParameterEntryBase::~CParameterEntryBase() = default;

void CParameterEntryBase::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
    {
        // Filter and filter set are not archived: a loaded entry keeps the binding it had before.
        archive << m_uniqueID << m_index;
    }
    else
    {
        archive >> m_uniqueID >> m_index;
    }
    m_labels.Serialize(archive);
}

// The class name is left alone, so copying never changes the target's kind. The filters are copied
// as pointers and must outlive both entries.
void CParameterEntryBase::CopyFrom(const CParameterEntryBase& other)
{
    if (&other == this)
    {
        return;
    }
    m_uniqueID = other.m_uniqueID;
    m_index = other.m_index;
    m_labels.CopyFrom(other.m_labels);
    m_filter = other.m_filter;
    m_filterSet = other.m_filterSet;
}

// The filter binding and the class name survive a reset.
int CParameterEntryBase::Reset()
{
    m_uniqueID.clear();
    m_index = 0;
    m_labels.RemoveAll();
    return 1;
}

void CParameterEntryBase::SetClassName()
{
    static const CStdStr name("CParameterEntryBase");
    m_className = &name;
}

int CParameterEntryBase::Bind(const CParameterFilter* filter, const CParameterFilterSet* filterSet)
{
    m_filter = filter;
    m_filterSet = filterSet;
    return 1;
}

int CParameterEntryBase::Advise(IParameterEntryObserver*)
{
    return 1;
}

int CParameterEntryBase::Unadvise(IParameterEntryObserver*)
{
    return 1;
}

int CParameterEntryBase::UnadviseAll()
{
    return 1;
}

bool CParameterEntryBase::IsClassName(const CParameterEntryBase* entry, const CStdStr& name)
{
    // Texts of different lengths never match without regard to case: most tests end there; most
    // of the others are the shared class-name text itself, or match letter for letter.
    return entry != nullptr && entry->m_className->size() == name.size() &&
           (entry->m_className == &name || *entry->m_className == name ||
            entry->m_className->CompareNoCase(name.c_str()) == 0);
}

int CParameterEntryBase::GetLabelText(CStdStr* text) const
{
    if (text != nullptr)
    {
        *text = m_labels.GetLabel();
    }
    return 1;
}
