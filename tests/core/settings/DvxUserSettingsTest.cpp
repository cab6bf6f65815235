/*
 * Exercises the user settings on a temporary root: opening and creating keys, reading and writing
 * typed values, deleting trees, listing children and committing deferred writes. Settings objects
 * are opened by path or below a parent object, and several may stand on the same key and see each
 * other's values. Where the plain read calls cannot tell two states apart, the tests go to the
 * underlying key for the type, the raw bytes or the stored names, or to the inode of its value
 * file to see whether anything was written.
 */
#include "core/settings/DvxUserSettings.h"

#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The answer of ReadDword for a value that is absent, of another type, or in a key that is not
// open. A stored number of this value cannot be told from these.
constexpr uint32_t kMissing = 0xFFFFFFFF;

class DvxUserSettingsTest : public ::testing::Test
{
protected:
    // Built anew for each test and destroyed after the test's own settings objects, which
    // therefore never outlive the root.
    CTemporarySettingsRoot m_root;
};

TEST_F(DvxUserSettingsTest, MissingKeyWithoutCreateFailsQuietly)
{
    CDvxUserSettings settings("Software\\Zelto\\Absent", false);
    EXPECT_FALSE(settings.IsOpen());
    EXPECT_EQ(settings.ReadDword("Any"), kMissing);
    EXPECT_EQ(settings.ReadString("Any"), "");
    EXPECT_FALSE(settings.WriteDword("Any", 1));
    EXPECT_FALSE(settings.WriteString("Any", "x"));
    EXPECT_FALSE(settings.DeleteSubKey("Sub", true));
    // Filled beforehand to show that the list is emptied even when the key has no handle.
    std::vector<CStdStr> names{"stale"};
    settings.EnumerateSubKeys(names);
    EXPECT_TRUE(names.empty());

    // Nothing was created by the attempt, and a child of a key without handle has none either.
    CDvxUserSettings child(&settings, "Child", true);
    // Asking for creation does not help here: the child needs the open handle of its parent.
    EXPECT_FALSE(child.IsOpen());
    EXPECT_FALSE(CDvxUserSettings("Software\\Zelto\\Absent", false).IsOpen());
}

TEST_F(DvxUserSettingsTest, ValuesReadBackExactly)
{
    CDvxUserSettings settings("Software\\Zelto\\Values", true);
    ASSERT_TRUE(settings.IsOpen());

    std::string allBytes;
    // Starts at 1 because a string read back ends at its first zero byte; the other 255 byte
    // values must all survive.
    for (int byte = 1; byte < 256; ++byte)
    {
        allBytes += static_cast<char>(byte);
    }
    // The last text, with 70000 characters, is longer than a 16-bit length can express (65535).
    const CStdStr texts[] = {"", "plain", "with blank and \\ backslash", CStdStr(allBytes), CStdStr(std::string(70000, 'x'))};
    for (size_t i = 0; i < std::size(texts); ++i)
    {
        const CStdStr name = CStdStr("Text") + std::to_string(i);
        ASSERT_TRUE(settings.WriteString(name, texts[i]));
        EXPECT_EQ(settings.ReadString(name), texts[i]) << name;
    }
    // Stops at 0xFFFFFFFE, the largest number that does not read like a missing value.
    for (const uint32_t value : {0u, 1u, 0x12345678u, 0xFFFFFFFEu})
    {
        ASSERT_TRUE(settings.WriteDword("Number", value));
        EXPECT_EQ(settings.ReadDword("Number"), value);
    }

    // A second object on the same key sees the same values.
    CDvxUserSettings again("Software\\Zelto\\Values", false);
    // Text3 is the entry at index 3, the one with all the bytes.
    EXPECT_EQ(again.ReadString("Text3"), CStdStr(allBytes));
    EXPECT_EQ(again.ReadDword("Number"), 0xFFFFFFFEu);
}

