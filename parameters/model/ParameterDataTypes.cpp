/*
 * Keeps three owning lists of composite types and searches, copies and archives them through
 * shared templates. Lookups return plain pointers into these lists, so clearing, copying into or
 * loading the object makes earlier results invalid. The archive order is arrays, structures,
 * enumerations, which differs from the search order of FindDataType and must stay the same for
 * storing and loading.
 */
#include "parameters/model/ParameterDataTypes.h"

#include "core/archive/Archive.h"

namespace
{
template <class T>
T* FindIn(const std::vector<std::unique_ptr<T>>& list, const CStdStr& uniqueID)
{
    for (const auto& type : list)
    {
        if (type->GetUniqueID() == uniqueID)
        {
            return type.get();
        }
    }
    return nullptr;
}

template <class T>
void CopyList(std::vector<std::unique_ptr<T>>& target, const std::vector<std::unique_ptr<T>>& source)
{
    target.clear();
    for (const auto& type : source)
    {
        // Clone returns a base pointer, so the cast relies on T's Clone making a T. The list takes
        // ownership of the copy.
        target.emplace_back(static_cast<T*>(type->Clone()));
    }
}

template <class T>
void SerializeList(CArchive& archive, std::vector<std::unique_ptr<T>>& list)
{
    if (archive.IsStoring())
    {
        archive << static_cast<uint32_t>(list.size());
        for (const auto& type : list)
        {
            type->Serialize(archive);
        }
        return;
    }
    // A composite type holds at least its code, its name and a count.
    const uint32_t count = archive.ReadElementCount(9);
    // Appends, so the caller has to empty the list before loading.
    for (uint32_t i = 0; i < count; ++i)
    {
        auto type = std::make_unique<T>();
        type->Serialize(archive);
        list.push_back(std::move(type));
    }
}
}

CParameterDataType* CParameterDataTypes::FindDataType(const CStdStr& uniqueID) const
{
    // An empty uniqueID would otherwise match a type that has none.
    if (uniqueID.empty())
    {
        return nullptr;
    }
    if (CParameterDataType* found = FindIn(m_arrays, uniqueID))
    {
        return found;
    }
    if (CParameterDataType* found = FindIn(m_enums, uniqueID))
    {
        return found;
    }
    return FindIn(m_structs, uniqueID);
}

CParameterStructVariable* CParameterDataTypes::FindStructVariable(const CStdStr& uniqueID) const
{
    for (const auto& type : m_structs)
    {
        if (CParameterStructVariable* found = type->FindVariable(uniqueID))
        {
            return found;
        }
    }
    return nullptr;
}

CParameterEnumEntry* CParameterDataTypes::FindEnumEntry(const CStdStr& uniqueID) const
{
    for (const auto& type : m_enums)
    {
        if (CParameterEnumEntry* found = type->FindEnumEntry(uniqueID))
        {
            return found;
        }
    }
    return nullptr;
}

void CParameterDataTypes::CopyFrom(const CParameterDataTypes& other)
{
    // Without this test, CopyList would clear the source before reading it.
    if (&other == this)
    {
        return;
    }
    CopyList(m_arrays, other.m_arrays);
    CopyList(m_structs, other.m_structs);
    CopyList(m_enums, other.m_enums);
}

void CParameterDataTypes::Clear()
{
    m_arrays.clear();
    m_structs.clear();
    m_enums.clear();
}

void CParameterDataTypes::Serialize(CArchive& archive)
{
    if (archive.IsLoading())
    {
        Clear();
    }
    try
    {
        SerializeList(archive, m_arrays);
        SerializeList(archive, m_structs);
        SerializeList(archive, m_enums);
    }
    catch (...)
    {
        // A failure in a later list also drops the lists already loaded, so no partial set
        // remains.
        Clear();
        throw;
    }
}
