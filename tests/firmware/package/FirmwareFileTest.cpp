// The firmware package: the "Summary.txt" header and its value rules, the firmware folders and the
// choice among them, the search of a family's folder and the path helpers.
#include "firmware/package/FirmwareFile.h"

#include "core/ini/IniStream.h"
#include "core/platform/MemFile.h"
#include "core/platform/MessageService.h"
#include "firmware/package/FirmwareInfo.h"
#include "firmware/package/FirmwareSelectionService.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/WriterFileLock.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using PackageFixture::CPackageFolder;
using PackageFixture::SElement;
using Names = std::vector<CStdStr>;

// A POSIX time zone rule, in which the sign is reversed: CET-1 is one hour ahead of UTC. Summer
// time runs from the last Sunday of March to the last Sunday of October. A fixed rule keeps the
// expected times independent of the machine's own zone.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The header of the fixtures, with entries replaced ("Section/Key" -> value) or removed (value
// null), in CR LF lines unless told otherwise.
std::string Header(const std::map<std::string, const char*>& changes = {}, const char* lineEnd = "\r\n")
{
    // Vectors of pairs and not maps, so that sections and keys are written in this order. The
    // tests rely on it: reading stops at the first bad entry, and a record then holds just what
    // came before.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections = {
        {"Header", {{"Date", "24.12.2019 13:05"}, {"Visum", "JK"}, {"Meaning", "Release 1"}}},
        {"Version",
         {{"SoftwareVersion", "0x0121"},
          {"HardwareVersion", "0x6050"},
          {"ApplicationNumber", "0x0000"},
          {"ApplicationVersion", "0x0110"},
          {"BaseVersion", "0x0100"},
          {"SampleNumber", "S1"},
          {"MinGuiCompatibilityVersion", "0x0200"}}},
        {"BinaryFiles", {{"BinaryFile0", "Prax2Code.vbnc"}, {"BinaryFile1", "DeviceCode.vbn"}}},
        {"ParameterFiles", {{"ParameterFile0", "DeviceDescription.xdd"}}},
        {"DocFiles", {{"DocFile0", "ReadMe.txt"}}},
    };
    std::string text;
    for (const auto& [section, entries] : sections)
    {
        text += "[" + section + "]" + lineEnd;
        for (const auto& [key, value] : entries)
        {
            // The lookup key joins both names, as in "Version/SoftwareVersion", so equal keys in
            // different sections stay apart.
            const auto change = changes.find(section + "/" + key);
            if (change == changes.end())
            {
                text += key + "=" + value + lineEnd;
            }
            else if (change->second != nullptr)
            {
                // An empty replacement still writes "Key=", an entry without a value, which the
                // reader can treat differently from a removed one: an empty software version reads
                // as 0, a removed sample number fails.
                text += key + "=" + change->second + lineEnd;
            }
        }
    }
    return text;
}

// The text is parsed from memory by the static reader, so the header rules are tested without
// building a package.
bool ReadHeaderText(const std::string& text, CFirmwareInfo* info, CStdStr* reason = nullptr)
{
    CIniMemoryStream stream(text);
    return CFirmwareFile::ReadHeaderText(stream, *info, reason);
}

// A selection dialog that answers as told and records the packages it was shown.
class CFakeSelection : public CFirmwareSelectionService
{
public:
    CFakeSelection(int result, CStdStr folder) : m_result(result), m_folder(std::move(folder))
    {
        // Installed in the body, when the result and the folder are already set; the destructor
        // puts the earlier service back.
        m_previous = SetFirmwareSelectionService(this);
    }
    ~CFakeSelection() override { SetFirmwareSelectionService(m_previous); }

