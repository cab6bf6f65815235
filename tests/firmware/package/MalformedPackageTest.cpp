// Damaged packages: files cut short or not compound files at all, header fields that do not fit the
// file, sector chains that loop. Each ends in a clear failure (or reads only what the file holds)
// within a bound, allocates nothing beyond the file's size, and says in the log why it was refused.
#include "firmware/package/StructuredFile.h"

#include "tests/firmware/package/PackageListing.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/PackageFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>

namespace
{
using PackageFixture::CPackageFolder;

constexpr auto kBound = std::chrono::seconds(20);
constexpr size_t kSector = 512;

uint32_t Get32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (size_t i = 4; i > 0; --i)
    {
        value = value << 8 | static_cast<uint8_t>(bytes[offset + i - 1]);
    }
    return value;
}

void Set32(std::string& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
    {
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
    }
}

void Set16(std::string& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<char>(value);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

size_t SectorOffset(uint32_t sector)
{
    return (static_cast<size_t>(sector) + 1) * kSector;
}

// The FAT entry of a sector (the FAT's first sector holds the first 128 entries).
size_t FatEntry(const std::string& bytes, uint32_t sector)
{
    return SectorOffset(Get32(bytes, 0x4C)) + 4 * sector;
}

// The root entry of the directory: the start of the mini stream and its size.
size_t RootEntry(const std::string& bytes)
{
    return SectorOffset(Get32(bytes, 0x30));
}

struct SDamage
{
    const char* name;
    std::function<void(std::string&)> apply;
    // The reason the log gives; null: the open may succeed, reading only what the file holds.
    const char* reason;
};

class MalformedPackageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string path = m_folder.Build("prax2");
        CStructuredFile package;
        ASSERT_TRUE(package.Open(path));
        m_sound = ListPackage(package);
        m_bytes = m_folder.ReadFile("prax2.pkg");
        ASSERT_GE(m_bytes.size(), 4 * kSector);
    }

    // Opens the damaged file and reads all of it on a thread of its own, within the bound; answers
    // whether it opened, with the log of the attempt.
    bool OpenDamaged(const std::string& bytes, std::string* log)
    {
        const std::string path = m_folder.WriteFile("damaged.pkg", bytes);
        testing::internal::CaptureStdout();
        LargestAllocation::Watch(static_cast<size_t>(-1));
        std::future<std::pair<bool, std::set<std::string>>> attempt = std::async(std::launch::async, [path] {
            CStructuredFile package;
            const bool opened = package.Open(path);
            return std::make_pair(opened, opened ? ListPackage(package, false) : std::set<std::string>());
        });
        if (attempt.wait_for(kBound) != std::future_status::ready)
        {
            ADD_FAILURE() << "the damaged package was not read within the bound";
            std::_Exit(1);
        }
        const auto [opened, listing] = attempt.get();
        const size_t largest = LargestAllocation::Stop();
        *log = testing::internal::GetCapturedStdout();
        // Our own buffers and the reader's tables are small beside the 64 KiB allowed here.
        EXPECT_LE(largest, std::max<size_t>(bytes.size(), 64 * 1024));
        for (const std::string& line : listing)
        {
            // A stream that reads, reads what the sound file holds; storages may be lost.
            if (line.rfind("stream ", 0) == 0)
            {
                EXPECT_EQ(m_sound.count(line), 1u) << line;
            }
        }
        return opened;
    }

    CPackageFolder m_folder;
    std::set<std::string> m_sound;
    std::string m_bytes;
};
}

