// The copy rule of the description's lists of polymorphic owned objects: the own elements are
// deleted, then the Clone of every element of the other list is appended in order. (Lists of one
// class copy with ArchiveLists::CopyOwned.)
#pragma once

#include <memory>
#include <vector>

namespace DescriptionLists
{
template <class T>
void CloneAll(std::vector<std::unique_ptr<T>>& list, const std::vector<std::unique_ptr<T>>& other)
{
    if (&list == &other)
    {
        return;
    }
    list.clear();
    for (const auto& element : other)
    {
        list.emplace_back(element->Clone());
    }
}

// A clone of the other's object, or none when it has none.
template <class T>
void CloneOptional(std::unique_ptr<T>& object, const std::unique_ptr<T>& other)
{
    if (&object == &other)
    {
        return;
    }
    object.reset(other ? other->Clone() : nullptr);
}
}

namespace DescriptionLists
{
// A new object of the source's class assigned from it: the Clone of the value classes.
template <class T>
T* NewCopy(const T& source)
{
    auto* copy = new T();
    copy->CopyFrom(source);
    return copy;
}
}
