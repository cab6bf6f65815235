// The independent checker of the report's HTML rendering: xsltproc, run through the shared runner.
#pragma once

#include "support/ToolRun.h"

#include <unistd.h>

namespace reporttest
{
constexpr const char* kXsltProc = "/usr/bin/xsltproc";

inline bool HaveTool(const char* path)
{
    return access(path, X_OK) == 0;
}
} // namespace reporttest
