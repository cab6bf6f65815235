// The device firmware file: the content check of a firmware folder, the header with the product
// name of the device description, and the exports of the EDS file and the code file.
#include "firmware/package/DeviceFirmwareFile.h"

#include "core/platform/DialogService.h"
#include "core/platform/MessageService.h"
#include "firmware/package/FirmwareInfo.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/WriterFileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{
using PackageFixture::CPackageFolder;

// The whole fixture lists only the enciphered name of these two and still passes, while the
// message for a missing code file names the plain one.
const CFirmwareDeviceDefinition kPrax2("Prax2Firmware1", "Prax2Code.vbn", "Prax2Code.vbnc");

// Messages as "kind text [caption]".
class CRecordingMessages : public CMessageService
{
public:
    // The vector is declared before m_previous, so it exists before this object is installed as
    // the service. Recorders must end in reverse order of their creation, as each destructor puts
    // back the service its constructor found.
    CRecordingMessages() : m_previous(SetMessageService(this)) {}
    ~CRecordingMessages() override { SetMessageService(m_previous); }
    int Show(const SMessage& message) override
    {
        // The caption is added only when there is one, so kind 3 with the text "EDS file
        // successfully exported." and no title becomes "3 EDS file successfully exported.".
        shown.push_back(std::to_string(message.kind) + " " + message.mainText +
                        (message.title.empty() ? "" : " [" + message.title + "]"));
        return 1;
    }
    std::vector<std::string> shown;

private:
    CMessageService* m_previous;
};

// A folder picker that chooses the folder it was given (none: cancels) and records its requests.
class CFolderPicker : public CDialogService
{
public:
    // Member order matters: m_folder takes its value before SetDialogService makes this picker
    // reachable.
    explicit CFolderPicker(std::string folder) : m_folder(std::move(folder)), m_previous(SetDialogService(this)) {}
    ~CFolderPicker() override { SetDialogService(m_previous); }
    int ShowText(const STextViewRequest&) override { return 0; }
    int ShowHtml(const SHtmlViewRequest&) override { return 0; }
    bool PickFolder(SFolderPickRequest& request) override
    {
        // Recorded before the answer is decided, so a cancelled request counts as well. An empty
        // list therefore proves that no folder was asked for.
        requests.push_back(request.title + " | " + request.caption + " | " + request.startFolder);
        if (m_folder.empty())
        {
            return false;
        }
        request.selectedPath = m_folder;
        return true;
    }
    bool StartDrag(const SDragRequest&) override { return true; }
    std::vector<std::string> requests;

private:
    std::string m_folder;
    CDialogService* m_previous;
};

