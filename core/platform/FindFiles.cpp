#include "core/platform/FindFiles.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>

namespace
{
// A name of a folder and the type its listing gave (DT_UNKNOWN where the file system gives none).
struct SFolderEntry
{
    std::string name;
    unsigned char type;
};

std::vector<SFolderEntry> ReadFolderEntries(const std::string& folder)
{
    std::vector<SFolderEntry> entries;
    DIR* directory = opendir(folder.c_str());
    if (!directory)
    {
        return entries;
    }
    while (const dirent* entry = readdir(directory))
    {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
        {
            entries.push_back({std::move(name), entry->d_type});
        }
    }
    closedir(directory);
    std::sort(entries.begin(), entries.end(),
              [](const SFolderEntry& left, const SFolderEntry& right) { return left.name < right.name; });
    return entries;
}

// Whether the entry is a folder (through a link when followLinks is set). The listing's type
// answers without a system call; only a link that is followed, or a type the listing did not
// give, is asked of the file system.
bool IsFolder(const std::string& path, const SFolderEntry& entry, bool followLinks)
{
    if (entry.type == DT_DIR)
    {
        return true;
    }
    if (entry.type != DT_UNKNOWN && !(followLinks && entry.type == DT_LNK))
    {
        return false;
    }
    struct stat status = {};
    const int result = followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
    return result == 0 && S_ISDIR(status.st_mode);
}
}

void FindFiles(const CStdStr& folder, const CStdStr& pattern, bool recursive, std::vector<CStdStr>& paths)
{
    FindFilesToDepth(folder, pattern, recursive ? UINT32_MAX : 0, paths);
}

void FindFilesToDepth(const CStdStr& folder, const CStdStr& pattern, uint32_t depth, std::vector<CStdStr>& paths)
{
    std::string root = folder;
    if (root.empty() || root.back() != '/')
    {
        root += '/';
    }
    const std::vector<SFolderEntry> entries = ReadFolderEntries(root);
    if (depth > 0)
    {
        for (const SFolderEntry& entry : entries)
        {
            if (IsFolder(root + entry.name, entry, false))
            {
                FindFilesToDepth(CStdStr(root + entry.name + "/"), pattern, depth - 1, paths);
            }
        }
    }
    for (const SFolderEntry& entry : entries)
    {
        if (fnmatch(pattern.c_str(), entry.name.c_str(), FNM_CASEFOLD) != 0)
        {
            continue;
        }
        std::string path = root + entry.name;
        if (IsFolder(path, entry, true))
        {
            path += '/';
        }
        paths.push_back(CStdStr(path));
    }
}