    int SelectFirmwareFolder(const CStdStr& packagePath, CStdStr& folderName) override
    {
        // The package is not held while the dialog runs: a writer could take it.
        const CWriterFileLock probe(packagePath);
        // True when the probe got the file, which needs the package to be closed. The probe lets
        // go on return, before SelectFirmware opens the package again.
        shownWhileClosed.push_back(probe.IsHeld());
        // The folder name is written for result 1 alone; with any other result the caller's string
        // stays untouched.
        if (m_result == 1)
        {
            folderName = m_folder;
        }
        return m_result;
    }

    std::vector<bool> shownWhileClosed;

private:
    int m_result;
    CStdStr m_folder;
    CFirmwareSelectionService* m_previous;
};

class CRecordingMessages : public CMessageService
{
public:
    CRecordingMessages() : m_previous(SetMessageService(this)) {}
    ~CRecordingMessages() override { SetMessageService(m_previous); }
    int Show(const SMessage& message) override
    {
        // The title is left out here, so the expected texts consist of kind and main text only.
        shown.push_back(std::to_string(message.kind) + " " + message.mainText);
        return 1;
    }
    std::vector<std::string> shown;

private:
    CMessageService* m_previous;
};
}

TEST(FirmwareHeaderTest, VersionsDatesAndListsFollowTheHeaderRules)
{
    // Must live for the whole test: the header holds local time, and the zone decides which UTC
    // time comes out of it.
    const CScopedTimeZone zone(kCentralEurope);
    const struct
    {
        const char* name;
        std::map<std::string, const char*> changes;
        bool read;
        // Checked after failed reads as well. Without a sample number the version read before it
        // remains (0x0121), while without a meaning the reader never reaches the versions and this
        // stays 0.
        uint16_t softwareVersion;
        // Seconds since 1970 in UTC. 24.12.2019 13:05 is 12:05 UTC in winter, 1577189100;
        // 24.07.2019 13:05 is 11:05 UTC in summer, 1563966300. A day past the month's end runs on:
        // 31.02.2019 becomes 3 March, 1551614700. An invalid date leaves 0.
        int64_t date;
    } cases[] = {
        {"hexadecimal with 0x", {{"Version/SoftwareVersion", "0x2130"}}, true, 0x2130, 1577189100},
        {"hexadecimal without 0x", {{"Version/SoftwareVersion", "2130"}}, true, 0x2130, 1577189100},
        {"leading zeros", {{"Version/SoftwareVersion", "002130"}}, true, 0x2130, 1577189100},
        {"all zeros", {{"Version/SoftwareVersion", "0000000"}}, true, 0, 1577189100},
        {"empty", {{"Version/SoftwareVersion", ""}}, true, 0, 1577189100},
        {"upper-case X", {{"Version/SoftwareVersion", "0X2130"}}, false, 0, 1577189100},
        {"five digits", {{"Version/SoftwareVersion", "12130"}}, false, 0, 1577189100},
        {"a sign", {{"Version/SoftwareVersion", "-1"}}, false, 0, 1577189100},
        {"other separators", {{"Header/Date", "24-12-2019T13h05"}}, true, 0x0121, 1577189100},
        {"summer time", {{"Header/Date", "24.07.2019 13:05"}}, true, 0x0121, 1563966300},
        {"a day past the month", {{"Header/Date", "31.02.2019 13:05"}}, true, 0x0121, 1551614700},
        {"15 characters", {{"Header/Date", "24.12.2019 13:0"}}, false, 0, 0},
        {"month 13", {{"Header/Date", "24.13.2019 13:05"}}, false, 0, 0},
        {"year 1969", {{"Header/Date", "24.12.1969 13:05"}}, false, 0, 0},
        {"hour 24", {{"Header/Date", "24.12.2019 24:05"}}, false, 0, 0},
        {"no sample number", {{"Version/SampleNumber", nullptr}}, false, 0x0121, 1577189100},
        {"no meaning", {{"Header/Meaning", nullptr}}, false, 0, 1577189100},
    };
    for (const auto& test : cases)
    {
        // A new record for each case, so a 0 below means that the entry was not read and is not
        // left over from the case before.
        CFirmwareInfo info;
        EXPECT_EQ(ReadHeaderText(Header(test.changes), &info), test.read) << test.name;
        EXPECT_EQ(info.GetSoftwareVersion(), test.softwareVersion) << test.name;
        EXPECT_EQ(info.m_date, test.date) << test.name;
    }
}

