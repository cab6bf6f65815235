/*
 * Drives the settings store through CSettingsKey and checks both what the keys answer and what
 * lies on disk. A key is a directory below the directory of its hive, its values sit together in
 * one .values file there, and names are matched without regard to case. The root is looked up in
 * the environment, so a temporary root has to stand before the first key is opened: the fixture
 * holds one for its tests, and the concurrency tests make their own. Those last tests let a reader
 * thread, a second process and several writer threads meet on the same files to show that updates
 * are neither lost nor seen half done.
 */
#include "core/settings/SettingsKey.h"

#include "support/ScopedEnvironmentVariable.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class SettingsKeyTest : public ::testing::Test
{
protected:
    // Opens a key of the current user's hive; the final true asks for missing keys on the path to
    // be created, where false makes Open answer null for them.
    std::unique_ptr<CSettingsKey> Create(const CStdStr& path)
    {
        return CSettingsKey::Open(ESettingsHive::CurrentUser, path, true);
    }

    CTemporarySettingsRoot m_root;
};


// Does without the fixture because it sets the root variable itself. The three scoped objects put
// the caller's variables back at the end. The lookups go from the strongest source to the weakest:
// each unsetenv removes the one that has just won, so the next one shows through.
TEST(SettingsKeyRootTest, RootComesFromTheEnvironment)
{
    const CScopedEnvironmentVariable root("ZELTO_REGISTRY_ROOT");
    const CScopedEnvironmentVariable configHome("XDG_CONFIG_HOME");
    const CScopedEnvironmentVariable home("HOME");

    ::setenv("ZELTO_REGISTRY_ROOT", "/srv/store", 1);
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(CSettingsKey::GetRootPath(), "/srv/store");
    ::unsetenv("ZELTO_REGISTRY_ROOT");
    EXPECT_EQ(CSettingsKey::GetRootPath(), "/cfg/zelto/registry");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(CSettingsKey::GetRootPath(), "/home/someone/.config/zelto/registry");
}

