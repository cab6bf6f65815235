/*
 * Turns a 1-based kind into its entry of the id list and reports whether there was one, even when
 * the caller passes no title to fill.
 */
#include "exportimport/engine/ReportKindTitle.h"

bool LookUpKindTitle(int kind, std::initializer_list<unsigned> stringIds, CStdStr* title)
{
    // The test for 1 comes first because a negative kind would become a huge number in the cast.
    // With three ids, kinds 1 to 3 are known and 0 and 4 are not.
    const bool known = kind >= 1 && static_cast<size_t>(kind) <= stringIds.size();
    if (title != nullptr)
    {
        *title = known ? CStdStr(stringIds.begin()[kind - 1]) : CStdStr();
    }
    return known;
}
