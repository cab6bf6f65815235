/*
 * Builds compound files in two ways and reads them back. A folder tree goes to the gsf tool as a
 * sorted list of its top-level entries, while an element list is first merged into an SNode tree,
 * which WriteChildren then walks recursively through libgsf. Listing runs a Python script whose
 * output passes through a temporary file. The free functions report failure by their result; the
 * CPackageFolder methods turn that into a test expectation and still return the path.
 */
#include "tests/support/PackageFixture.h"

#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>
#include <gsf/gsf.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace
{
// A storage of the package being written: its children by name, each a storage or a stream.
struct SNode
{
    bool storage = true;
    std::string bytes;
    std::map<std::string, SNode> children;
};

// Depth first: each child is written, closed and released before its next sibling is opened. A
// failed write or close is remembered while the siblings still go on; only a child that cannot be
// created ends the walk at once.
bool WriteChildren(GsfOutfile* parent, const SNode& node)
{
    bool written = true;
    for (const auto& [name, child] : node.children)
    {
        GsfOutput* output = gsf_outfile_new_child(parent, name.c_str(), child.storage);
        if (output == nullptr)
        {
            return false;
        }
        // The write stands left of the && so that it runs even after an earlier failure; the close
        // below is ordered the same way.
        written = (child.storage ? WriteChildren(GSF_OUTFILE(output), child)
                                 : gsf_output_write(output, child.bytes.size(),
                                                    reinterpret_cast<const guint8*>(child.bytes.data())) != FALSE) &&
                  written;
        written = gsf_output_close(output) && written;
        g_object_unref(output);
    }
    return written;
}
}

namespace PackageFixture
{
std::string FixtureFolder(const std::string& name)
{
    return std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/packages/" + name;
}

SFamilyFixture FamilyFixture(const std::string& deviceName)
{
    static const std::map<std::string, SFamilyFixture> kFixtures = {{"BREL", {"brel", "BrelFirmware1"}},
                                                                    {"PRAX2", {"prax2", "Prax2Firmware1"}}};
    const auto found = kFixtures.find(deviceName);
    EXPECT_NE(found, kFixtures.end()) << "no package fixture for " << deviceName;
    // EXPECT_NE records the failure but does not leave the function, so the end iterator must be
    // kept from being dereferenced here.
    return found != kFixtures.end() ? found->second : SFamilyFixture{};
}

bool CreateFromFolder(const std::string& fixtureFolder, const std::string& packagePath)
{
    std::vector<std::string> arguments = {"gsf", "createole", packagePath};
    std::error_code error;
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(fixtureFolder, error))
    {
        entries.push_back(entry.path().string());
    }
    // A directory iterator gives no fixed order; sorting hands the tool the same argument order on
    // every run.
    std::sort(entries.begin(), entries.end());
    arguments.insert(arguments.end(), entries.begin(), entries.end());
    return !error && !entries.empty() && RunTool(arguments) == 0;
}

bool WritePackage(const std::string& packagePath, const std::vector<SElement>& elements, unsigned sectorSize)
{
    SNode root;
    for (const SElement& element : elements)
    {
        SNode* node = &root;
        for (const std::string& name : element.path)
        {
            // A missing name is created as a storage, SNode's default: the path {"A", "B"} alone
            // makes the storage A. Going through the map also lets a storage be listed before or
            // after its children, and for a path given twice the last element wins.
            node = &node->children[name];
        }
        node->storage = element.storage;
        node->bytes = element.bytes;
    }
    gsf_init();
    GError* error = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(packagePath.c_str(), &error);
    g_clear_error(&error);
    if (sink == nullptr)
    {
        return false;
    }
    GsfOutfile* package = gsf_outfile_msole_new_full(sink, sectorSize, 64);
    // The package holds its own reference to the sink, so this one can go whether or not the
    // package was made.
    g_object_unref(sink);
    if (package == nullptr)
    {
        return false;
    }
    bool written = WriteChildren(package, root);
    // Closing the root is what completes the compound file's directory and allocation tables, so
    // its result counts as much as the writes.
    written = gsf_output_close(GSF_OUTPUT(package)) && written;
    g_object_unref(package);
    return written;
}

bool ListWithOlefile(const std::string& packagePath, std::vector<std::string>* lines)
{
    const CTemporaryFolder folder;
    if (RunTool({"/usr/bin/python3", FixtureFolder("list_package.py"), packagePath}, folder.PathOf("listing")) != 0)
    {
        return false;
    }
    std::istringstream stream(folder.ReadFile("listing"));
    for (std::string line; std::getline(stream, line);)
    {
        lines->push_back(line);
    }
    return true;
}

std::string CPackageFolder::Build(const std::string& fixture) const
{
    const std::string path = PathOf(fixture + ".pkg");
    EXPECT_TRUE(CreateFromFolder(FixtureFolder(fixture), path)) << "gsf createole of " << fixture;
    return path;
}

std::string CPackageFolder::CopyFixture(const std::string& fixture, const std::string& name) const
{
    const std::string tree = PathOf(name);
    std::error_code error;
    std::filesystem::copy(FixtureFolder(fixture), tree, std::filesystem::copy_options::recursive, error);
    EXPECT_FALSE(error) << "copy of " << fixture << ": " << error.message();
    return tree;
}

std::string CPackageFolder::BuildTree(const std::string& name) const
{
    const std::string path = PathOf(name + ".pkg");
    EXPECT_TRUE(CreateFromFolder(PathOf(name), path)) << "gsf createole of " << name;
    return path;
}

std::string CPackageFolder::Write(const std::string& name, const std::vector<SElement>& elements, unsigned sectorSize) const
{
    const std::string path = PathOf(name);
    EXPECT_TRUE(WritePackage(path, elements, sectorSize)) << "writing " << name;
    return path;
}
}
