// The compound-file reader against the fixture packages: what it lists and reads agrees with
// olefile, paths name storages as the storage path rules say, names are looked up without regard
// to letter case, streams copy in steps of 100 bytes, and an open file is shared by readers and kept
// from writers.
#include "firmware/package/StructuredFile.h"

#include "core/platform/MemFile.h"
#include "tests/firmware/package/PackageListing.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/ToolRun.h"
#include "tests/support/WriterFileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace
{
using PackageFixture::CPackageFolder;
using PackageFixture::SElement;
using Names = std::vector<CStdStr>;

std::string Bytes(const CMemFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// A recording memory file: the size of every write.
class CCountingFile : public CMemFile
{
public:
    void Write(const void* buffer, size_t size) override
    {
        writes.push_back(size);
        CMemFile::Write(buffer, size);
    }
    std::vector<size_t> writes;
};

class StructuredFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_folder.Build("storages");
        ASSERT_TRUE(m_file.Open(m_path));
    }

    // The names of the storages and streams directly in the storage the path names; {"none"} for
    // no storage.
    Names ChildrenOf(const CStdStr& path) const
    {
        const CStructuredStorage storage = m_file.OpenStoragePath(path);
        if (!storage)
        {
            return {"none"};
        }
        Names storages;
        Names streams;
        EXPECT_TRUE(m_file.ListStoragesByPrefix(storage.Get(), "", "", storages));
        EXPECT_TRUE(m_file.ListStreams(storage.Get(), "", "", streams, false));
        storages.insert(storages.end(), streams.begin(), streams.end());
        return storages;
    }

    CPackageFolder m_folder;
    std::string m_path;
    CStructuredFile m_file;
};
}

TEST(StructuredFileOlefileTest, ListingAndBytesAgreeWithOlefile)
{
    CPackageFolder folder;
    std::vector<std::string> packages;
    for (const char* fixture :
         {"storages", "prax2", "two-folders", "prax2-and-brel", "kora4", "kora4-lower-case", "no-parameter"})
    {
        packages.push_back(folder.Build(fixture));
    }
    // Names a folder cannot carry, an empty storage, a stream beyond the mini stream, both sector sizes.
    const std::vector<SElement> odd = {
        {{"Gr\xC3\xBC\xC3\x9F" "e", "Stra\xC3\x9F" "e.txt"}, false, "utf-8 names"},
        {{"slash/in.name"}, false, "a slash in a stream name"},
        {{"Empty"}, true, ""},
        {{"Big", "large.bin"}, false, std::string(70000, 'z') + "end"},
        {{"a b", "c:d!e"}, false, "blanks, colons and exclamation marks"},
    };
    packages.push_back(folder.Write("odd-512.pkg", odd, 512));
    packages.push_back(folder.Write("odd-4096.pkg", odd, 4096));
    for (const std::string& path : packages)
    {
        SCOPED_TRACE(path);
        std::vector<std::string> theirs;
        ASSERT_TRUE(PackageFixture::ListWithOlefile(path, &theirs));
        CStructuredFile package;
        ASSERT_TRUE(package.Open(path));
        EXPECT_EQ(ListPackage(package), std::set<std::string>(theirs.begin(), theirs.end()));
    }
}

TEST_F(StructuredFileTest, PathsNameTheStorageTheirElementsLeadTo)
{
    const Names root = {"\\A", "\\C", "\\top.txt"};
    const Names b = {"\\200.bin", "\\inner.VBNC"};
    const struct
    {
        const char* path;
        Names children;
    } cases[] = {
        {"", root},
        {"Root", root},
        {"Root\\", root},
        {"A\\B", b},
        {"\\A\\B", b},
        {"\\A\\B\\", b},
        {"Root\\A\\B", b},
        // Letter case is ignored, and a trailing ':' or '!' of an element is dropped.
        {"a\\b", b},
        {"A:\\B!", b},
        {"A!", {"\\B", "\\noext", "\\first.txt"}},
        // Only the exact "Root\" is the root's prefix.
        {"root\\A", {"none"}},
        // A stream is never opened as a storage.
        {"top.txt", {"none"}},
        {"A\\first.txt", {"none"}},
        {"A\\X", {"none"}},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(ChildrenOf(test.path), test.children) << test.path;
    }
}

