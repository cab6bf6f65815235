// The store keeps what it read of a key directory while the directory stays as it was: every change
// of the files, however it is made, is seen by the next look, as if nothing were kept; and the
// child of a fork, which shares the parent's inotify instance, does not take the reports the
// parent needs.
#include "core/settings/SettingsKey.h"

#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

CStdStr ReadText(const CSettingsKey& key, const char* name)
{
    uint32_t type = 0;
    std::string data;
    return key.ReadValue(name, type, data) == CSettingsKey::EReadResult::Found ? CStdStr(data) : CStdStr("<none>");
}

std::vector<CStdStr> SubKeys(const CSettingsKey& key)
{
    std::vector<CStdStr> names;
    key.EnumerateSubKeys(names);
    return names;
}

class SettingsDirectoryCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_key = CSettingsKey::Open(ESettingsHive::CurrentUser, "Software\\Kept", true);
        ASSERT_NE(m_key, nullptr);
        ASSERT_TRUE(m_key->WriteValue("Text", CSettingsKey::kTypeString, "first"));
        ASSERT_NE(CSettingsKey::Open(*m_key, "Child", true), nullptr);
        // The first looks, which the store keeps.
        ASSERT_EQ(ReadText(*m_key, "Text"), "first");
        ASSERT_EQ(SubKeys(*m_key), std::vector<CStdStr>{"Child"});
        ASSERT_NE(CSettingsKey::Open(ESettingsHive::CurrentUser, "software\\kept\\child", false), nullptr);
    }

    fs::path Directory() const { return fs::path(m_key->GetDirectory()); }

    CTemporarySettingsRoot m_root;
    std::unique_ptr<CSettingsKey> m_key;
};

TEST_F(SettingsDirectoryCacheTest, AChangeMadeBesideTheStoreIsSeenByTheNextLook)
{
    // The values file of another key, written by the store, to put in place of this key's.
    const auto other = CSettingsKey::Open(ESettingsHive::CurrentUser, "Software\\Other", true);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->WriteValue("Text", CSettingsKey::kTypeString, "second"));
    const fs::path otherValues = fs::path(other->GetDirectory()) / ".values";

    struct SCase
    {
        const char* change;
        std::function<void(const fs::path&)> make;
        const char* text;
        std::vector<CStdStr> subKeys;
    };
    const SCase cases[] = {
        {"values file rewritten in place",
         [&](const fs::path& directory) {
             std::ifstream in(otherValues, std::ios::binary);
             std::ofstream(directory / ".values", std::ios::binary | std::ios::trunc) << in.rdbuf();
         },
         "second", {"Child"}},
        {"values file removed", [](const fs::path& directory) { fs::remove(directory / ".values"); }, "<none>",
         {"Child"}},
        {"subkey made", [](const fs::path& directory) { fs::create_directory(directory / "Added"); }, "first",
         {"Added", "Child"}},
        {"subkey renamed", [](const fs::path& directory) { fs::rename(directory / "Child", directory / "Renamed"); },
         "first", {"Renamed"}},
        {"subkey replaced by a link",
         [](const fs::path& directory) {
             fs::remove(directory / "Child");
             fs::create_directory_symlink(directory.parent_path(), directory / "Child");
         },
         "first", {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.change);
        SetUp();
        c.make(Directory());
        EXPECT_EQ(ReadText(*m_key, "Text"), c.text);
        EXPECT_EQ(SubKeys(*m_key), c.subKeys);
        const bool childThere = std::find(c.subKeys.begin(), c.subKeys.end(), "Child") != c.subKeys.end();
        EXPECT_EQ(CSettingsKey::Open(ESettingsHive::CurrentUser, "software\\kept\\child", false) != nullptr,
                  childThere);
        std::error_code ignored;
        fs::remove_all(Directory(), ignored);
    }
}

TEST_F(SettingsDirectoryCacheTest, AKeyMovedAwayIsNoLongerReadWhereItWas)
{
    const auto child = CSettingsKey::Open(*m_key, "Child", false);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->WriteValue("Deep", CSettingsKey::kTypeString, "deep"));
    ASSERT_EQ(ReadText(*child, "Deep"), "deep");

    fs::rename(Directory(), Directory().parent_path() / "Moved");
    EXPECT_EQ(ReadText(*m_key, "Text"), "<none>");
    EXPECT_EQ(ReadText(*child, "Deep"), "<none>");
    EXPECT_EQ(CSettingsKey::Open(ESettingsHive::CurrentUser, "Software\\Kept\\Child", false), nullptr);
    const auto moved = CSettingsKey::Open(ESettingsHive::CurrentUser, "Software\\Moved\\Child", false);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(ReadText(*moved, "Deep"), "deep");
}

TEST_F(SettingsDirectoryCacheTest, AForkedChildLeavesTheParentItsReports)
{
    // The child writes through the store and then looks again, as a child that goes on using the
    // store does: were its looks to read the parent's reports, the parent would not see the write.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const auto key = CSettingsKey::Open(ESettingsHive::CurrentUser, "Software\\Kept", false);
        const bool written = key != nullptr && key->WriteValue("Text", CSettingsKey::kTypeString, "from child") &&
                             ReadText(*key, "Text") == "from child" && SubKeys(*key).size() == 1;
        ::_exit(written ? 0 : 1);
    }
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status))
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText(*m_key, "Text"), "from child");
}
} // namespace
