// Union and intersection of the lists that allowed values, ranges and conditions merge. Each works
// on a copy of the first list, so the output may be either input; order is kept.
#pragma once

#include "core/text/StdStr.h"

#include <algorithm>
#include <vector>

namespace ListOperations
{
// Linear search, so Union and Intersect cost about the product of the two list lengths. The
// element already held goes to equal first, the one looked for second.
template <class T, class Equal>
bool Holds(const std::vector<T>& list, const T& element, Equal equal)
{
    return std::any_of(list.begin(), list.end(), [&](const T& held) { return equal(held, element); });
}

// Duplicates in the first list stay, while those in the second collapse: {1, 1, 2} with {3, 3, 2}
// gives {1, 1, 2, 3}.
template <class T, class Equal>
int Union(const std::vector<T>& list, const std::vector<T>& other, std::vector<T>& out, Equal equal)
{
    std::vector<T> result(list);
    for (const T& element : other)
    {
        // Searching the growing result instead of the first list is what drops a repeated element
        // of other.
        if (!Holds(result, element, equal))
        {
            result.push_back(element);
        }
    }
    // Written only after the loop, because out may be the very list being iterated.
    out = std::move(result);
    return 1;
}

// The first list decides order and repeats: {3, 1, 1, 2} with {1, 3} gives {3, 1, 1}. Lists with
// nothing in common give an empty output.
template <class T, class Equal>
int Intersect(const std::vector<T>& list, const std::vector<T>& other, std::vector<T>& out, Equal equal)
{
    std::vector<T> result;
    for (const T& element : list)
    {
        if (Holds(other, element, equal))
        {
            result.push_back(element);
        }
    }
    out = std::move(result);
    return 1;
}

// Exact, without tolerance; 0.0 and -0.0 count as the same value, so a union keeps whichever came
// first.
inline bool SameDouble(double a, double b) { return a == b; }
inline bool SameString(const CStdStr& a, const CStdStr& b) { return a == b; }
}

inline int UnionStringLists(const std::vector<CStdStr>& list, const std::vector<CStdStr>& other, std::vector<CStdStr>& out)
{
    return ListOperations::Union(list, other, out, ListOperations::SameString);
}

inline int IntersectStringLists(const std::vector<CStdStr>& list, const std::vector<CStdStr>& other, std::vector<CStdStr>& out)
{
    return ListOperations::Intersect(list, other, out, ListOperations::SameString);
}

// Doubles compare numerically: a NaN is never held.
inline int UnionDoubleLists(const std::vector<double>& list, const std::vector<double>& other, std::vector<double>& out)
{
    return ListOperations::Union(list, other, out, ListOperations::SameDouble);
}

inline int IntersectDoubleLists(const std::vector<double>& list, const std::vector<double>& other, std::vector<double>& out)
{
    return ListOperations::Intersect(list, other, out, ListOperations::SameDouble);
}

// Pointers compare by identity.
template <class T>
int UnionPointerLists(const std::vector<T*>& list, const std::vector<T*>& other, std::vector<T*>& out)
{
    // Only pointers are copied; two objects with equal contents both stay.
    return ListOperations::Union(list, other, out, [](T* a, T* b) { return a == b; });
}

template <class T>
int IntersectPointerLists(const std::vector<T*>& list, const std::vector<T*>& other, std::vector<T*>& out)
{
    return ListOperations::Intersect(list, other, out, [](T* a, T* b) { return a == b; });
}
