/*
 * Merges one name list into another with a linear search of the target for each source name.
 */
#include "core/text/AppendUniqueNames.h"

#include <algorithm>

bool AppendUniqueNames(std::vector<CStdStr>* target, const std::vector<CStdStr>* source)
{
    if (target == nullptr || source == nullptr)
    {
        return false;
    }
    for (const CStdStr& name : *source)
    {
        // The search covers names appended earlier in this loop, so repeats within the source are
        // dropped too.
        const bool known = std::any_of(target->begin(), target->end(),
                                       [&name](const CStdStr& held) { return held.CompareNoCase(name.c_str()) == 0; });
        if (!known)
        {
            target->push_back(name);
        }
    }
    return true;
}
