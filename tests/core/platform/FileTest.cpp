/*
 * Covers three kinds of file: one held in memory, one on disk, and one that replaces its target
 * only on commit. The disk tests work in a temporary folder and check the result from outside, by
 * content, permission bits and folder listing. Refused opens are checked by the system error
 * number they hand back, while a refused write or seek must throw.
 */
#include "core/platform/File.h"
#include "core/platform/MemFile.h"
#include "core/platform/ReplacingFile.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The mask can only be read by setting another one, so it is set to 0 and put back at once. It
// belongs to the whole process.
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Keeps the permission, set-id and sticky bits and drops the file type. The path is followed
// through links, and a failed stat gives 0 because the structure starts zeroed.
mode_t ModeOf(const std::string& path)
{
    struct stat status{};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}
}

TEST(MemFileTest, GrowsInWholeStepsAndReadsBackWhatWasWritten)
{
    CMemFile file(1024);
    EXPECT_EQ(file.GetBufferSize(), 0u);
    file.Write("a", 1);
    EXPECT_EQ(file.GetBufferSize(), 1024u);
    const std::string block(1024, 'b');
    file.Write(block.data(), block.size());
    // The buffer grows in steps of 1024: 1 byte takes one step, and 1 + 1024 = 1025 bytes take
    // two, 2048.
    EXPECT_EQ(file.GetBufferSize(), 2048u);
    EXPECT_EQ(file.GetLength(), 1025u);

    file.SeekToBegin();
    std::string back(2000, '\0');
    // Asking for 2000 bytes returns just the 1025 that exist; the next read, at the end, returns 0
    // and does not throw.
    ASSERT_EQ(file.Read(back.data(), back.size()), 1025u);
    EXPECT_EQ(back.substr(0, 1025), "a" + block);
    EXPECT_EQ(file.Read(back.data(), 1), 0u);

    // A write after a seek past the end leaves the gap zero, also where a cut had removed bytes.
    file.SetLength(1);
    // Cutting the file leaves the position where the last read ended, now past the end.
    EXPECT_EQ(file.GetPosition(), 1025u);
    file.Seek(3, CFile::begin);
    file.Write("c", 1);
    // Bytes 1 and 2 held 'b' before the cut, so stale buffer content would show up here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), 4), std::string("a\0\0c", 4));
    // The position is 4 after the write, so 5 back would lead to -1.
    EXPECT_THROW(file.Seek(-5, CFile::current), CFileException);
    EXPECT_EQ(file.SeekToEnd(), 4u);
}

TEST(FileTest, OpensReadsWritesAndReportsWhatTheSystemRefuses)
{
    CTemporaryFolder folder;
    const std::string path = folder.PathOf("data.bin");
    int error = 0;
    CFile missing;
    EXPECT_FALSE(missing.Open(path, CFile::modeRead, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Open(folder.GetFolder(), CFile::modeRead, &error));
    // The system lets a folder be opened for reading, so a plain open call would not give this
    // error by itself.
    EXPECT_EQ(error, EISDIR);

    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite));
        // A new file gets 0666 less the mask: with a mask of 022 that is 0644.
        EXPECT_EQ(ModeOf(path), 0666 & ~CurrentUmask());
        file.Write("hello world", 11);
        EXPECT_EQ(file.GetLength(), 11u);
        file.SeekToBegin();
        char text[5] = {};
        EXPECT_EQ(file.Read(text, 5), 5u);
        EXPECT_EQ(std::string(text, 5), "hello");
        file.SetLength(5);
        file.Close();
    }
    EXPECT_EQ(folder.ReadFile("data.bin"), "hello");

    // A create empties an existing file; writing to a file opened for reading raises.
    CFile again;
    ASSERT_TRUE(again.Open(path, CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(again.GetLength(), 0u);
    CFile reader;
    ASSERT_TRUE(reader.Open(path, CFile::modeRead));
    EXPECT_EQ(reader.GetFilePath(), path);
    try
    {
        reader.Write("x", 1);
        // Reached only if the write returns without throwing.
        ADD_FAILURE() << "a write into a file opened for reading passed";
    }
    catch (const CFileException& exception)
    {
        EXPECT_EQ(exception.GetCause(), CFileException::invalidFile);
        EXPECT_EQ(exception.GetFileName(), path);
    }
}

TEST(ReplacingFileTest, TheTargetChangesOnlyWhenTheNewFileIsCommitted)
{
    // The mode 0640 set below differs from the 0644 a new file gets under a mask of 022, so the
    // later mode check shows that the target's mode is carried over.
    CTemporaryFolder folder;
    const std::string target = folder.WriteFile("target.dcf", "old content");
    ::chmod(target.c_str(), 0640);
    {
        CReplacingFile file;
        ASSERT_TRUE(file.Open(target));
        EXPECT_EQ(file.GetFilePath(), target);
        file.Write("new", 3);
        EXPECT_EQ(folder.ReadFile("target.dcf"), "old content");
        // Until the commit the new content lies in a second file in the same folder.
        EXPECT_EQ(folder.List().size(), 2u);
        // Not committed: gone with the object.
    }
    EXPECT_EQ(folder.ReadFile("target.dcf"), "old content");
    EXPECT_EQ(folder.List(), std::vector<std::string>{"target.dcf"});

    CReplacingFile file;
    ASSERT_TRUE(file.Open(target));
    file.Write("new", 3);
    file.Commit();
    EXPECT_EQ(folder.ReadFile("target.dcf"), "new");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(folder.List(), std::vector<std::string>{"target.dcf"});

    // A symbolic link stays and the file it leads to is replaced.
    const std::string link = folder.PathOf("link.dcf");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    CReplacingFile throughLink;
    ASSERT_TRUE(throughLink.Open(link));
    throughLink.Write("linked", 6);
    throughLink.Commit();
    struct stat status{};
    // lstat looks at the link itself, where stat would report the file behind it.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(folder.ReadFile("target.dcf"), "linked");
    EXPECT_EQ(folder.List().size(), 2u);

    // A file that may not be written to is not replaced (unless the test runs with the rights
    // to write anything).
    const std::string locked = folder.WriteFile("locked.dcf", "kept");
    ::chmod(locked.c_str(), 0444);
    int error = 0;
    if (::access(locked.c_str(), W_OK) != 0)
    {
        CReplacingFile refused;
        // Renaming over a file needs rights on the folder only, so a read-only target is protected
        // just by the check made in Open.
        EXPECT_FALSE(refused.Open(locked, CFile::modeReadWrite, &error));
        EXPECT_EQ(error, EACCES);
        EXPECT_EQ(folder.ReadFile("locked.dcf"), "kept");
    }
    CReplacingFile nowhere;
    EXPECT_FALSE(nowhere.Open(folder.PathOf("missing/target.dcf"), CFile::modeReadWrite, &error));
    EXPECT_EQ(error, ENOENT);
}
