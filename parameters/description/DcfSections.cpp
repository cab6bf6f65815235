/*
 * Keeps comment lines as owned strings and searches them in the order they were added.
 */
#include "parameters/description/DcfSections.h"

CComments::CComments() = default;

CComments::~CComments() = default;

void CComments::AddLine(const CStdStr& line)
{
    m_lines.push_back(std::make_unique<CStdStr>(line));
}

void CComments::RemoveAll()
{
    m_lines.clear();
}

// Searching "Key=" in "Key= 12" takes the last 7 - 4 = 3 characters, " 12", and trims them to
// "12". A null value pointer just tests for presence.
bool CComments::FindValue(const CStdStr& search, CStdStr* value) const
{
    for (const auto& line : m_lines)
    {
        if (line->find(search) == CStdStr::npos)
        {
            continue;
        }
        CStdStr found = line->Right(static_cast<int>(line->size() - search.size()));
        found.Trim();
        if (value != nullptr)
        {
            *value = found;
        }
        return true;
    }
    return false;
}
