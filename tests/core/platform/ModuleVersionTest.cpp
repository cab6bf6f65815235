/*
 * Checks how version numbers are written and for which modules version data is given at all. The
 * library knows itself by its full path or by a few bare file names, and answers from the numbers
 * it was compiled with. Any other name tried here gives "No data" or an empty string. The last
 * test asks for both kinds of module from two threads at once.
 */
#include "core/platform/ModuleVersion.h"

#include "core/log/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
TEST(ModuleVersionTest, RevisionZeroDropsBuildAndRevision)
{
    const std::pair<SModuleVersion, const char*> cases[] = {
        {{1, 1, 1, 0}, "1.1"},
        {{1, 1, 1, 5}, "1.1.1.5"},
        {{2, 0, 3, 0}, "2.0"},
        {{2, 1, 0, 7}, "2.1.0.7"},
        {{65535, 0, 0, 65535}, "65535.0.0.65535"},
    };
    for (const auto& [version, text] : cases)
    {
        EXPECT_EQ(FormatProductVersion(version), text);
    }
}

TEST(ModuleVersionTest, OnlyTheLibrarysOwnModuleHasAVersion)
{
    const SModuleVersion compiled = {TARVEX_VERSION_MAJOR, TARVEX_VERSION_MINOR, TARVEX_VERSION_PATCH,
                                     TARVEX_VERSION_TWEAK};
    // The library is linked into the test program, so its file path is that of the running
    // executable.
    EXPECT_EQ(GetModuleFileVersion(GetLibraryFilePath()), FormatProductVersion(compiled));
    // The same file by another path name.
    EXPECT_EQ(GetModuleFileVersion("/proc/self/exe"), FormatProductVersion(compiled));
    // An existing foreign program, a missing file, an empty name and a folder all get the same
    // answer.
    for (const char* other : {"/bin/sh", "/nonexistent/module.so", "", "."})
    {
        EXPECT_EQ(GetModuleFileVersion(other), "No data") << other;
    }
}

TEST(ModuleVersionTest, TheLibraryByItsBareFileNamesAnswersFromItsRecord)
{
    const SModuleVersion compiled = {TARVEX_VERSION_MAJOR, TARVEX_VERSION_MINOR, TARVEX_VERSION_PATCH,
                                     TARVEX_VERSION_TWEAK};
    CStdStr fixed;
    fixed.Format("%i.%i.%i.%i", compiled.major, compiled.minor, compiled.build, compiled.revision);
    // The 32-bit build is "libTarvex.so", "Tarvex.dll" and "Tarvex".
    constexpr bool k64Bit = sizeof(void*) == 8;
    const char* product = k64Bit ? "Tarvex64" : "Tarvex";
    // "CommonLib.lib" is the core library, which is built into this one.
    for (const char* own :
         {k64Bit ? "libTarvex64.so" : "libTarvex.so", k64Bit ? "Tarvex64.dll" : "Tarvex.dll", "CommonLib.lib"})
    {
        EXPECT_EQ(GetModuleProductName(own), product) << own;
        EXPECT_EQ(GetModuleVersionString(own, "ProductName"), product) << own;
        EXPECT_EQ(GetModuleVersionString(own, "FileDescription"), "Tarvex Library") << own;
        // A field without a value gives an empty string, not "No data".
        EXPECT_EQ(GetModuleVersionString(own, "CompanyName"), "") << own;
        EXPECT_EQ(GetModuleFileVersion(own), FormatProductVersion(compiled)) << own;
        // The file version keeps all four parts, also a revision of 0.
        EXPECT_EQ(GetModuleFixedFileVersion(own), fixed) << own;
    }
    EXPECT_EQ(GetModuleProductName(GetLibraryFilePath()), product);
    // The name must fit exactly: the file name of the other word size and a lower-case spelling
    // without the prefix are both foreign.
    for (const char* other : {k64Bit ? "Tarvex.dll" : "Tarvex64.dll", "tarvex64.so", "libc.so.6", "/bin/sh", ""})
    {
        EXPECT_EQ(GetModuleProductName(other), "") << other;
        EXPECT_EQ(GetModuleFileVersion(other), "No data") << other;
        EXPECT_EQ(GetModuleFixedFileVersion(other), "No data") << other;
    }
}

TEST(ModuleVersionConcurrency, EachCallerGetsTheVersionOfTheModuleItAsksFor)
{
    const CStdStr library = GetLibraryFilePath();
    const CStdStr own = GetModuleFileVersion(library);
    // Both threads add to this counter, hence the atomic. Each comparison adds 1 when the answer
    // is wrong, so a single mix-up in the 200 rounds of either thread leaves it above 0.
    std::atomic<int> wrong{0};
    std::thread other([&wrong] {
        for (int i = 0; i < 200; ++i)
        {
            wrong += GetModuleFileVersion("/bin/sh") != "No data";
            wrong += GetModuleProductName("/bin/sh") != "";
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        wrong += GetModuleFileVersion(library) != own;
        wrong += GetModuleProductName(library) == "";
    }
    // The count is final only once the other thread has ended.
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}
}
