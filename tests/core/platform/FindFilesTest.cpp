/*
 * Searches a small folder tree on disk by wildcard and compares the complete list of paths, order
 * included. The fixture builds the tree anew for each test and removes it afterwards. The tests
 * cover deep and flat searches, a list that already has entries, missing folders and symbolic
 * links.
 */
#include "core/platform/FindFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The fixture has the same name as the function it tests, so the tests call the function with a
// leading "::".
class FindFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/dvx-findfiles-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // The slash at the end lets relative names be appended directly.
        m_root = std::string(folder) + "/";
        // The tree has a folder whose own name matches "*.sim" and a file with an upper-case
        // extension, so both folder matches and letter case are tested.
        for (const char* file : {"a.sim", "B.SIM", "b.txt", "sub/c.sim", "sub/deeper/d.sim", "dir.sim/e.sim",
                                 "dir.sim/e.txt"})
        {
            const std::filesystem::path path = m_root + file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
        // A link back to the root: following it would never end.
        std::filesystem::create_directory_symlink(m_root, m_root + "sub/loop");
    }

    void TearDown() override
    {
        // Removes the links themselves and does not follow them, so the loop is harmless here.
        std::filesystem::remove_all(m_root);
    }

    std::vector<CStdStr> Paths(std::initializer_list<const char*> relative) const
    {
        std::vector<CStdStr> paths;
        for (const char* path : relative)
        {
            paths.push_back(CStdStr(m_root + path));
        }
        return paths;
    }

    std::string m_root;
};
}

TEST_F(FindFiles, RecursiveSearchListsSubfoldersFirst)
{
    std::vector<CStdStr> found;
    ::FindFiles(m_root.c_str(), "*.sim", true, found);
    // Each folder's subfolders come before its own matches, so "sub/deeper/" precedes "sub/".
    // Inside a folder the order is by byte value, which puts "B" before "a", while the pattern
    // match ignores case. A folder that matches is listed with a slash at its end.
    EXPECT_EQ(found, Paths({"dir.sim/e.sim", "sub/deeper/d.sim", "sub/c.sim", "B.SIM", "a.sim", "dir.sim/"}));
}

TEST_F(FindFiles, FlatSearchAndWildcards)
{
    struct SCase
    {
        const char* pattern;
        std::vector<const char*> expected;
    };
    // The flat search still lists matching folders but nothing inside them.
    const SCase cases[] = {
        {"*.sim", {"B.SIM", "a.sim", "dir.sim/"}},
        {"?.txt", {"b.txt"}},
        {"[ab].*", {"B.SIM", "a.sim", "b.txt"}},
        {"*", {"B.SIM", "a.sim", "b.txt", "dir.sim/", "sub/"}},
        {"none*", {}},
    };
    for (const SCase& test : cases)
    {
        std::vector<CStdStr> found;
        ::FindFiles(m_root.c_str(), test.pattern, false, found);
        std::vector<CStdStr> expected;
        for (const char* path : test.expected)
        {
            expected.push_back(CStdStr(m_root + path));
        }
        EXPECT_EQ(found, expected) << test.pattern;
    }
}

TEST_F(FindFiles, AppendsToTheListAndIgnoresMissingFolders)
{
    // An entry from before the call shows that results are appended and the list is not cleared.
    std::vector<CStdStr> found{"kept"};
    ::FindFiles(CStdStr(m_root + "missing/"), "*", true, found);
    EXPECT_EQ(found, std::vector<CStdStr>{"kept"});
    // A folder given without its trailing separator is searched all the same.
    ::FindFiles(CStdStr(m_root + "sub"), "*.sim", false, found);
    EXPECT_EQ(found, (std::vector<CStdStr>{"kept", CStdStr(m_root + "sub/c.sim")}));
}

TEST_F(FindFiles, LinksAreListedByWhatTheyPointToButNotSearched)
{
    // A link to a folder is listed as a folder, a link to a file as a file, a dangling link as
    // what it is; no link is searched, however deep the search goes.
    std::filesystem::create_directory_symlink(m_root + "sub", m_root + "linked.sim");
    std::filesystem::create_symlink(m_root + "a.sim", m_root + "file-link.sim");
    std::filesystem::create_symlink(m_root + "missing", m_root + "dangling.sim");
    std::vector<CStdStr> found;
    ::FindFiles(m_root.c_str(), "*.sim", true, found);
    // "linked.sim/" has the slash of a folder, yet "c.sim" is not found a second time through it.
    // The dangling link has no slash.
    EXPECT_EQ(found, Paths({"dir.sim/e.sim", "sub/deeper/d.sim", "sub/c.sim", "B.SIM", "a.sim", "dangling.sim",
                            "dir.sim/", "file-link.sim", "linked.sim/"}));
}