TEST_F(StructuredFileTest, ReadStreamCopiesTheNamedStreamOnly)
{
    const struct
    {
        const char* storage;
        const char* stream;
        bool read;
        const char* bytes;
    } cases[] = {
        {"", "top.txt", true, "top text\n"},
        {"a", "FIRST.txt", true, "first text\n"},
        {"C\\", "code.vbn", true, "code vbn\n"},
        // A storage is never opened as a stream.
        {"A", "B", false, ""},
        {"A", "missing", false, ""},
        {"X", "top.txt", false, ""},
    };
    for (const auto& test : cases)
    {
        CMemFile output;
        EXPECT_EQ(m_file.ReadStream(test.storage, test.stream, &output), test.read) << test.storage << " " << test.stream;
        if (test.read)
        {
            EXPECT_EQ(Bytes(output), test.bytes);
        }
    }
    EXPECT_FALSE(m_file.ReadStream("", "top.txt", nullptr));
}

TEST_F(StructuredFileTest, StreamOfTwoHundredBytesIsReadAsHundredHundredAndNothing)
{
    CCountingFile output;
    ASSERT_TRUE(m_file.ReadStream("A\\B", "200.bin", &output));
    EXPECT_EQ(output.writes, (std::vector<size_t>{100, 100, 0}));
    EXPECT_EQ(output.GetPosition(), 0u);
    ASSERT_EQ(output.GetLength(), 200u);
    for (size_t i = 0; i < 200; ++i)
    {
        ASSERT_EQ(output.GetData()[i], i);
    }
}

TEST_F(StructuredFileTest, FindStreamByExtensionTakesTheFirstMatchDepthFirst)
{
    const struct
    {
        const char* storage;
        const char* extension;
        bool found;
        const char* bytes;
    } cases[] = {
        {"", "vbnc", true, "inner vbnc\n"},
        {"", "VBN", true, "code vbn\n"},
        // A\first.txt lies in the first storage, before top.txt of the root.
        {"", "txt", true, "first text\n"},
        {"C", "txt", false, ""},
        // A name without a dot has no extension.
        {"", "noext", false, ""},
    };
    for (const auto& test : cases)
    {
        CMemFile output;
        const CStructuredStorage storage = m_file.OpenStoragePath(test.storage);
        EXPECT_EQ(m_file.FindStreamByExtension(storage.Get(), test.extension, &output), test.found) << test.extension;
        EXPECT_EQ(Bytes(output), test.bytes) << test.extension;
        EXPECT_EQ(output.GetPosition(), 0u);
    }
    CMemFile output;
    EXPECT_FALSE(m_file.FindStreamByExtension(nullptr, "txt", &output));
}

TEST_F(StructuredFileTest, ListingsKeepTheCompoundFileOrder)
{
    const CStructuredStorage root = m_file.OpenStoragePath("");
    Names paths;
    ASSERT_TRUE(m_file.ListStoragePaths(root.Get(), "", "", paths, true));
    EXPECT_EQ(paths, (Names{"A", "A\\B", "C"}));
    paths.clear();
    ASSERT_TRUE(m_file.ListStoragePaths(root.Get(), "Top", "b", paths, true));
    EXPECT_EQ(paths, (Names{"Top\\A\\B"}));
    paths.clear();
    ASSERT_TRUE(m_file.ListStoragePaths(root.Get(), "", "", paths, false));
    EXPECT_EQ(paths, (Names{"A", "C"}));

    Names streams;
    ASSERT_TRUE(m_file.ListStreams(root.Get(), "Root", "", streams, true));
    EXPECT_EQ(streams, (Names{"Root\\A\\B\\200.bin", "Root\\A\\B\\inner.VBNC", "Root\\A\\noext", "Root\\A\\first.txt",
                              "Root\\C\\code.vbn", "Root\\top.txt"}));
    streams.clear();
    ASSERT_TRUE(m_file.ListStreams(root.Get(), "", "TOP.TXT", streams, true));
    EXPECT_EQ(streams, (Names{"\\top.txt"}));

    Names storages;
    ASSERT_TRUE(m_file.ListStoragesByPrefix(root.Get(), "P", "c", storages));
    EXPECT_EQ(storages, (Names{"P\\C"}));
    EXPECT_FALSE(m_file.ListStoragesByPrefix(nullptr, "", "", storages));
    EXPECT_FALSE(m_file.ListStreams(nullptr, "", "", streams, true));
}

