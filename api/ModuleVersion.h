// Version information of module files: the library's own module answers from the version record
// compiled into it; other module files carry none.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

// The four parts of a product version.
struct SModuleVersion
{
    uint16_t major;
    uint16_t minor;
    uint16_t build;
    uint16_t revision;
};

// "%i.%i.%i.%i" of the four parts, or "%i.%i" of major and minor when the revision is 0.
CStdStr FormatProductVersion(const SModuleVersion& version);

// The product version of the module file as FormatProductVersion gives it; "No data" when the
// module has no version information.
CStdStr GetModuleFileVersion(CStdStr moduleFileName);