// Replaces the first occurrence only. Both streams are binary, so a pattern may span a CR LF and
// the untouched lines keep their ends.
void Rewrite(const std::string& path, const std::string& from, const std::string& to)
{
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find(from);
    // A failed ASSERT leaves only this helper: the file stays as it was and the calling test runs
    // on with the unchanged tree.
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    text.replace(at, from.size(), to);
    // The temporary stream is closed at the end of the statement, so the new text is on disk
    // before a package is built from the tree.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}

TEST(DeviceFirmwareFileTest, CheckFormatWantsTheFolderNameCodeFileDescriptionAndReadMe)
{
    CPackageFolder folder;
    const struct
    {
        const char* name;
        // Changes the copy of the prax2 fixture.
        std::function<void(const std::string& tree)> change;
        // Holds for both calls of CheckFormat; the messages below are expected from the first one
        // alone.
        bool passes;
        std::vector<std::string> messages;
    } cases[] = {
        {"whole", [](const std::string&) {}, true, {}},
        {"nested below another storage",
         [](const std::string& tree) {
             // After the move the folder's path has two parts, so CheckFormat gets the path that
             // FindStoragePath returned and not the bare folder name.
             std::filesystem::create_directory(tree + "/Sub");
             std::filesystem::rename(tree + "/Prax2Firmware1", tree + "/Sub/Prax2Firmware1");
         },
         true, {}},
        {"only the enciphered name, in other letter case",
         [](const std::string& tree) {
             // One replacement covers both entries, which leaves the enciphered name as the only
             // code file listed. Passing then shows that the comparison ignores letter case.
             Rewrite(tree + "/Prax2Firmware1/Summary.txt", "BinaryFile0=Prax2Code.vbnc\r\nBinaryFile1=DeviceCode.vbn",
                     "BinaryFile0=prax2code.VBNC");
         },
         true, {}},
        {"no code file",
         [](const std::string& tree) {
             // DeviceCode.vbn stays in the list as BinaryFile1, so some other code file does not
             // stand in for the family's own.
             Rewrite(tree + "/Prax2Firmware1/Summary.txt", "BinaryFile0=Prax2Code.vbnc", "BinaryFile0=Other.vbnc");
         },
         false, {"3 File 'Prax2Code.vbn' is missing."}},
        {"no device description in the list",
         [](const std::string& tree) {
             // Only the list entry changes and the stream keeps its name. The header still reads,
             // so the answer is a missing file and not a read error as in the cases where the
             // description itself is gone or incomplete.
             Rewrite(tree + "/Prax2Firmware1/Summary.txt", "ParameterFile0=DeviceDescription.xdd",
                     "ParameterFile0=Description.xdd");
         },
         false, {"3 File 'DeviceDescription.xdd' is missing."}},
        {"a read-me named otherwise",
         [](const std::string& tree) {
             // The fixture's "ReadMe.txt" satisfies the search for "README", so letter case and
             // extension do not count; the underscore breaks the name itself.
             Rewrite(tree + "/Prax2Firmware1/Summary.txt", "DocFile0=ReadMe.txt", "DocFile0=Read_Me.txt");
         },
         false, {"3 File 'README' is missing."}},
        {"no device description stream",
         [](const std::string& tree) { std::filesystem::remove(tree + "/Prax2Firmware1/Parameter/DeviceDescription.xdd"); },
         false, {"0 Error reading firmware info!"}},
        {"no product name",
         [](const std::string& tree) {
             // The description is present but yields no product name, which gives the same message
             // as a description that is not there at all.
             Rewrite(tree + "/Prax2Firmware1/Parameter/DeviceDescription.xdd", "productName", "productLabel");
         },
         false, {"0 Error reading firmware info!"}},
    };
    int number = 0;
    for (const auto& test : cases)
    {
        // Names the case in failures raised inside Rewrite too, where the line number alone would
        // not tell which case ran.
        SCOPED_TRACE(test.name);
        const std::string name = "case" + std::to_string(number++);
        // Each case changes a copy of its own ("case0", "case1" and so on), so no change reaches
        // the next case. The change has to come before BuildTree, which packs the tree as it then
        // stands.
        test.change(folder.CopyFixture("prax2", name));
        const std::string path = folder.BuildTree(name);
        CDeviceFirmwareFile package;
        package.SetDefinition(kPrax2);
        ASSERT_TRUE(package.Open(path));
        const CStdStr folderPath = package.FindStoragePath("Prax2Firmware1");
        ASSERT_FALSE(folderPath.empty());
        // A new recorder for each case, so the expected list needs to hold only that case's
        // messages.
        CRecordingMessages messages;
        EXPECT_EQ(package.CheckFormat(folderPath, true), test.passes);
        EXPECT_EQ(messages.shown, test.messages);
        // The recorder is not emptied in between: the list must still equal what the first call
        // left, so one more message would show.
        EXPECT_EQ(package.CheckFormat(folderPath, false), test.passes);
        EXPECT_EQ(messages.shown, test.messages) << "messages only when asked for";
    }
}

TEST(DeviceFirmwareFileTest, TheFolderPathMustEndWithTheFamilysFolderName)
{
    CPackageFolder folder;
    const std::string tree = folder.CopyFixture("prax2", "renamed");
    // The new name begins with the family's name but ends in an extra "0", so it no longer ends
    // with "Prax2Firmware1".
    std::filesystem::rename(tree + "/Prax2Firmware1", tree + "/Prax2Firmware10");
    const std::string path = folder.BuildTree("renamed");
    CDeviceFirmwareFile package;
    package.SetDefinition(kPrax2);
    ASSERT_TRUE(package.Open(path));
    CRecordingMessages messages;
    // The folder reads, but is not the family's: no message either.
    EXPECT_FALSE(package.CheckFormat("Prax2Firmware10", true));
    EXPECT_TRUE(messages.shown.empty());
    package.SetDefinition(CFirmwareDeviceDefinition("Prax2Firmware10", "Prax2Code.vbn", "Prax2Code.vbnc"));
    // Same open package and same path, with only the definition changed. That it passes now shows
    // the content was in order and the folder name alone caused the refusal.
    EXPECT_TRUE(package.CheckFormat("Prax2Firmware10", true));
}

TEST(DeviceFirmwareFileTest, AnEmptyCodeFileNameMatchesNoEmptyListEntry)
{
    CPackageFolder folder;
    const std::string tree = folder.CopyFixture("prax2", "empty-entry");
    // Leaves one entry with an empty value. Compared plainly, it would equal the empty enciphered
    // name of the definition below and pass as the code file.
    Rewrite(tree + "/Prax2Firmware1/Summary.txt", "BinaryFile0=Prax2Code.vbnc\r\nBinaryFile1=DeviceCode.vbn",
            "BinaryFile0=");
    CDeviceFirmwareFile package;
    package.SetDefinition(CFirmwareDeviceDefinition("Prax2Firmware1", "Prax2Code.vbn", ""));
    ASSERT_TRUE(package.Open(folder.BuildTree("empty-entry")));
    EXPECT_FALSE(package.CheckFormat("Prax2Firmware1", false));
}

TEST(DeviceFirmwareFileTest, ProductNameIsTheSameWithAndWithoutByteOrderMark)
{
    CPackageFolder folder;
    CDeviceFirmwareFile package;
    ASSERT_TRUE(package.Open(folder.Build("two-folders")));
    // Folder 1 holds its description with a byte-order mark, folder 2 without.
    for (const char* firmwareFolder : {"Prax2Firmware1", "Prax2Firmware2"})
    {
        CFirmwareInfo info;
        // No definition has been set on this package: reading the header and the product name does
        // not need one, unlike the content check.
        ASSERT_TRUE(package.ReadHeader(firmwareFolder, &info)) << firmwareFolder;
        EXPECT_EQ(info.m_productName, "PRAX2 Drive") << firmwareFolder;
    }
}

TEST(DeviceFirmwareFileTest, ExportNamesComeFromVersionsAndThePackageName)
{
    CFirmwareInfo info;
    info.m_version.m_softwareVersion = 0x0121;
    info.m_version.m_hardwareVersion = 0x6050;
    info.m_version.m_applicationNumber = 0;
    info.m_version.m_applicationVersion = 0x0110;
    // Each version becomes four hexadecimal digits and an "h", with leading zeros kept: 0x0121
    // gives 0121h and 0 gives 0000h. The order is software version, hardware version, application
    // number, application version.
    EXPECT_EQ(CDeviceFirmwareFile::MakeEdsFileName(info), "Zelto_motor_Device_0121h_6050h_0000h_0110h.eds");
    EXPECT_EQ(CDeviceFirmwareFile::MakeCodeFileExportName("/packages/Firmware.bin"), "Firmware.vbnc");
    // Only the part after the last dot is exchanged, so ".v2" stays in the name.
    EXPECT_EQ(CDeviceFirmwareFile::MakeCodeFileExportName("/packages/Firmware.v2.pkg"), "Firmware.v2.vbnc");
    // The only dot belongs to the folder, not to the file name, so there is no extension to
    // exchange and the result is empty.
    EXPECT_EQ(CDeviceFirmwareFile::MakeCodeFileExportName("/packages.d/Firmware"), "");
}

TEST(DeviceFirmwareFileTest, ObjectDictionaryExportsIntoThePickedFolder)
{
    CPackageFolder folder;
    const std::string path = folder.Build("prax2");
    const std::string target = folder.PathOf("target");
    std::filesystem::create_directory(target);
    CDeviceFirmwareFile package;
    CFirmwareInfo info;
    ASSERT_TRUE(package.Open(path));
    // The record has to be filled while the package is open; the exports below run after Close and
    // have only this record to go by.
    ASSERT_TRUE(package.ReadHeader("Prax2Firmware1", &info));
    package.Close();
    CRecordingMessages messages;
    {
        // A trailing separator of the chosen folder does not matter; the picker starts in the
        // package's folder.
        CFolderPicker picker(target + "/");
        // "unused" names nothing in the package and the export still succeeds, so what is exported
        // follows from the record.
        ASSERT_TRUE(package.ExportObjectDictionary("unused", &info, true));
        EXPECT_EQ(picker.requests, (std::vector<std::string>{"Select directory for EDS file export. | Select Directory | " +
                                                             folder.GetFolder()}));
    }
    EXPECT_EQ(ReadAll(target + "/Zelto_motor_Device_0121h_6050h_0000h_0110h.eds"),
              "[FileInfo]\r\nFileName=Prax2Firmware1.eds\r\n");
    // The export had to open the package for itself and must leave it closed, as it found it.
    EXPECT_FALSE(package.IsOpen());
    {
        const CFolderPicker cancelled("");
        EXPECT_FALSE(package.ExportObjectDictionary("unused", &info, true));
    }
    {
        // The folder cannot be written to.
        const CFolderPicker missing(folder.PathOf("missing"));
        EXPECT_FALSE(package.ExportObjectDictionary("unused", &info, true));
    }
    EXPECT_FALSE(package.ExportObjectDictionary("unused", nullptr, true));
    // Four calls leave two messages, the success and one failure, so two of the three refusals are
    // silent although messages were asked for.
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"3 EDS file successfully exported.", "0 Failed exporting EDS file."}));
}

