// The lists of allowed values that ranges, conditions, value configurations and allowed-values
// sets hand to each other: numbers (double, signed or unsigned 64-bit, read scaled by a caller's factor and
// offset) or display texts, each without repeats; and their union and intersection.
#pragma once

#include "core/text/StdStr.h"
#include "parameters/model/ParameterEnumDataType.h"
#include "parameters/model/ParameterValue.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace AllowedValueLists
{
// How a value joins a list of T: a number read scaled, or its display text.
struct SNumberScale
{
    double factor = 1.0;
    double offset = 0.0;
};
struct STextScale
{
    double factor = 1.0;
    double offset = 0.0;
    uint32_t decimals = 0;
    int format = 0;
};

inline bool Read(const CParameterValue& value, double a, double b, double* number)
{
    return value.GetScaledDouble(a, b, number) != 0;
}
inline bool Read(const CParameterValue& value, double a, double b, int64_t* number)
{
    return value.GetScaledInt64(a, b, number) != 0;
}
inline bool Read(const CParameterValue& value, double a, double b, uint64_t* number)
{
    return value.GetScaledUInt64(a, b, number) != 0;
}

template <class T>
void AddUnique(std::vector<T>* list, const T& element)
{
    if (std::find(list->begin(), list->end(), element) == list->end())
    {
        list->push_back(element);
    }
}

template <class T>
void Unite(std::vector<T>* list, const std::vector<T>& other)
{
    for (const T& element : other)
    {
        AddUnique(list, element);
    }
}

template <class T>
void Intersect(std::vector<T>* list, const std::vector<T>& other)
{
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&](const T& element) {
                                   return std::find(other.begin(), other.end(), element) == other.end();
                               }),
                list->end());
}

// A value joins a number list read scaled; false when it cannot be read.
template <class T>
bool AddValue(const CParameterValue& value, const SNumberScale& scale, std::vector<T>* list)
{
    T number{};
    if (!Read(value, scale.factor, scale.offset, &number))
    {
        return false;
    }
    AddUnique(list, number);
    return true;
}

inline bool AddValue(const CParameterValue& value, const STextScale& scale, std::vector<CStdStr>* list)
{
    std::vector<CStdStr> texts;
    if (!value.AddScaledTextToList(scale.factor, scale.offset, scale.decimals, &texts, scale.format))
    {
        return false;
    }
    Unite(list, texts);
    return true;
}

// An enumeration entry joins by its value, or by its label for the formats 1 and 6.
template <class T>
bool AddEnumEntry(const CParameterEnumEntry& entry, const SNumberScale& scale, std::vector<T>* list)
{
    return AddValue(entry.value, scale, list);
}

inline bool AddEnumEntry(const CParameterEnumEntry& entry, const STextScale& scale, std::vector<CStdStr>* list)
{
    std::vector<CStdStr> texts;
    if (!entry.AppendValueText(scale.factor, scale.offset, scale.decimals, &texts, scale.format))
    {
        return false;
    }
    Unite(list, texts);
    return true;
}
}
