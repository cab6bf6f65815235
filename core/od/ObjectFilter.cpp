/*
 * Sets a filter's starting state and hides names by a prefix test that ignores case.
 */
#include "core/od/ObjectFilter.h"

namespace
{
const char* const kInternalPrefix = "Internal";
constexpr int kInternalPrefixLength = 8;
} // namespace

CObjectFilter::CObjectFilter() : m_acceptAll(1), m_acceptAllNames(0), m_acceptInternalNames(0)
{
}

CObjectFilter::~CObjectFilter() = default;

bool CObjectFilter::IsNameAccepted(CStdStr name) const
{
    if (m_acceptAllNames != 0 || m_acceptInternalNames != 0)
    {
        return true;
    }
    // A name shorter than the prefix cannot match: "Int" is accepted, "internalState" is hidden.
    return name.size() < kInternalPrefixLength || name.Left(kInternalPrefixLength).CompareNoCase(kInternalPrefix) != 0;
}
