#include "core/platform/FindFiles.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>

namespace
{
std::vector<std::string> ReadFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (!directory)
    {
        return names;
    }
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
        {
            names.push_back(name);
        }
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

bool IsFolder(const std::string& path, bool followLinks)
{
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
    const std::vector<std::string> names = ReadFolderEntries(root);
    if (depth > 0)
    {
        for (const std::string& name : names)
        {
            if (IsFolder(root + name, false))
            {
                FindFilesToDepth(CStdStr(root + name + "/"), pattern, depth - 1, paths);
            }
        }
    }
    for (const std::string& name : names)
    {
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
        {
            continue;
        }
        std::string path = root + name;
        if (IsFolder(path, true))
        {
            path += '/';
        }
        paths.push_back(CStdStr(path));
    }
}
