#include "core/platform/ModuleVersion.h"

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

constexpr bool kIs64BitBuild = sizeof(void*) == 8;

// The version record compiled into the library: its product name and file description (the
// texts it stores, under the keys "ProductName" and "FileDescription") and its product and file
// version, both the project's version.
struct SModuleVersionRecord
{
    const char* productName;
    const char* fileDescription;
    SModuleVersion productVersion;
    SModuleVersion fileVersion;
};

constexpr SModuleVersionRecord kLibraryRecord = {kIs64BitBuild ? "Tarvex64" : "Tarvex", "Tarvex Library",
                                                 kLibraryVersion, kLibraryVersion};

// The bare file names of the library: its own, the one of the Windows build, and the core
// library that build linked, whose code is built into this library. Any other name is the
// library when it names the same file.
constexpr const char* kLibraryFileNames[] = {
    kIs64BitBuild ? "libTarvex64.so" : "libTarvex.so",
    kIs64BitBuild ? "Tarvex64.dll" : "Tarvex.dll",
    "CommonLib.lib",
};

bool IsSameFile(const CStdStr& first, const CStdStr& second)
{
    struct stat firstStatus;
    struct stat secondStatus;
    return ::stat(first.c_str(), &firstStatus) == 0 && ::stat(second.c_str(), &secondStatus) == 0 &&
           firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

bool IsLibraryModule(const CStdStr& moduleFileName)
{
    for (const char* name : kLibraryFileNames)
    {
        if (moduleFileName == name)
        {
            return true;
        }
    }
    return IsSameFile(moduleFileName, GetLibraryFilePath());
}

// The version record of the named module file, or null.
const SModuleVersionRecord* FindModuleVersion(const CStdStr& moduleFileName)
{
    return IsLibraryModule(moduleFileName) ? &kLibraryRecord : nullptr;
}

CStdStr FormatFourParts(const SModuleVersion& version)
{
    CStdStr text;
    text.Format("%i.%i.%i.%i", version.major, version.minor, version.build, version.revision);
    return text;
}
}

CStdStr FormatProductVersion(const SModuleVersion& version)
{
    if (version.revision != 0)
    {
        return FormatFourParts(version);
    }
    CStdStr text;
    text.Format("%i.%i", version.major, version.minor);
    return text;
}

CStdStr GetModuleVersionString(CStdStr moduleFileName, CStdStr key)
{
    const SModuleVersionRecord* record = FindModuleVersion(moduleFileName);
    if (record == nullptr)
    {
        return CStdStr();
    }
    if (key == "ProductName")
    {
        return record->productName;
    }
    return key == "FileDescription" ? CStdStr(record->fileDescription) : CStdStr();
}

CStdStr GetModuleProductName(CStdStr moduleFileName)
{
    return GetModuleVersionString(std::move(moduleFileName), "ProductName");
}

CStdStr GetModuleFileVersion(CStdStr moduleFileName)
{
    const SModuleVersionRecord* record = FindModuleVersion(moduleFileName);
    return record != nullptr ? FormatProductVersion(record->productVersion) : CStdStr("No data");
}

CStdStr GetModuleFixedFileVersion(CStdStr moduleFileName)
{
    const SModuleVersionRecord* record = FindModuleVersion(moduleFileName);
    return record != nullptr ? FormatFourParts(record->fileVersion) : CStdStr("No data");
}