TEST(FirmwareHeaderTest, RecordHoldsEveryEntryOfAWholeHeader)
{
    const CScopedTimeZone zone(kCentralEurope);
    CFirmwareInfo info;
    ASSERT_TRUE(ReadHeaderText(Header(), &info));
    EXPECT_EQ(info.m_visum, "JK");
    EXPECT_EQ(info.m_meaning, "Release 1");
    EXPECT_EQ(info.m_sampleNumber, "S1");
    EXPECT_EQ(info.GetSoftwareVersion(), 0x0121);
    EXPECT_EQ(info.GetHardwareVersion(), 0x6050);
    EXPECT_EQ(info.GetApplicationNumber(), 0);
    EXPECT_EQ(info.GetApplicationVersion(), 0x0110);
    EXPECT_EQ(info.m_version.m_baseVersion, 0x0100);
    EXPECT_EQ(info.m_version.m_minGuiCompatibilityVersion, 0x0200);
    EXPECT_EQ(info.m_binaryFiles, (Names{"Prax2Code.vbnc", "DeviceCode.vbn"}));
    EXPECT_EQ(info.m_parameterFiles, (Names{"DeviceDescription.xdd"}));
    EXPECT_EQ(info.m_docFiles, (Names{"ReadMe.txt"}));
    // The header has no section for these files, which gives an empty list and not a failure.
    EXPECT_TRUE(info.m_variousFiles.empty());
    Names list = {"old"};
    // The list starts with "old" to show that the call replaces the content and does not append to
    // it.
    info.GetBinaryFiles(&list);
    EXPECT_EQ(list, info.m_binaryFiles);
    // A null target is accepted and ignored.
    info.GetDocFiles(nullptr);

    // The optional versions may be missing (or invalid): 0.
    CFirmwareInfo optional;
    // One optional version is missing and the other is not hexadecimal. Both become 0 and the
    // header still reads, whereas the same kind of error in the software version makes it fail.
    ASSERT_TRUE(ReadHeaderText(
        Header({{"Version/BaseVersion", nullptr}, {"Version/MinGuiCompatibilityVersion", "0xG"}}), &optional));
    EXPECT_EQ(optional.m_version.m_baseVersion, 0);
    EXPECT_EQ(optional.m_version.m_minGuiCompatibilityVersion, 0);

    // A list ends at the first number without an entry.
    CFirmwareInfo gap;
    std::string withGap = Header();
    // Inserting before the next section's heading puts the entry at the end of the binary files.
    // Numbers 0 and 1 exist and 2 does not, so number 3 is never reached.
    withGap.insert(withGap.find("[ParameterFiles]"), "BinaryFile3=Third.vbn\r\n");
    ASSERT_TRUE(ReadHeaderText(withGap, &gap));
    EXPECT_EQ(gap.m_binaryFiles, (Names{"Prax2Code.vbnc", "DeviceCode.vbn"}));
}

