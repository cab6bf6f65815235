// The device commands of the Kora, Kora2, Kora3, Kora4 and Soriv families, kept as one table:
// each definition (name, inputs and returns in index order) stands once, with the id that each
// family gives it. The families' command classes take their catalogues from here.
#pragma once

#include "core/command/CommandCatalogue.h"

enum class EDcsFamily
{
    Kora,
    Kora2,
    Kora3,
    Kora4,
    Soriv,
};

// The family's commands with the family's ids.
CommandCatalogue GetDcsFamilyCatalogue(EDcsFamily family);