TEST_F(DvxUserSettingsTest, StringsAreStoredWithTheirTerminatingZero)
{
    CDvxUserSettings settings("Software\\Zelto\\Raw", true);
    ASSERT_TRUE(settings.WriteString("Text", "abc"));
    ASSERT_TRUE(settings.WriteString("Empty", ""));
    uint32_t type = 0;
    std::string data;
    ASSERT_EQ(settings.GetKey()->ReadValue("Text", type, data), CSettingsKey::EReadResult::Found);
    EXPECT_EQ(type, CSettingsKey::kTypeString);
    // The explicit length 4 keeps the zero in the expected data; without it the string would end
    // after "abc".
    EXPECT_EQ(data, std::string("abc\0", 4));
    ASSERT_EQ(settings.GetKey()->ReadValue("Empty", type, data), CSettingsKey::EReadResult::Found);
    EXPECT_EQ(type, CSettingsKey::kTypeString);
    // The empty string is the exception: it is stored with no data at all, so only its type shows
    // that it exists.
    EXPECT_TRUE(data.empty());

    // A string value read back stops at its first zero byte and never reads beyond its data.
    ASSERT_TRUE(settings.GetKey()->WriteValue("Inner", CSettingsKey::kTypeString, std::string("ab\0cd", 5)));
    EXPECT_EQ(settings.ReadString("Inner"), "ab");
    ASSERT_TRUE(settings.GetKey()->WriteValue("Unterminated", CSettingsKey::kTypeString, "xyz"));
    EXPECT_EQ(settings.ReadString("Unterminated"), "xyz");
}

TEST_F(DvxUserSettingsTest, MistypedValuesReadAsMissing)
{
    CDvxUserSettings settings("Software\\Zelto\\Types", true);
    ASSERT_TRUE(settings.WriteString("Text", "12"));
    ASSERT_TRUE(settings.WriteDword("Number", 12));
    // The text "12" is not converted to a number; the stored type decides.
    EXPECT_EQ(settings.ReadDword("Text"), kMissing);
    EXPECT_EQ(settings.ReadString("Number"), "");
    EXPECT_EQ(settings.ReadDword("Absent"), kMissing);
    // A stored 0xFFFFFFFF reads the same as a missing value.
    ASSERT_TRUE(settings.WriteDword("AllOnes", kMissing));
    EXPECT_EQ(settings.ReadDword("AllOnes"), kMissing);
    // Retyping a value replaces it.
    ASSERT_TRUE(settings.WriteString("Number", "now text"));
    EXPECT_EQ(settings.ReadDword("Number"), kMissing);
    EXPECT_EQ(settings.ReadString("Number"), "now text");
}

TEST_F(DvxUserSettingsTest, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling)
{
    CDvxUserSettings settings("Software\\Zelto\\MyTool 2.1", true);
    ASSERT_TRUE(settings.WriteString("PortName", "USB0"));
    ASSERT_TRUE(settings.WriteString("PORTNAME", "USB1"));
    EXPECT_EQ(settings.ReadString("portname"), "USB1");

    std::vector<CStdStr> valueNames;
    ASSERT_TRUE(settings.GetKey()->EnumerateValueNames(valueNames));
    // The second write found the value under its first spelling and changed only the data, so one
    // name remains.
    EXPECT_EQ(valueNames, std::vector<CStdStr>{"PortName"});

    // Although creation is allowed, the other spelling opens the existing key; the listing of the
    // parent below shows a single subkey.
    CDvxUserSettings other("SOFTWARE\\zelto\\mytool 2.1", true);
    EXPECT_EQ(other.ReadString("PortName"), "USB1");

    CDvxUserSettings parent("Software\\Zelto", false);
    std::vector<CStdStr> keys;
    parent.EnumerateSubKeys(keys);
    EXPECT_EQ(keys, std::vector<CStdStr>{"MyTool 2.1"});
}