TEST_F(StructuredFileTest, AnOpenFileIsSharedByReadersAndKeptFromWriters)
{
    // A second reader, under the same name and under another, reads while the first holds it.
    CStructuredFile second;
    ASSERT_TRUE(second.Open(m_path));
    const std::string link = m_folder.PathOf("link.pkg");
    std::filesystem::create_symlink(m_path, link);
    CStructuredFile third;
    ASSERT_TRUE(third.Open(link));
    for (const CStructuredFile* reader : {&m_file, &second, &third})
    {
        CMemFile output;
        EXPECT_TRUE(reader->ReadStream("a", "FIRST.txt", &output));
        EXPECT_EQ(Bytes(output), "first text\n");
    }
    EXPECT_TRUE(second.Close());
    EXPECT_TRUE(third.Close());
    // Another process reads it too, but a writer there is kept out while it is open.
    EXPECT_EQ(RunTool({"flock", "--shared", "--nonblock", m_path, "true"}), 0);
    EXPECT_NE(RunTool({"flock", "--nonblock", m_path, "true"}), 0);

    EXPECT_TRUE(m_file.Close());
    EXPECT_FALSE(m_file.Close());
    EXPECT_FALSE(m_file.IsOpen());
    EXPECT_EQ(m_file.GetFilePath(), m_path);
    EXPECT_EQ(RunTool({"flock", "--nonblock", m_path, "true"}), 0);

    // A file that a writer holds is not opened, under either name, until the writer lets go.
    {
        const CWriterFileLock writer(m_path);
        ASSERT_TRUE(writer.IsHeld());
        EXPECT_FALSE(second.Open(m_path));
        EXPECT_FALSE(second.Open(link));
        EXPECT_FALSE(second.IsOpen());
    }
    EXPECT_TRUE(second.Open(link));
    EXPECT_TRUE(second.Close());

    // Opening another file closes the first, which a writer can then take.
    ASSERT_TRUE(m_file.Open(m_path));
    ASSERT_TRUE(m_file.Open(m_folder.Build("prax2")));
    EXPECT_TRUE(CWriterFileLock(m_path).IsHeld());
}

TEST(StructuredFilePathTest, ElementsAreBoundedByBackslashesFromPositionOne)
{
    const struct
    {
        const char* path;
        int n;
        bool found;
        const char* element;
    } cases[] = {
        {"A\\B\\", 0, true, "A"},    {"A\\B\\", 1, true, "\\B"}, {"A\\B\\", 2, false, ""},
        {"\\A\\B\\", 0, true, "\\A"}, {"Root\\A\\", 0, true, "A"}, {"A", 0, false, ""},
        {"\\", 0, false, ""},        {"A\\B\\", -1, false, ""},
    };
    for (const auto& test : cases)
    {
        CStdStr element = "untouched";
        EXPECT_EQ(CStructuredFile::GetPathElement(test.path, test.n, element), test.found) << test.path << " " << test.n;
        EXPECT_EQ(element, test.found ? test.element : "untouched") << test.path << " " << test.n;
    }
    CStdStr name = "a:b\\c/d!e";
    EXPECT_TRUE(CStructuredFile::CleanElementName(name));
    EXPECT_EQ(name, "abcde");
}
