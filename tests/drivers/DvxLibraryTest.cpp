// The library loading of the driver handles: a library that is not there, a library that lacks a
// required entry point (released again, every address cleared) and one that lacks only optional
// ones (loaded, those addresses null), and one that appears while the process runs (looked for
// again once the retry time is over), and the entry points it keeps. The stand-ins come first on
// LD_LIBRARY_PATH.
#include "drivers/handles/DvxLibrary.h"

#include "core/platform/DvxClock.h"
#include "tests/support/TemporaryRuntimeFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace
{
struct SAddresses
{
    void* write = nullptr;
    void* rescan = nullptr;
};

TEST(DvxLibraryTest, RequiredEntryPointsDecideWhetherTheLibraryStaysLoaded)
{
    struct SCase
    {
        const char* fileName;
        bool rescanRequired;
        bool loaded;
        bool rescanFound;
    };
    const SCase cases[] = {
        {"libftd2xx.so", true, true, true},
        {"libftd2xx-minimal.so", false, true, false},
        // A required entry point is missing: nothing of the library stays, also not the address
        // of FT_Write that was found first.
        {"libftd2xx-minimal.so", true, false, false},
        {"libzelto-no-such-library.so", false, false, false},
    };
    for (const SCase& c : cases)
    {
        SAddresses addresses;
        const CDvxLibrary::SEntryPoint table[] = {
            {"FT_Write", &addresses.write, true},
            {"FT_Rescan", &addresses.rescan, c.rescanRequired},
        };
        CDvxLibrary library;
        EXPECT_EQ(library.Load(c.fileName, table, std::size(table)), c.loaded) << c.fileName;
        EXPECT_EQ(library.IsLoaded(), c.loaded) << c.fileName;
        EXPECT_EQ(addresses.write != nullptr, c.loaded) << c.fileName;
        EXPECT_EQ(addresses.rescan != nullptr, c.rescanFound) << c.fileName;
        if (c.loaded)
        {
            // A second load keeps what the first found.
            EXPECT_TRUE(library.Load("libzelto-no-such-library.so", table, std::size(table)));
            library.Free();
            EXPECT_FALSE(library.IsLoaded());
            EXPECT_EQ(addresses.write, nullptr) << c.fileName;
            EXPECT_EQ(addresses.rescan, nullptr) << c.fileName;
        }
    }
}

// The entry points are kept by the address of their name: a name written anew into the same
// buffer is looked up by its new text.
TEST(DvxLibraryTest, ANameTextReusedForAnotherNameFindsTheOtherEntryPoint)
{
    char name[32] = "FT_Write";
    void* found = nullptr;
    const CDvxLibrary::SEntryPoint table[] = {{name, &found, true}};
    void* const module = dlopen("libftd2xx.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr);
    for (const char* text : {"FT_Write", "FT_Read", "FT_Write"})
    {
        std::strcpy(name, text);
        CDvxLibrary library;
        ASSERT_TRUE(library.Load("libftd2xx.so", table, std::size(table))) << text;
        EXPECT_EQ(found, dlsym(module, text)) << text;
    }
    dlclose(module);
}

TEST(DvxLibraryTest, AMissingLibraryIsLookedForAgainOnlyAfterTheRetryTime)
{
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    ASSERT_NE(searchPath, nullptr);
    const std::string standinFolder = std::string(searchPath).substr(0, std::string(searchPath).find(':'));
    CTemporaryRuntimeFolder folder;
    const std::string path = folder.GetFolder() + "/libzelto-appears-later.so";

    CDvxManualClock clock(5000);
    CDvxClock::Replace(&clock);
    SAddresses addresses;
    const CDvxLibrary::SEntryPoint table[] = {{"FT_Write", &addresses.write, true}};
    CDvxLibrary library;
    EXPECT_FALSE(library.Load(path.c_str(), table, std::size(table)));
    std::filesystem::copy_file(standinFolder + "/libftd2xx-minimal.so", path);
    clock.Advance(CDvxLibrary::kMissingRetryMilliseconds - 1);
    EXPECT_FALSE(library.Load(path.c_str(), table, std::size(table)));
    clock.Advance(1);
    EXPECT_TRUE(library.Load(path.c_str(), table, std::size(table)));
    EXPECT_NE(addresses.write, nullptr);
    library.Free();
    CDvxClock::Replace(nullptr);
}
} // namespace