TEST(DeviceFirmwareFileTest, CodeFileExportsThroughThePickerAndIntoAGivenFolder)
{
    CPackageFolder folder;
    const std::string path = folder.Build("prax2");
    const std::string target = folder.PathOf("target");
    std::filesystem::create_directory(target);
    CRecordingMessages messages;
    {
        // The block ends the picker and the open package before the second export opens the same
        // path through another object.
        CFolderPicker picker(target);
        CDeviceFirmwareFile package;
        ASSERT_TRUE(package.Open(path));
        ASSERT_TRUE(package.ExportFirmware(true));
        EXPECT_EQ(picker.requests, (std::vector<std::string>{"Select directory for firmware file export. | Select "
                                                             "Directory | " +
                                                             folder.GetFolder()}));
    }
    // Without a definition the export takes DeviceCode.vbn; the file name still comes from the
    // package, prax2 with the extension vbnc.
    EXPECT_EQ(ReadAll(target + "/prax2.vbnc"), "code of Prax2Firmware1 DeviceCode.vbn\n");

    // Both exports write to the same name. Without the removal, the file of the first could be
    // mistaken for a result of the second.
    std::filesystem::remove(target + "/prax2.vbnc");
    CDeviceFirmwareFile exporter;
    exporter.SetDefinition(kPrax2);
    ASSERT_TRUE(exporter.ExportFirmwareTo(path, target, true));
    // With the definition set, the family's enciphered file is exported in place of
    // DeviceCode.vbn.
    EXPECT_EQ(ReadAll(target + "/prax2.vbnc"), "code of Prax2Firmware1 Prax2Code.vbnc\n");
    // The package was closed again: a writer can take it.
    EXPECT_TRUE(CWriterFileLock(path).IsHeld());

    // A package name without an extension gives no export and asks for no folder.
    const std::string bare = folder.PathOf("bare");
    // The copy has the same content, so only the name without an extension can make the export
    // fail.
    std::filesystem::copy_file(path, bare);
    {
        CFolderPicker picker(target);
        CDeviceFirmwareFile package;
        ASSERT_TRUE(package.Open(bare));
        EXPECT_FALSE(package.ExportFirmware(true));
        EXPECT_TRUE(picker.requests.empty());
    }
    EXPECT_FALSE(exporter.ExportFirmwareTo(bare, target, true));
    // A code file the folder does not hold.
    CDeviceFirmwareFile other;
    other.SetDefinition(CFirmwareDeviceDefinition("BrelFirmware1", "BrelCode.vbn", "BrelCode.vbnc"));
    EXPECT_FALSE(other.ExportFirmwareTo(path, target, true));
    // Five exports leave three messages, so two of the three refusals are silent. ExportFirmwareTo
    // reports success with a caption and the canonical target path, which can differ from the
    // given one where the temporary folder lies behind a symbolic link.
    EXPECT_EQ(messages.shown,
              (std::vector<std::string>{"3 Firmware successfully exported.\n\n" + target + "/prax2.vbnc",
                                        "3 Firmware successfully exported.\n\n" +
                                            std::filesystem::canonical(target).string() +
                                            "/prax2.vbnc [Export Program Data File]",
                                        "0 Firmware Export failed. [Export Program Data File]"}));
}
