#include "api/ModuleVersion.h"

#include "core/log/Log.h"

#include <sys/stat.h>

namespace
{
// "+ 0" keeps an empty definition (a project version without that part) at 0.
constexpr SModuleVersion kLibraryVersion = {
    static_cast<uint16_t>(TARVEX_VERSION_MAJOR + 0),
    static_cast<uint16_t>(TARVEX_VERSION_MINOR + 0),
    static_cast<uint16_t>(TARVEX_VERSION_PATCH + 0),
    static_cast<uint16_t>(TARVEX_VERSION_TWEAK + 0),
};

bool IsSameFile(const CStdStr& first, const CStdStr& second)
{
    struct stat firstStatus;
    struct stat secondStatus;
    return ::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0 &&
           firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

// The version record of the named module file, or null. Each call answers for the file it is
// asked about; nothing is shared between callers.
const SModuleVersion* FindModuleVersion(const CStdStr& moduleFileName)
{
    return IsSameFile(moduleFileName, GetLibraryFilePath()) ? &kLibraryVersion : nullptr;
}
}

CStdStr FormatProductVersion(const SModuleVersion& version)
{
    CStdStr text;
    if (version.revision != 0)
    {
        text.Format("%i.%i.%i.%i", version.major, version.minor, version.build, version.revision);
    }
    else
    {
        text.Format("%i.%i", version.major, version.minor);
    }
    return text;
}

CStdStr GetModuleFileVersion(CStdStr moduleFileName)
{
    const SModuleVersion* version = FindModuleVersion(moduleFileName);
    return version != nullptr ? FormatProductVersion(*version) : CStdStr("No data");
}
