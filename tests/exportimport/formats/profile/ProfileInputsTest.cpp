/*
 * Checks how the profile file classes treat damaged documents, a store with nothing loaded, and
 * files kept on disk for compatibility. LoadAndRead is the shared path: it picks the file class
 * from the extension, loads the path, reads the parameters into the dictionary of an SRead and
 * takes over the text of any file error. The malformed cases run through it once per extension.
 * The compatibility test builds one dictionary, writes it through three file classes, compares the
 * output with the kept files and then reads the whole folder tree back through LoadAndRead.
 */
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/profile/JdcParameterFile.h"
#include "exportimport/formats/profile/ParameterDictionaryParameterFile.h"
#include "exportimport/formats/profile/SrafParameterFile.h"
#include "exportimport/formats/profile/SrcfParameterFile.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "tests/exportimport/formats/profile/ProfileFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using profiletest::Document;
using profiletest::Fill;
using profiletest::SParameter;
using profiletest::Stored;

namespace
{
// Loads the path with the file of the extension and reads its parameters.
struct SRead
{
    int loaded = 0;
    bool read = false;
    CParameterDictionary dictionary;
    // Stays empty when the load reported no file error; the cases compare against "" for that.
    CStdStr fileError;
};

// The classes are read through different methods, so each branch stores a call on its concrete
// type in a function object, and the common steps below work on the base pointer.
void LoadAndRead(const std::string& path, SRead& result)
{
    // Declared before the file object so that it is destroyed after it; the file holds a pointer
    // to it.
    CParameterExportImportReportHandling report;
    const std::string extension = std::filesystem::path(path).extension().string();
    std::unique_ptr<CProfileParameterFile> file;
    std::function<bool()> read;
    if (extension == ".jdc")
    {
        auto* jdc = new CJdcParameterFile;
        file.reset(jdc);
        // The raw pointer stays valid for the later call because the unique_ptr above owns the
        // object until the function returns.
        read = [&result, jdc] { return jdc->ReadParameterValues(result.dictionary); };
    }
    else if (extension == ".dictionary")
    {
        auto* dictionary = new CParameterDictionaryParameterFile;
        file.reset(dictionary);
        CParameterFilter filter;
        // The three IDs that the test documents here use; B is selected too, so its absence from a
        // result comes from its damaged element and not from the filter.
        for (const char* uniqueID : {"A", "B", "C"})
        {
            filter.AddUniqueId(uniqueID);
        }
        dictionary->SetParameterFilter(filter);
        read = [&result, dictionary] { return dictionary->ReadParameterDictionary(result.dictionary); };
    }
    else
    {
        // An extension that no branch names ends up here as a .srcf file.
        auto* srcf = extension == ".sraf" ? new CSrafParameterFile : new CSrcfParameterFile;
        file.reset(srcf);
        read = [&result, srcf] { return srcf->ReadParameterValues(result.dictionary); };
    }
    file->SetReportHandling(&report);
    // A dictionary that a failed read must leave as it was.
    result.dictionary.AddEntryCopy(std::make_unique<CParameterEntry>().get());
    result.loaded = file->LoadFromPath(nullptr, path, nullptr);
    // A failed load skips the read, so result.read stays false and the dictionary keeps just the
    // entry added above.
    result.read = result.loaded != 0 && read();
    if (report.GetFileError() != nullptr)
    {
        // The text is taken over here because the report ends with this function.
        result.fileError = report.GetFileError()->GetDescription();
    }
}

// The compatibility fixture: a parameter of each kind of value the files carry.
std::vector<SParameter> CompatParameters()
{
    // The "-" leaves out the actualValue element, so these documents carry no values of their own:
    // the compatibility test either fills them in or has them written from a dictionary.
    return {{"A", "0x2000", 0, "UINT", "Saved", "-", "<access>readWrite</access>", " persistent=\"true\""},
            {"B", "0x2001", 0, "DINT", "Saved", "-", "<access>readWrite</access>", " persistent=\"true\""},
            {"C", "0x2002", 0, "ref:Mode", "Saved", "-", "<access>readWrite</access>", " persistent=\"true\""}};
}

// The decimal texts of the values set in the compatibility test: 0x1234 is 4096 + 512 + 48 + 4 =
// 4660, and "Fast" is the entry of the enumeration Mode with the value 2.
const std::map<std::string, std::string> kCompatValues = {{"A", "4660"}, {"B", "-70000"}, {"C", "2"}};

std::string CompatFolder()
{
    return std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/compat";
}
} // namespace