TEST_F(MalformedPackageTest, DamagedPackagesFailClearlyWithinBounds)
{
    const SDamage damages[] = {
        {"empty", [](std::string& b) { b.clear(); }, "shorter than a compound file header"},
        {"text", [](std::string& b) { b = "not a compound file, but text long enough to be one\n"; },
         "shorter than a compound file header"},
        {"text of a header's size", [](std::string& b) { b.assign(600, 'x'); }, "not a compound file"},
        {"cut to the header", [](std::string& b) { b.resize(kSector); }, "beyond the"},
        {"cut in half", [](std::string& b) { b.resize(b.size() / 2); }, nullptr},
        {"last sector cut", [](std::string& b) { b.resize(b.size() - 1); }, nullptr},
        {"last sector gone", [](std::string& b) { b.resize(b.size() - kSector); }, nullptr},
        {"byte order", [](std::string& b) { Set16(b, 0x1C, 0xFEFF); }, "byte order 0xFEFF"},
        {"sector shift 10", [](std::string& b) { Set16(b, 0x1E, 10); }, "sector shift 10"},
        {"mini sector shift 7", [](std::string& b) { Set16(b, 0x20, 7); }, "mini sector shift 7"},
        {"mini stream cut-off 0", [](std::string& b) { Set32(b, 0x38, 0); }, "mini stream cut-off 0"},
        {"FAT sectors", [](std::string& b) { Set32(b, 0x2C, 0x7FFFFFFF); }, "FAT sectors 2147483647 beyond"},
        {"directory start", [](std::string& b) { Set32(b, 0x30, 0xFFFFFFF0); }, "first directory sector"},
        {"mini FAT sectors", [](std::string& b) { Set32(b, 0x40, 0x10000); }, "mini FAT sectors 65536 beyond"},
        {"DIFAT sectors", [](std::string& b) { Set32(b, 0x48, 0x40000000); }, "DIFAT sectors"},
        {"FAT sector beyond the file", [](std::string& b) { Set32(b, 0x4C, 0x00FFFFFF); }, nullptr},
        // Chains that lead back to themselves: the directory's, the mini stream's, the mini FAT's.
        {"directory chain loops",
         [](std::string& b) { Set32(b, FatEntry(b, Get32(b, 0x30)), Get32(b, 0x30)); }, nullptr},
        {"mini stream chain loops",
         [](std::string& b) {
             const uint32_t start = Get32(b, RootEntry(b) + 0x74);
             Set32(b, FatEntry(b, start), start);
         },
         nullptr},
        {"mini FAT chain loops",
         [](std::string& b) {
             const size_t miniFat = SectorOffset(Get32(b, 0x3C));
             Set32(b, miniFat, 0);
         },
         nullptr},
        // Sizes in the directory beyond the file.
        {"mini stream size", [](std::string& b) { Set32(b, RootEntry(b) + 0x78, 0x7FFFFFFF); },
         "a mini stream of 2147483647 bytes"},
        {"stream size",
         [](std::string& b) {
             // Every entry after the root gets a size beyond the file.
             for (size_t entry = RootEntry(b) + 128; entry + 128 <= RootEntry(b) + kSector; entry += 128)
             {
                 Set32(b, entry + 0x78, 0x7FFFFFF0);
             }
         },
         nullptr},
    };
    for (const SDamage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        std::string bytes = m_bytes;
        damage.apply(bytes);
        std::string log;
        const bool opened = OpenDamaged(bytes, &log);
        if (damage.reason != nullptr)
        {
            EXPECT_FALSE(opened);
            EXPECT_NE(log.find("\" not opened: "), std::string::npos) << log;
            EXPECT_NE(log.find(damage.reason), std::string::npos) << log;
        }
    }
}

TEST_F(MalformedPackageTest, MissingFilesAndFoldersAreNoPackages)
{
    CStructuredFile package;
    EXPECT_FALSE(package.Open(m_folder.PathOf("missing.pkg")));
    EXPECT_FALSE(package.Open(m_folder.GetFolder()));
    EXPECT_FALSE(package.IsOpen());
    EXPECT_FALSE(package.Close());
}

TEST_F(MalformedPackageTest, LibraryWarningsGoToOurLogNotToTheStandardError)
{
    std::string bytes = m_bytes;
    // A mini FAT whose chains all end at once: the streams are shorter than their entries say.
    const size_t miniFat = SectorOffset(Get32(bytes, 0x3C));
    for (size_t entry = 0; entry < kSector; entry += 4)
    {
        Set32(bytes, miniFat + entry, 0xFFFFFFFE);
    }
    testing::internal::CaptureStderr();
    std::string log;
    EXPECT_TRUE(OpenDamaged(bytes, &log));
    const std::string standardError = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("|Warning|"), std::string::npos) << log;
    EXPECT_NE(log.find("|Firmware|libgsf:msole: "), std::string::npos) << log;
    EXPECT_EQ(standardError.find("WARNING"), std::string::npos) << standardError;
}

TEST_F(MalformedPackageTest, FourKilobyteSectorsCountTheHighHalfOfTheMiniStreamSize)
{
    const std::string path = m_folder.Write("v4.pkg", {{{"F", "Summary.txt"}, false, "header"}}, 4096);
    CStructuredFile sound;
    EXPECT_TRUE(sound.Open(path));
    std::string bytes = m_folder.ReadFile("v4.pkg");
    ASSERT_GE(bytes.size(), 2 * 4096u);
    // The root entry is the first of the directory; its 64 bytes of mini stream get 4 GiB more.
    Set32(bytes, (static_cast<size_t>(Get32(bytes, 0x30)) + 1) * 4096 + 0x7C, 1);
    std::string log;
    EXPECT_FALSE(OpenDamaged(bytes, &log));
    EXPECT_NE(log.find("a mini stream of 4294967360 bytes"), std::string::npos) << log;
}