TEST_F(SettingsKeyTest, HivesAreSeparateTrees)
{
    auto user = Create("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    ASSERT_NE(user, nullptr);
    // The length 13 counts the 12 characters of the device path and the zero after them, so the
    // terminator is stored as part of the data.
    ASSERT_TRUE(user->WriteValue("Port", CSettingsKey::kTypeString, std::string("/dev/ttyUSB0\0", 13)));
    // This has to come before the machine key is created below: the same path exists only in the
    // user's hive here, so opening without creation must answer null.
    EXPECT_EQ(CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", false), nullptr);

    auto machine = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
    ASSERT_NE(machine, nullptr);
    uint32_t type = 0;
    std::string data;
    // A value written under the user's hive must not show up here. The key itself exists, so the
    // answer is Missing and not Failed.
    EXPECT_EQ(machine->ReadValue("Port", type, data), CSettingsKey::EReadResult::Missing);
    EXPECT_TRUE(fs::is_directory(m_root.GetRoot() + "/HKCU/HARDWARE/DEVICEMAP/SERIALCOMM"));
    EXPECT_TRUE(fs::is_directory(m_root.GetRoot() + "/HKLM/HARDWARE/DEVICEMAP/SERIALCOMM"));
}

TEST_F(SettingsKeyTest, KeyNamesFromOutsideStayInsideTheStore)
{
    // Names that would climb out of their directory, hide, or collide with the store's own files.
    const CStdStr names[] = {"..", ".", "../../escape", "a/b", "/etc", ".values", ".lock", "%41", "A",
                             CStdStr(std::string("ctl\x01\x7f", 5)), "USB\\VID_0403"};
    // The names below are opened relative to this key, the way a caller would pass on a name it
    // got from elsewhere.
    auto top = Create("Software\\Outside");
    ASSERT_NE(top, nullptr);
    for (const CStdStr& name : names)
    {
        auto key = CSettingsKey::Open(*top, name, true);
        ASSERT_NE(key, nullptr) << name;
        // Each key stores its own name as its value. If two names led to the same directory, the
        // later write would replace the earlier one, and the second loop would read the wrong
        // name. "%41" and "A" are such a pair wherever a percent escape is not itself escaped,
        // since 0x41 is the code of A.
        ASSERT_TRUE(key->WriteValue("Name", CSettingsKey::kTypeString, name)) << name;
    }
    // Runs only after all the writes, because a collision shows only once both names have been
    // written.
    for (const CStdStr& name : names)
    {
        auto key = CSettingsKey::Open(*top, name, false);
        ASSERT_NE(key, nullptr) << name;
        uint32_t type = 0;
        std::string data;
        ASSERT_EQ(key->ReadValue("Name", type, data), CSettingsKey::EReadResult::Found) << name;
        EXPECT_EQ(data, name);
    }
    std::vector<CStdStr> subKeys;
    // The list comes back sorted without regard to case and in the original spelling: USB stands
    // after "a/b" and "ctl", whereas plain byte order would put its capital U before them.
    ASSERT_TRUE(top->EnumerateSubKeys(subKeys));
    // "USB\VID_0403" is a path: the key USB with the subkey VID_0403.
    const std::vector<CStdStr> expected = {"%41", ".", "..", "../../escape", ".lock", ".values", "/etc",
                                           "A", "a/b", CStdStr(std::string("ctl\x01\x7f", 5)), "USB"};
    EXPECT_EQ(subKeys, expected);

    // Everything the store made lies below its root, and the root holds only the store's own.
    for (const auto& entry : fs::directory_iterator(m_root.GetDirectory()))
    {
        // A name such as "../../escape" that was taken as a path could leave an entry beside the
        // root, and this loop would find it.
        EXPECT_EQ(entry.path().filename(), "registry");
    }
    for (const auto& entry : fs::directory_iterator(m_root.GetRoot()))
    {
        const std::string name = entry.path().filename();
        // Only the user's hive was opened, so no directory for the machine hive may appear.
        EXPECT_TRUE(name == "HKCU" || name == ".lock") << name;
    }
}

TEST_F(SettingsKeyTest, ValuesSurviveAnyBytesAndKeepTheirOrder)
{
    auto key = Create("Software\\Bytes");
    ASSERT_NE(key, nullptr);
    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte)
    {
        allBytes += static_cast<char>(byte);
    }
    // The explicit length 14 (4 + 1 + 9) keeps the text behind the zero byte; without it the
    // string would end after "name".
    const std::string oddName = std::string("name\0with zero", 14);
    ASSERT_TRUE(key->WriteValue("Second", CSettingsKey::kTypeDword, std::string("\x01\x02\x03\x04", 4)));
    ASSERT_TRUE(key->WriteValue(oddName, 77, allBytes));
    // The empty name is a value name like the others and is listed, read and compared as such.
    ASSERT_TRUE(key->WriteValue("", CSettingsKey::kTypeString, std::string(1, '\0')));

    std::vector<CStdStr> valueNames;
    ASSERT_TRUE(key->EnumerateValueNames(valueNames));
    // The order is that of the first writes, not a sorted one; sorting would put the empty name
    // first.
    EXPECT_EQ(valueNames, (std::vector<CStdStr>{"Second", oddName, ""}));
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(key->ReadValue(oddName, type, data), CSettingsKey::EReadResult::Found);
    EXPECT_EQ(type, 77u);
    EXPECT_EQ(data, allBytes);
    // Names are compared whole, past a zero byte too.
    EXPECT_EQ(key->ReadValue(std::string("NAME\0WITH ZERO", 14), type, data), CSettingsKey::EReadResult::Found);
    // This name differs from the stored one only behind the zero byte. A comparison that stopped
    // at the zero would see "name" twice and answer Found.
    EXPECT_EQ(key->ReadValue(std::string("name\0other one", 14), type, data), CSettingsKey::EReadResult::Missing);
    ASSERT_EQ(key->ReadValue("", type, data), CSettingsKey::EReadResult::Found);
    EXPECT_EQ(data, std::string(1, '\0'));

    // The delete matches in another spelling. The second one answers false because the value is
    // already gone, so the result tells whether something was removed.
    EXPECT_TRUE(key->DeleteValue("SECOND"));
    EXPECT_FALSE(key->DeleteValue("Second"));
    EXPECT_EQ(key->ReadValue("Second", type, data), CSettingsKey::EReadResult::Missing);
}

TEST_F(SettingsKeyTest, AnEqualValueIsNotWrittenAgainButAnotherTypeOrDataIs)
{
    auto key = Create("Software\\Again");
    ASSERT_NE(key, nullptr);
    // The path is spelled out so that the test can look at the file itself; these plain names
    // appear unchanged as directory names.
    const fs::path file = fs::path(m_root.GetRoot()) / "HKCU" / "Software" / "Again" / ".values";
    const std::string one(1, '\x01');
    ASSERT_TRUE(key->WriteValue("Flag", 3, one));
    struct stat before{};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // The name differs in case only, while type and data are the same, so this counts as the value
    // already stored. WriteValue must still answer true.
    ASSERT_TRUE(key->WriteValue("FLAG", 3, one));
    struct stat after{};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // A save that puts a new file in place of the old one shows up as another inode number, even
    // when both have the same content.
    EXPECT_EQ(after.st_ino, before.st_ino) << "an equal value was saved again";

    // The first pair changes only the type (3 to 4) and the second only the data (0x01 to 0x02),
    // so a comparison that left out either one would skip a needed write. The spelled-out pair
    // type of the first element fixes the element type of the list.
    for (const auto& [type, data] : {std::pair<uint32_t, std::string>{4, one}, {4, std::string(1, '\x02')}})
    {
        ASSERT_TRUE(key->WriteValue("Flag", type, data));
        uint32_t readType = 0;
        std::string readData;
        ASSERT_EQ(key->ReadValue("Flag", readType, readData), CSettingsKey::EReadResult::Found);
        EXPECT_EQ(readType, type);
        EXPECT_EQ(readData, data);
    }
}

TEST_F(SettingsKeyTest, DamagedValueFilesAreRefusedWithoutCrash)
{
    auto key = Create("Software\\Damaged");
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->WriteValue("Long", CSettingsKey::kTypeString, std::string(100, 'v')));
    const std::string valuesFile = key->GetDirectory() + "/.values";
    std::string content;
    {
        // The block closes the stream before the file is rewritten further down.
        std::ifstream in(valuesFile, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Cut the file at every length, and claim a huge data length: each read fails, none crashes.
    std::string oversized = content;
    // The sum is offset 19, which has to fall inside the stored data length. It depends on the
    // file layout and on the four characters of "Long"; if either changes, the offset must follow,
    // or the test damages some other byte.
    oversized[4 + 4 + 4 + 4 + 3] = '\x7f';
    std::vector<std::string> damaged = {oversized, "garbage"};
    // Lengths run 0, 7, 14 and on, stopping below the full size, so the intact file is not among
    // them. Length 0 asks that an empty file be Failed and not Missing.
    for (size_t length = 0; length < content.size(); length += 7)
    {
        damaged.push_back(content.substr(0, length));
    }
    for (const std::string& bytes : damaged)
    {
        {
            // Leaving the inner block flushes and closes the file; otherwise ReadValue could meet
            // a file that is still partly in the stream's buffer.
            std::ofstream out(valuesFile, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        uint32_t type = 0;
        std::string data;
        // The same key object wrote the good value before, so an answer of Failed also shows that
        // it reads the file anew and does not serve a remembered copy.
        EXPECT_EQ(key->ReadValue("Long", type, data), CSettingsKey::EReadResult::Failed) << bytes.size();
        // A write does not replace a file it cannot read, so nothing that may be recovered is lost.
        EXPECT_FALSE(key->WriteValue("Other", CSettingsKey::kTypeDword, "1234"));
    }
    // The damaged key can still be deleted.
    auto parent = CSettingsKey::Open(ESettingsHive::CurrentUser, "Software", false);
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(parent->DeleteSubKey("Damaged"));
}

TEST(SettingsStoreConcurrency, ReadersSeeOldOrNewValuesNeverAMixture)
{
    CTemporarySettingsRoot root;
    auto key = CSettingsKey::Open(ESettingsHive::CurrentUser, "Software\\Atomic", true);
    ASSERT_NE(key, nullptr);
    // The two texts differ in letter and in length, so a cut or mixed result equals neither. Their
    // size gives a reader time to arrive in the middle of a write.
    const std::string first(200000, 'a');
    const std::string second(150000, 'b');
    ASSERT_TRUE(key->WriteValue("Blob", CSettingsKey::kTypeString, first));
    ASSERT_TRUE(key->WriteValue("Other", CSettingsKey::kTypeDword, "1234"));

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        // The reader has a key object of its own, opened in another spelling, so the two sides
        // meet only in the files.
        auto readerKey = CSettingsKey::Open(ESettingsHive::CurrentUser, "software\\atomic", false);
        while (readerKey != nullptr && !done.load())
        {
            uint32_t type = 0;
            std::string data;
            std::string other;
            // A failed or missing read counts as torn too. "Other" is checked because each new
            // Blob rewrites the file it shares, and it must come through unchanged.
            if (readerKey->ReadValue("Blob", type, data) != CSettingsKey::EReadResult::Found ||
                (data != first && data != second) ||
                readerKey->ReadValue("Other", type, other) != CSettingsKey::EReadResult::Found || other != "1234")
            {
                ++torn;
            }
            ++reads;
        }
    });
    // The stored value is first, so i = 0 writes second, i = 1 writes first again, and so on. The
    // change each round matters, since an equal value would not be written at all.
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_TRUE(key->WriteValue("blob", CSettingsKey::kTypeString, i % 2 == 0 ? second : first));
    }
    done = true;
    reader.join();
    // Without any read, zero torn reads would prove nothing; this also catches a reader that could
    // not open its key.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    // The replacement leaves no temporary file behind.
    for (const auto& entry : fs::directory_iterator(key->GetDirectory()))
    {
        EXPECT_EQ(entry.path().filename(), ".values");
    }
}

// Waits (bounded) for the child and answers its exit status, -1 when it had to be stopped.
int WaitForChild(pid_t child)
{
    // The steady clock keeps the limit at 60 seconds even when the wall clock is set meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;)
    {
        int status = 0;
        // With WNOHANG the call answers 0 while the child still runs, its pid once it has ended,
        // and a negative number on an error.
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
        {
            // A child ended by a signal has no exit status and gives -1 as well.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 || std::chrono::steady_clock::now() > deadline)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Each process writes its own values and its own spelling of a shared key into the same keys.
bool WriteShare(int process, int count)
{
    bool ok = true;
    for (int i = 0; i < count; ++i)
    {
        // Opening again in each round lets both processes also race to create the keys, above all
        // in the first round.
        auto key = CSettingsKey::Open(ESettingsHive::CurrentUser, process == 0 ? "Software\\Shared" : "SOFTWARE\\shared",
                                      true);
        auto sub = key ? CSettingsKey::Open(*key, process == 0 ? "Common" : "COMMON", true) : nullptr;
        const std::string name = "P" + std::to_string(process) + "_" + std::to_string(i);
        // The data depends on process and index: process 1 with i = 3 writes "P1_3" and three
        // bytes of value 3. The reading test builds the same text to compare.
        const std::string data = name + std::string(static_cast<size_t>(i), static_cast<char>(i));
        // Once ok is false it stays false and the writes are skipped, so one failure anywhere
        // decides the result.
        ok = ok && sub != nullptr && key->WriteValue(name, CSettingsKey::kTypeString, data) &&
             sub->WriteValue(name, CSettingsKey::kTypeDword, data);
    }
    return ok;
}

TEST(SettingsStoreConcurrency, TwoProcessesWritingTheSameKeysLoseNothing)
{
    CTemporarySettingsRoot root;
    constexpr int kCount = 60;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child inherits the environment and so writes to the same root. It leaves through _exit,
    // which skips the destructor of root; a normal exit from the test would delete the store while
    // the parent still uses it.
    if (child == 0)
    {
        ::_exit(WriteShare(1, kCount) ? 0 : 1);
    }
    const bool written = WriteShare(0, kCount);
    // The child must have ended before the store is read below, or its values might not all be
    // there yet.
    EXPECT_EQ(WaitForChild(child), 0);
    EXPECT_TRUE(written);

    auto top = CSettingsKey::Open(ESettingsHive::CurrentUser, "Software", false);
    ASSERT_NE(top, nullptr);
    std::vector<CStdStr> subKeys;
    ASSERT_TRUE(top->EnumerateSubKeys(subKeys));
    // Both spellings, "Shared" and "shared", must have ended in one key; a second entry would mean
    // that the race created two directories.
    ASSERT_EQ(subKeys.size(), 1u);
    auto key = CSettingsKey::Open(*top, "shared", false);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->EnumerateSubKeys(subKeys));
    // The vector still held one name before this call, so a size of 1 also shows that the
    // enumeration replaces its output.
    ASSERT_EQ(subKeys.size(), 1u);
    // Which spelling was stored depends on who came first, so the listed name is used.
    auto sub = CSettingsKey::Open(*key, subKeys[0], false);
    ASSERT_NE(sub, nullptr);
    for (const CSettingsKey* holder : {key.get(), sub.get()})
    {
        std::vector<CStdStr> names;
        ASSERT_TRUE(holder->EnumerateValueNames(names));
        EXPECT_EQ(names.size(), 2u * kCount);
        for (int process = 0; process < 2; ++process)
        {
            for (int i = 0; i < kCount; ++i)
            {
                const std::string name = "P" + std::to_string(process) + "_" + std::to_string(i);
                uint32_t type = 0;
                std::string data;
                ASSERT_EQ(holder->ReadValue(name, type, data), CSettingsKey::EReadResult::Found) << name;
                EXPECT_EQ(data, name + std::string(static_cast<size_t>(i), static_cast<char>(i)));
            }
        }
    }
}

// Unlike the process test, the writers here share one key object, so its own state is put to the
// test together with the file.
TEST(SettingsStoreConcurrency, ThreadsWritingOneValueFileLoseNothing)
{
    CTemporarySettingsRoot root;
    auto key = CSettingsKey::Open(ESettingsHive::CurrentUser, "Software\\Threads", true);
    ASSERT_NE(key, nullptr);
    constexpr int kThreads = 4;
    constexpr int kCount = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value because the loop goes on changing it; the
        // references stay valid since all threads are joined before the test ends.
        writers.emplace_back([&, t] {
            for (int i = 0; i < kCount; ++i)
            {
                // Every name is new, so each write has to add to what the others have stored. Two
                // writers starting from the same old content would drop one name.
                if (!key->WriteValue("T" + std::to_string(t) + "_" + std::to_string(i), CSettingsKey::kTypeDword,
                                     std::to_string(i)))
                {
                    ++failures;
                }
            }
        });
    }
    for (auto& writer : writers)
    {
        writer.join();
    }
    EXPECT_EQ(failures.load(), 0);
    std::vector<CStdStr> names;
    ASSERT_TRUE(key->EnumerateValueNames(names));
    // 4 threads with 25 names each must leave 100 names.
    EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kCount));
}
}