// Runs ten damaged or incomplete documents through four extensions. A document can fail at the
// load, fail at the read, or be read with just the damaged parameter B left out.
TEST(ProfileInputs, MalformedInputs)
{
    // Each with what every reader needs: a flags template and an access.
    const SParameter a{"A", "0x2000", 0, "UINT", "Saved", "1", "<access>rw</access>", " persistent=\"true\""};
    // Stands behind B in the documents, so finding it shows that the reader went on after leaving
    // B out.
    const SParameter c{"C", "0x2002", 0, "UINT", "Saved", "3", "<access>rw</access>", " persistent=\"true\""};
    const std::string whole = Document({a, c});
    struct SCase
    {
        const char* name;
        std::string text;
        int loaded;
        const char* fileError;
        // Whether the read succeeds; keepsA is looked at in that case alone.
        bool read;
        bool keepsA;
    };
    // The empty type makes the fixture write no dataType element, so the children passed in are
    // the only type description that B gets.
    auto withB = [&](const std::string& children) {
        return Document({a, {"B", "0x2001", 0, "", "Saved", "2", children + "<access>rw</access>", " persistent=\"true\""}, c});
    };
    // The first four texts fail in the parser; the others load with 1 and differ in the read. The
    // NUL goes in at offset 40: the declaration with its line break takes 39 characters, so it
    // lands right behind the "<" of ProfileContainer. It is built with std::string(1, '\0')
    // because a plain literal would end there.
    const SCase cases[] = {
        {"not XML", "this is no XML", 0, "Failed Parsing File", false, false},
        {"an empty file", "", 0, "Failed Parsing File", false, false},
        {"cut in the middle", whole.substr(0, whole.size() / 2), 0, "Failed Parsing File", false, false},
        {"a NUL byte inside", whole.substr(0, 40) + std::string(1, '\0') + whole.substr(40), 0, "Failed Parsing File",
         false, false},
        {"a parameter without subIndex is left out", Document({a, {"B", "0x2001", -1, "UINT", "Saved", "2", "<access>rw</access>"}, c}), 1,
         "", true, true},
        {"a type name out of range is left out", withB("<dataType><type>UINT99</type></dataType>"), 1, "", true,
         true},
        {"a size of 0 bits fails the read", withB("<dataType><type>BITSTRING</type><size unit=\"bit\">0</size></dataType>"),
         1, "", false, false},
        {"a dataTypeIDRef to no type fails the read", withB("<dataTypeIDRef uniqueIDRef=\"Nowhere\"/>"), 1, "", false,
         false},
        {"a label without lang is left out", withB("<dataType><type>UINT</type></dataType><label>x</label>"), 1, "",
         true, true},
        {"no ProfileBody", "<ProfileContainer><Profile/></ProfileContainer>", 1, "", false, false},
    };
    CTemporaryFolder folder;
    for (const char* extension : {".srcf", ".sraf", ".jdc", ".dictionary"})
    {
        for (const SCase& item : cases)
        {
            SCOPED_TRACE(std::string(extension) + ": " + item.name);
            SRead result;
            // The same file name serves all cases of an extension, each case writing its own text
            // before the load.
            LoadAndRead(folder.WriteFile(std::string("in") + extension, item.text), result);
            EXPECT_EQ(result.loaded, item.loaded);
            EXPECT_EQ(result.fileError, item.fileError);
            EXPECT_EQ(result.read, item.read);
            if (!result.read)
            {
                // The one entry is the empty one that LoadAndRead adds before loading; a read that
                // failed halfway and kept A would give 2.
                EXPECT_EQ(result.dictionary.GetEntries().size(), 1u) << "a failed read changes nothing";
                continue;
            }
            EXPECT_EQ(result.dictionary.FindEntryByIndex(0x2000, 0) != nullptr, item.keepsA);
            // In each case that reads, B is the damaged parameter, so it has to be missing while
            // its neighbours are judged separately.
            EXPECT_EQ(result.dictionary.FindEntryByIndex(0x2001, 0), nullptr);
            EXPECT_NE(result.dictionary.FindEntryByIndex(0x2002, 0), nullptr);
        }
    }
}