TEST_F(DvxUserSettingsTest, RecursiveDeleteRemovesATreeOfThreeLevels)
{
    {
        CDvxUserSettings top("Software\\Zelto\\Tree", true);
        CDvxUserSettings a(&top, "A", true);
        CDvxUserSettings b(&top, "B", true);
        CDvxUserSettings a1(&a, "A1", true);
        // One call creates both levels, A2 and Deep below it. The object stands on Deep, so A2
        // itself gets no values in the loop.
        CDvxUserSettings a2(&a, "A2\\Deep", true);
        for (CDvxUserSettings* key : {&top, &a, &b, &a1, &a2})
        {
            ASSERT_TRUE(key->WriteString("Name", key->GetKeyText()));
            ASSERT_TRUE(key->WriteDword("Count", 3));
        }
    }
    CDvxUserSettings zelto("Software\\Zelto", false);
    EXPECT_TRUE(zelto.DeleteSubKey("tree", true));
    EXPECT_FALSE(CDvxUserSettings("Software\\Zelto\\Tree", false).IsOpen());
    std::vector<CStdStr> keys;
    zelto.EnumerateSubKeys(keys);
    EXPECT_TRUE(keys.empty());
    // Deleting what is gone answers false.
    EXPECT_FALSE(zelto.DeleteSubKey("Tree", true));
}

TEST_F(DvxUserSettingsTest, DeleteWithoutRecursionKeepsAKeyWithSubkeysButNotItsValues)
{
    CDvxUserSettings top("Software\\Zelto\\Flat", true);
    CDvxUserSettings child(&top, "Child", true);
    ASSERT_TRUE(top.WriteString("Kept", "no"));
    ASSERT_TRUE(child.WriteString("Kept", "yes"));

    CDvxUserSettings zelto("Software\\Zelto", false);
    EXPECT_FALSE(zelto.DeleteSubKey("Flat", false));
    // The refused delete has already removed the values of the key itself; the subkey and its
    // values are untouched.
    EXPECT_EQ(top.ReadString("Kept"), "");
    EXPECT_EQ(child.ReadString("Kept"), "yes");

    // A key without subkeys goes with its values.
    EXPECT_TRUE(top.DeleteSubKey("Child", false));
    EXPECT_TRUE(zelto.DeleteSubKey("Flat", false));
}

