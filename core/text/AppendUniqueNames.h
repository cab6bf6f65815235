// AppendUniqueNames: merges name lists (device, protocol stack, interface and port names)
// without duplicates, comparing without regard to case.
#pragma once

#include "core/text/StdStr.h"

#include <vector>

// Appends, in source order, every source name that the target does not hold yet, compared
// character by character after lower-casing in the classic locale; false when either is null.
bool AppendUniqueNames(std::vector<CStdStr>* target, const std::vector<CStdStr>* source);
