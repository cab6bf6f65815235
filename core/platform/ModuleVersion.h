// Version information of module files: the library's own module answers from the version record
// compiled into it, whether it is named by a path of its file or by its bare file name
// ("libTarvex64.so", or "Tarvex64.dll" as hosts of the Windows build name it, or "CommonLib.lib",
// the core library built into it); other module files
// carry none. Each call answers for the module it names and keeps nothing between calls.
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>

// The four parts of a product or file version.
struct SModuleVersion
{
    uint16_t major;
    uint16_t minor;
    uint16_t build;
    uint16_t revision;
};

// "%i.%i.%i.%i" of the four parts, or "%i.%i" of major and minor when the revision is 0.
CStdStr FormatProductVersion(const SModuleVersion& version);

// The text stored under the key (such as "ProductName") in the module's version record; empty
// when the module has none or the record holds no such text.
CStdStr GetModuleVersionString(CStdStr moduleFileName, CStdStr key);
// GetModuleVersionString with the key "ProductName".
CStdStr GetModuleProductName(CStdStr moduleFileName);
// The product version of the module file as FormatProductVersion gives it; "No data" when the
// module has no version information.
CStdStr GetModuleFileVersion(CStdStr moduleFileName);
// The file version of the module file, always "%i.%i.%i.%i"; "No data" when there is none.
CStdStr GetModuleFixedFileVersion(CStdStr moduleFileName);
