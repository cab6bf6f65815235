// The title of a report record by its kind, 1 to n: the text of the kind's string id.
#pragma once

#include "core/text/StdStr.h"

#include <initializer_list>

// The text of the id of the kind (the first id for kind 1), or an empty title and false for a kind
// without one.
bool LookUpKindTitle(int kind, std::initializer_list<unsigned> stringIds, CStdStr* title);