TEST(FirmwareHeaderTest, LineFeedsWithoutCarriageReturnsFailAndTheReasonSaysSo)
{
    CFirmwareInfo info;
    CStdStr reason;
    // The whole header is otherwise valid, so the line ends alone make it fail, and at the first
    // entry, the date.
    EXPECT_FALSE(ReadHeaderText(Header({}, "\n"), &info, &reason));
    EXPECT_EQ(reason, "\"Date\" of [Header] is missing or invalid (its lines end in a line feed without a carriage "
                      "return)");
    // With proper line ends the reason names the entry without the remark on line feeds. The same
    // string is used again, so the old reason must be replaced.
    EXPECT_FALSE(ReadHeaderText(Header({{"Header/Visum", nullptr}}), &info, &reason));
    EXPECT_EQ(reason, "\"Visum\" of [Header] is missing or invalid");

    // The log of a package's header says the same.
    CPackageFolder folder;
    const std::string path =
        folder.Write("lf.pkg", {{{"Prax2Firmware1", "Summary.txt"}, false, Header({}, "\n")}});
    CFirmwareFile package;
    ASSERT_TRUE(package.Open(path));
    // The log goes to standard output. The capture encloses only the ReadHeader call, so no other
    // output can satisfy the checks below.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(package.ReadHeader("Prax2Firmware1", &info));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Firmware header of \"Prax2Firmware1\""), std::string::npos) << log;
    EXPECT_NE(log.find("without a carriage return"), std::string::npos) << log;
}

TEST(FirmwareFileTest, ReadHeaderNeedsExactlyOneSummaryInTheFolder)
{
    const CScopedTimeZone zone(kCentralEurope);
    CPackageFolder folder;
    const std::string path = folder.Build("prax2");
    CFirmwareFile package;
    CFirmwareInfo info;
    // Called before Open: a closed package gives false.
    EXPECT_FALSE(package.ReadHeader("Prax2Firmware1", &info));
    ASSERT_TRUE(package.Open(path));
    ASSERT_TRUE(package.ReadHeader("Prax2Firmware1", &info));
    EXPECT_EQ(info.GetFilePath(), path);
    EXPECT_EQ(info.m_folderPath, "Prax2Firmware1");
    // The record takes the size of the whole package file, not that of the summary or the folder.
    EXPECT_EQ(info.m_fileStatus.m_size, folder.ReadFile("prax2.pkg").size());
    EXPECT_EQ(info.m_date, 1577189100);
    // Device type 4 with variant 4 has no subfolder, so the folder path comes back unchanged.
    EXPECT_EQ(info.GetFirmwareFolder(4, 4), "Prax2Firmware1");
    EXPECT_FALSE(package.ReadHeader("Prax2Firmware1", nullptr));
    // This subfolder has no summary of its own, and the one in the folder above it does not count.
    EXPECT_FALSE(package.ReadHeader("Prax2Firmware1\\DocFiles", &info));
    EXPECT_FALSE(package.ReadHeader("Missing", &info));
    package.Close();

    // Two headers whose names differ in letter case only.
    const std::string twice = folder.Write("twice.pkg", {{{"F", "Summary.txt"}, false, Header()},
                                                         {{"F", "SUMMARY.TXT"}, false, Header()}});
    // The summary's name is matched without regard to letter case, so both streams qualify. Two
    // candidates are refused; neither is preferred.
    ASSERT_TRUE(package.Open(twice));
    EXPECT_FALSE(package.ReadHeader("F", &info));
}