// The inode of the key's value file: a new one each time the file is replaced.
ino_t ValueFileInode(const CDvxUserSettings& key)
{
    // Gives 0 when the file is missing. Compare inodes across a single replacement only: a file
    // system may reuse the number once the old file is gone.
    struct stat status{};
    return ::stat((key.GetKey()->GetDirectory() + "/.values").c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(DvxUserSettingsTest, DeferredWritesChangeTheKeyOnceAndOnlyWhenTheyDiffer)
{
    CDvxUserSettings key("Software\\Zelto\\Record", true);
    ASSERT_TRUE(key.WriteString("Old", "gone"));
    ASSERT_TRUE(key.WriteDword("pluggedin", 0));

    // Nothing reaches the key before the commit; the commit replaces every value.
    key.DeferWrites();
    ASSERT_TRUE(key.WriteString("", "USB0"));
    ASSERT_TRUE(key.WriteDword("PluggedIn", 7));
    // Names match without regard to case among the deferred writes too: this replaces the 7, and
    // the spelling of the first deferred write is the one stored.
    ASSERT_TRUE(key.WriteDword("PLUGGEDIN", 1));
    EXPECT_EQ(key.ReadString("Old"), "gone");
    EXPECT_EQ(key.ReadDword("PluggedIn"), 0u);
    // True drops every stored value that was not written since DeferWrites: Old goes, and so does
    // the earlier spelling "pluggedin".
    ASSERT_TRUE(key.CommitWrites(true));
    EXPECT_EQ(key.ReadString(""), "USB0");
    EXPECT_EQ(key.ReadDword("PluggedIn"), 1u);
    EXPECT_EQ(key.ReadString("Old"), "");
    std::vector<CStdStr> names;
    ASSERT_TRUE(key.GetKey()->EnumerateValueNames(names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"", "PluggedIn"}));

    // The same values again leave the file as it is; a change replaces it once.
    const ino_t written = ValueFileInode(key);
    ASSERT_NE(written, 0u);
    key.DeferWrites();
    ASSERT_TRUE(key.WriteString("", "USB0"));
    ASSERT_TRUE(key.WriteDword("PluggedIn", 1));
    ASSERT_TRUE(key.CommitWrites(true));
    // The commit compares with what is stored, so even a replacing commit leaves an equal file
    // alone.
    EXPECT_EQ(ValueFileInode(key), written);

    // Without replacing, the other values stay and an update keeps the stored spelling.
    key.DeferWrites();
    ASSERT_TRUE(key.WriteDword("pluggedIN", 0));
    ASSERT_TRUE(key.WriteString("OpenedBy", "lib"));
    // False merges instead: PluggedIn is updated in its place, OpenedBy is appended, and the
    // unnamed value stays.
    ASSERT_TRUE(key.CommitWrites(false));
    EXPECT_NE(ValueFileInode(key), written);
    ASSERT_TRUE(key.GetKey()->EnumerateValueNames(names));
    EXPECT_EQ(names, (std::vector<CStdStr>{"", "PluggedIn", "OpenedBy"}));
    EXPECT_EQ(key.ReadDword("PluggedIn"), 0u);
    EXPECT_EQ(key.ReadString(""), "USB0");

    // A lazy commit replaces the file as well (renamed in place, no temporary file left) and
    // reads back the same; the same values again write nothing.
    const ino_t flushed = ValueFileInode(key);
    key.DeferWrites();
    ASSERT_TRUE(key.WriteString("OpenedBy", ""));
    ASSERT_TRUE(key.CommitWrites(false, CSettingsKey::EDurability::Lazy));
    const ino_t lazy = ValueFileInode(key);
    EXPECT_NE(lazy, flushed);
    EXPECT_NE(::access((key.GetKey()->GetDirectory() + "/.values.tmp").c_str(), F_OK), 0);
    // ReadString answers "" for a missing value as well, so the presence of the empty string has
    // to be asked for separately.
    EXPECT_TRUE(key.HasValue("OpenedBy", CSettingsKey::kTypeString));
    EXPECT_EQ(key.ReadString("OpenedBy"), "");
    EXPECT_EQ(key.ReadDword("PluggedIn"), 0u);
    key.DeferWrites();
    ASSERT_TRUE(key.WriteString("OpenedBy", ""));
    ASSERT_TRUE(key.CommitWrites(false, CSettingsKey::EDurability::Lazy));
    EXPECT_EQ(ValueFileInode(key), lazy);

    // After the commit, writes go straight to the key again.
    ASSERT_TRUE(key.WriteString("Old", "back"));
    EXPECT_EQ(key.ReadString("Old"), "back");
}

TEST_F(DvxUserSettingsTest, ChildrenAreOpenedBelowTheKey)
{
    CDvxUserSettings top("Software\\Zelto\\Cache", true);
    std::vector<std::unique_ptr<CDvxUserSettings>> children;
    top.GetChildren(children);
    EXPECT_TRUE(children.empty());

    for (const char* name : {"3 Ftd2xxDeviceInfo", "1 HidDeviceInfo", "2 CdcDeviceInfo"})
    {
        CDvxUserSettings child(&top, name, true);
        ASSERT_TRUE(child.WriteString("Class", name));
    }
    top.GetChildren(children);
    ASSERT_EQ(children.size(), 3u);
    // Created in the order 3, 1, 2, the children come back sorted by name.
    const char* expected[] = {"1 HidDeviceInfo", "2 CdcDeviceInfo", "3 Ftd2xxDeviceInfo"};
    for (size_t i = 0; i < children.size(); ++i)
    {
        EXPECT_EQ(children[i]->GetKeyText(), expected[i]);
        // Each child refers to this very parent object; the vector is declared after it and so is
        // destroyed first.
        EXPECT_EQ(children[i]->GetParent(), &top);
        EXPECT_EQ(children[i]->ReadString("Class"), expected[i]);
    }
}
}
