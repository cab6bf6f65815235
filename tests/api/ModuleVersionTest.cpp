/*
 * Checks the text form of a module version and which files yield one: the library's own file gives
 * the compiled-in version, the other paths tried give "No data", also when two threads ask at
 * once.
 */
#include "api/ModuleVersion.h"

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
    EXPECT_EQ(GetModuleFileVersion(GetLibraryFilePath()), FormatProductVersion(compiled));
    // The same file by another path name.
    EXPECT_EQ(GetModuleFileVersion("/proc/self/exe"), FormatProductVersion(compiled));
    for (const char* other : {"/bin/sh", "/nonexistent/module.so", "", "."})
    {
        EXPECT_EQ(GetModuleFileVersion(other), "No data") << other;
    }
}

// The threads ask for modules with different answers, so a result mixed up between simultaneous
// calls counts as wrong.
TEST(ModuleVersionConcurrency, EachCallerGetsTheVersionOfTheModuleItAsksFor)
{
    const CStdStr library = GetLibraryFilePath();
    const CStdStr own = GetModuleFileVersion(library);
    std::atomic<int> wrong{0};
    std::thread other([&wrong] {
        for (int i = 0; i < 200; ++i)
        {
            // A mismatch adds 1; the counter is atomic because both threads add to it.
            wrong += GetModuleFileVersion("/bin/sh") != "No data";
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        wrong += GetModuleFileVersion(library) != own;
    }
    other.join();
    EXPECT_EQ(wrong.load(), 0);
}
}