TEST(FirmwareFileTest, OneFolderIsSelectedWithoutAskingAndSeveralAskTheDialog)
{
    CPackageFolder folder;
    const std::string one = folder.Build("prax2");
    const std::string two = folder.Build("two-folders");
    CFirmwareFile package;
    CStdStr chosen;
    ASSERT_TRUE(package.Open(one));
    {
        // The fake would answer "Unused", so getting the real folder and an empty record shows
        // that the dialog was not asked.
        const CFakeSelection selection(1, "Unused");
        ASSERT_TRUE(package.SelectFirmware(&chosen, false));
        EXPECT_EQ(chosen, "Prax2Firmware1");
        EXPECT_TRUE(selection.shownWhileClosed.empty());
    }
    // Without a place for the answer the call fails, even though the package has a folder to
    // select.
    EXPECT_FALSE(package.SelectFirmware(nullptr, false));
    package.Close();

    // Two folders: the dialog decides, on the package closed for it.
    CFirmwareFile both;
    ASSERT_TRUE(both.Open(two));
    Names folders;
    ASSERT_TRUE(both.ListFirmwareFolders(&folders));
    // Listed before a choice is made: both folders appear. The same call after the choice gives
    // only the chosen one.
    EXPECT_EQ(folders, (Names{"Prax2Firmware1", "Prax2Firmware2"}));
    {
        CFakeSelection selection(1, "Prax2Firmware2");
        ASSERT_TRUE(both.SelectFirmware(&chosen, false));
        EXPECT_EQ(chosen, "Prax2Firmware2");
        // The one entry shows that the dialog ran once, and its value that a writer could take the
        // package meanwhile.
        EXPECT_EQ(selection.shownWhileClosed, (std::vector<bool>{true}));
        // After a successful choice the package is open again, so the caller can go on reading
        // from it.
        EXPECT_TRUE(both.IsOpen());
    }
    // The chosen folder is the prefix of the next listing, so the next choice asks no one.
    folders.clear();
    ASSERT_TRUE(both.ListFirmwareFolders(&folders));
    EXPECT_EQ(folders, (Names{"Prax2Firmware2"}));
    // Emptied so that the name checked below must come from this second call. The fake dialog is
    // already gone here, so the answer cannot be its.
    chosen.clear();
    ASSERT_TRUE(both.SelectFirmware(&chosen, false));
    EXPECT_EQ(chosen, "Prax2Firmware2");
    both.Close();

    // Cancel, an OK without a folder and no dialog at all choose nothing, and leave the package closed.
    for (const auto& [result, answer] : {std::pair<int, const char*>{2, ""}, {1, ""}, {0, ""}})
    {
        // A new object each time, since an earlier choice would narrow the listing to one folder
        // and the dialog would not be asked.
        CFirmwareFile other;
        ASSERT_TRUE(other.Open(two));
        const CFakeSelection selection(result, answer);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(other.SelectFirmware(&chosen, true));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(other.IsOpen());
        // The line gives the number of folders, the package path and the dialog's result, which
        // tells a cancel (2) from an OK without a folder (1) and from no dialog (0).
        EXPECT_NE(log.find("No firmware folder of the 2 in \"" + two + "\" was chosen (selection dialog result " +
                           std::to_string(result) + ")"),
                  std::string::npos)
            << log;
    }
}

TEST(FirmwareFileTest, SelectFirmwareTellsWhyNothingCanBeChosen)
{
    CPackageFolder folder;
    // A single stream at the top level: the package opens, but there is no folder to choose.
    const std::string streamsOnly = folder.Write("streams-only.pkg", {{{"ReadMe.txt"}, false, "no folder"}});
    CRecordingMessages messages;
    CFirmwareFile package;
    CStdStr chosen;
    EXPECT_FALSE(package.SelectFirmware(&chosen, true));
    ASSERT_TRUE(package.Open(streamsOnly));
    EXPECT_FALSE(package.SelectFirmware(&chosen, true));
    EXPECT_FALSE(package.SelectFirmware(&chosen, false));
    // Three refusals and two messages: the closed package and the package without folders have a
    // text each, and the last call, with messages off, adds none.
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"0 Error opening firmware file.",
                                                         "0 No firmware for this controller in tis firmware file."}));
}

