// The archive forms shared by the attribute classes of the parameter model: a list as a 32-bit
// count followed by its elements, and an optional object as a presence integer (1 or 0) followed
// by the object. Loading replaces what the list or pointer held; each element loads under a
// CArchiveNesting so that hostile archives cannot nest without end.
#pragma once

#include "core/archive/Archive.h"
#include "core/text/StdStr.h"
#include "parameters/model/ArchiveNesting.h"

#include <memory>
#include <vector>

namespace ArchiveLists
{
// Every element stores at least this many bytes, which bounds a count before anything is allocated.
constexpr size_t kSmallestElement = 4;

// One field stored or loaded.
template <class T>
void Field(CArchive& archive, T& field)
{
    if (archive.IsStoring())
    {
        archive << field;
    }
    else
    {
        archive >> field;
    }
}

// Runs the fields of an object's archive form; a load that fails resets the object and throws on.
template <class Fields, class ResetObject>
void Guarded(CArchive& archive, Fields fields, ResetObject reset)
{
    if (archive.IsStoring())
    {
        fields();
        return;
    }
    reset();
    try
    {
        fields();
    }
    catch (const CArchiveException&)
    {
        reset();
        throw;
    }
}

inline void Presence(CArchive& archive, bool* present)
{
    int32_t flag = *present ? 1 : 0;
    if (archive.IsStoring())
    {
        archive << flag;
        return;
    }
    archive >> flag;
    *present = flag != 0;
}

template <class T>
void Optional(CArchive& archive, std::unique_ptr<T>& object)
{
    bool present = object != nullptr;
    Presence(archive, &present);
    if (!archive.IsStoring())
    {
        object.reset(present ? new T() : nullptr);
    }
    if (present)
    {
        const CArchiveNesting nesting(archive);
        object->Serialize(archive);
    }
}

template <class T>
void Owned(CArchive& archive, std::vector<std::unique_ptr<T>>& list)
{
    if (archive.IsStoring())
    {
        archive << static_cast<uint32_t>(list.size());
        for (auto& element : list)
        {
            element->Serialize(archive);
        }
        return;
    }
    list.clear();
    const uint32_t count = archive.ReadElementCount(kSmallestElement);
    for (uint32_t i = 0; i < count; ++i)
    {
        const CArchiveNesting nesting(archive);
        auto element = std::make_unique<T>();
        element->Serialize(archive);
        list.push_back(std::move(element));
    }
}

// Texts and 32-bit numbers.
template <class T>
void Plain(CArchive& archive, std::vector<T>& list)
{
    if (archive.IsStoring())
    {
        archive << static_cast<uint32_t>(list.size());
        for (const T& element : list)
        {
            archive << element;
        }
        return;
    }
    list.clear();
    const uint32_t count = archive.ReadElementCount(1);
    for (uint32_t i = 0; i < count; ++i)
    {
        T element{};
        archive >> element;
        list.push_back(element);
    }
}

// Deep copies of a list of owned objects (each CopyFrom).
template <class T>
void CopyOwned(std::vector<std::unique_ptr<T>>& list, const std::vector<std::unique_ptr<T>>& other)
{
    list.clear();
    for (const auto& element : other)
    {
        auto copy = std::make_unique<T>();
        copy->CopyFrom(*element);
        list.push_back(std::move(copy));
    }
}

template <class T>
void CopyOptional(std::unique_ptr<T>& object, const std::unique_ptr<T>& other)
{
    object.reset();
    if (other)
    {
        object = std::make_unique<T>();
        object->CopyFrom(*other);
    }
}
}
