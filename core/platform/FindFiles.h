// FindFiles: lists the files and folders of a folder (and, when asked, of all its subfolders)
// whose names match a wildcard pattern such as "*.sim".
#pragma once

#include "core/text/StdStr.h"

#include <cstdint>
#include <vector>

// Appends the full path of every entry of the folder whose name matches the pattern ('*', '?'
// and [...] wildcards, letters matched without regard to case); a matching folder's path ends
// with "/". With recursive set, the matches of each subfolder come first, then those of the
// folder itself; within one folder the entries are in name order. Links to folders are not
// followed into. A folder that does not exist adds nothing.
void FindFiles(const CStdStr& folder, const CStdStr& pattern, bool recursive, std::vector<CStdStr>& paths);

// The same, searching subfolders down to the given number of levels below the folder (0: the
// folder alone).
void FindFilesToDepth(const CStdStr& folder, const CStdStr& pattern, uint32_t depth, std::vector<CStdStr>& paths);