TEST(FirmwareFileTest, FindStoragePathMatchesTheEndOfThePathIgnoringCase)
{
    CPackageFolder folder;
    // The flag after the path tells a storage (true) from a stream (false). The first element
    // begins with the searched name but has a suffix, so it must be passed over for the deeper
    // one.
    const std::string path = folder.Write("names.pkg", {{{"Prax2Firmware1X"}, true, ""},
                                                        {{"Sub", "OldPrax2Firmware1", "Inner"}, true, ""},
                                                        {{"Prax2Firmware10"}, true, ""},
                                                        {{"Prax2Firmware1.txt"}, false, "a stream"}});
    CFirmwareFile package;
    // Searching before Open gives an empty path, the same answer as for a name that is not found.
    EXPECT_EQ(package.FindStoragePath("Prax2Firmware1"), "");
    ASSERT_TRUE(package.Open(path));
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {
        // A name with a suffix does not match, one with a prefix does, in the case it is stored in.
        {"Prax2Firmware1", "Sub\\OldPrax2Firmware1"},
        {"prax2firmware1", "Sub\\OldPrax2Firmware1"},
        {"PRAX2FIRMWARE10", "Prax2Firmware10"},
        {"sub\\oldprax2firmware1\\inner", "Sub\\OldPrax2Firmware1\\Inner"},
        {"Firmware1.txt", ""},
        {"Kora4Firmware1", ""},
    };
    for (const auto& test : cases)
    {
        // The name may span several levels, as "sub\oldprax2firmware1\inner" does. "Firmware1.txt"
        // finds nothing because only a stream ends that way, and streams are not searched.
        EXPECT_EQ(package.FindStoragePath(test.name), test.path) << test.name;
    }
    CMemFile text;
    // The empty path means the top level of the package. The extension is given without its dot
    // and matches ".txt" in either letter case.
    EXPECT_TRUE(package.FindStreamByExtension("", "TXT", &text));
    // The eight characters of "a stream" show that the content was copied into the memory file.
    EXPECT_EQ(text.GetLength(), 8u);
    // The search stays with the given folder: the stream at the top level is not found from "Sub".
    EXPECT_FALSE(package.FindStreamByExtension("Sub", "txt", &text));
}

TEST(FirmwareFileTest, PathHelpersSplitAtTheLastSeparator)
{
    const struct
    {
        const char* path;
        const char* fileName;
        const char* folder;
    } cases[] = {
        {"Firmware.bin", "Firmware.bin", ""},
        {"C:\\Packages\\Firmware.bin", "Firmware.bin", "C:\\Packages"},
        {"/tmp/packages/Firmware.bin", "Firmware.bin", "/tmp/packages"},
        {"/Firmware.bin", "Firmware.bin", ""},
        {"folder/", "", "folder"},
    };
    for (const auto& test : cases)
    {
        // Both kinds of separator count on any platform. A path that ends in one, such as
        // "folder/", has an empty file name.
        EXPECT_EQ(CFirmwareFile::FileNameOfPath(test.path), test.fileName) << test.path;
        // The separator itself is dropped, so "/Firmware.bin" gives an empty folder, just like a
        // name without any path.
        EXPECT_EQ(CFirmwareFile::FolderOfPath(test.path), test.folder) << test.path;
    }
}

TEST(FirmwareInfoTest, FirmwareFolderAddsTheSubfolderOfFourDeviceKinds)
{
    CFirmwareInfo info;
    info.m_folderPath = "Prax2Firmware1";
    const struct
    {
        int deviceType;
        int variant;
        const char* folder;
    } cases[] = {
        {2, 7, "Prax2Firmware1\\LumoFirmware1"},  {3, 0, "Prax2Firmware1\\Lumo2Firmware1"},
        {4, 2, "Prax2Firmware1\\KoraFirmware1"},  {5, 3, "Prax2Firmware1\\Kora2Firmware1"},
        {4, 4, "Prax2Firmware1"},                 {5, 2, "Prax2Firmware1"},
        {1, 2, "Prax2Firmware1"},
    };
    for (const auto& test : cases)
    {
        // For types 4 and 5 the variant decides: 4 with 2 and 5 with 3 add a subfolder, 4 with 4
        // and 5 with 2 do not. A type without a subfolder, such as 1, returns the folder path as
        // it is.
        EXPECT_EQ(info.GetFirmwareFolder(test.deviceType, test.variant), test.folder)
            << test.deviceType << " " << test.variant;
    }
}