// Both stores aim at a file with known content, so an early truncation or a partial write would
// show in the text read back at the end.
TEST(ProfileInputs, AFailedStoreLeavesTheFileAsItWas)
{
    CTemporaryFolder folder;
    const std::string path = folder.WriteFile("kept.srcf", "old content");
    CParameterExportImportReportHandling report;
    // No Load comes before the store, so there is no document to write.
    CSrcfParameterFile neverLoaded;
    neverLoaded.SetReportHandling(&report);
    EXPECT_EQ(neverLoaded.StoreToPath(nullptr, path, nullptr), 0);
    EXPECT_EQ(report.GetFileError(), nullptr) << "nothing to store is no storing error";
    // A load that failed leaves an empty document, which is no file to write.
    CSrcfParameterFile failedLoad;
    // A report of its own, so the error of the failed load cannot mix with the check on the first
    // one.
    CParameterExportImportReportHandling failedReport;
    failedLoad.SetReportHandling(&failedReport);
    // The parser had read the complete first element before the error.
    EXPECT_EQ(failedLoad.LoadFromPath(nullptr, folder.WriteFile("bad.srcf", "<a/><cut"), nullptr), 0);
    // This store fails as well, but the report must still name the parsing error from the load.
    EXPECT_EQ(failedLoad.StoreToPath(nullptr, path, nullptr), 0);
    ASSERT_NE(failedReport.GetFileError(), nullptr);
    EXPECT_EQ(failedReport.GetFileError()->GetDescription(), "Failed Parsing File") << "the first error is kept";
    EXPECT_EQ(folder.ReadFile("kept.srcf"), "old content");
    EXPECT_EQ(std::vector<std::string>({"bad.srcf", "kept.srcf"}), folder.List()) << "no temporary file is left";
}

// The files that this version writes are kept under tests/data/compat/<version>/ and must read
// with every later version. TARVEX_WRITE_COMPAT=1 writes this version's files there.
TEST(ProfileInputs, CompatibilityFilesOfEveryVersionRead)
{
    // The presence of the variable decides, not its value.
    const bool write = std::getenv("TARVEX_WRITE_COMPAT") != nullptr;
    CParameterDictionary values;
    {
        // The values are given as document text and read once, so that all three files below are
        // written from the same dictionary. Only that dictionary outlives this block.
        std::vector<SParameter> given = CompatParameters();
        given[0].actual = "0x1234";
        given[1].actual = "-70000";
        given[2].actual = "Fast";
        CSrcfParameterFile source;
        CMemFile memory;
        Fill(memory, Document(given));
        ASSERT_EQ(source.Load(nullptr, memory, nullptr), 1);
        ASSERT_TRUE(source.ReadParameterValues(values));
    }
    // Write mode replaces the files in this folder, so a later version needs a folder name of its
    // own here to keep the older files as they are.
    const std::string current = CompatFolder() + "/1.0.0.0";
    for (const char* name : {"controller.srcf", "axis.sraf", "device.jdc"})
    {
        SCOPED_TRACE(name);
        std::unique_ptr<CProfileConfigurationFile> file;
        const std::string extension = std::filesystem::path(name).extension().string();
        if (extension == ".jdc")
        {
            file = std::make_unique<CJdcParameterFile>();
        }
        else if (extension == ".sraf")
        {
            file = std::make_unique<CSrafParameterFile>();
        }
        else
        {
            file = std::make_unique<CSrcfParameterFile>();
        }
        CMemFile memory;
        // The creator, name and date are fixed texts: the output is compared byte for byte, and a
        // current date would make it differ from one day to the next.
        Fill(memory, Document(CompatParameters(), " fileCreator=\"Tarvex\" fileName=\"" + std::string(name) +
                                                      "\" fileCreationDate=\"05.03.2024\""));
        ASSERT_EQ(file->Load(nullptr, memory, nullptr), 1);
        ASSERT_TRUE(file->WriteParameterValues(values, nullptr));
        const std::string text = Stored(*file);
        const std::string path = current + "/" + name;
        if (write)
        {
            std::filesystem::create_directories(current);
            // The temporary stream closes at the end of this statement, so the whole text is on
            // disk before the file is opened again for the comparison.
            std::ofstream(path, std::ios::binary) << text;
        }
        std::ifstream kept(path, std::ios::binary);
        ASSERT_TRUE(kept.is_open()) << path;
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), text)
            << "this version writes the file it keeps";
    }
    size_t files = 0;
    // Walks the folders of all versions, not just the current one, so files kept from older
    // versions are read with today's classes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CompatFolder()))
    {
        const std::string extension = entry.path().extension().string();
        if (extension != ".srcf" && extension != ".sraf" && extension != ".jdc")
        {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        ++files;
        SRead result;
        LoadAndRead(entry.path().string(), result);
        ASSERT_TRUE(result.read);
        for (const auto& [uniqueID, expected] : kCompatValues)
        {
            const CParameterEntry* parameter = result.dictionary.FindParameterEntry(uniqueID);
            ASSERT_NE(parameter, nullptr) << uniqueID;
            CStdStr text;
            parameter->GetValue().GetText(&text, ParameterFormat::kDecimal);
            EXPECT_EQ(text, expected) << uniqueID;
        }
    }
    // Without this lower bound an empty folder would pass, since the loop would check nothing.
    // Older versions can only add to the three files of the current one.
    EXPECT_GE(files, 3u);
}
