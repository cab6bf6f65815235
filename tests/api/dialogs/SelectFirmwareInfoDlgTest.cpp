// The firmware selection dialog: the folders of a package with the header of the chosen one, its
// read-me in the text viewer, and the choice a package reader asks for when a package holds several
// folders, answered by a script, by the headless host and from a worker thread.
#include "api/SelectFirmwareInfoDlg.h"

#include "api/FirmwareSelectionDialogService.h"
#include "api/ui/HeadlessUiHost.h"
#include "api/ui/ScriptedUiHost.h"
#include "firmware/package/FirmwareFile.h"
#include "tests/api/dialogs/DialogTestHost.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/WriterFileLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace
{
using PackageFixture::CPackageFolder;
using Names = std::vector<CStdStr>;

// A POSIX time zone rule: one hour ahead of UTC, with summer time from the last Sunday in March to
// the last Sunday in October. As the rule is spelled out, the expected dates don't depend on the
// machine's own zone.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The texts of the six header fields: software, hardware, application number, application
// version, meaning, date.
Names HeaderTexts(const CDialogViewModel& dialog)
{
    Names texts;
    // The order here fixes the order of the expected texts in the tests, so the two must change
    // together.
    for (const int id : {CSelectFirmwareInfoDlg::kSoftwareVersion, CSelectFirmwareInfoDlg::kHardwareVersion,
                         CSelectFirmwareInfoDlg::kApplicationNumber, CSelectFirmwareInfoDlg::kApplicationVersion,
                         CSelectFirmwareInfoDlg::kMeaning, CSelectFirmwareInfoDlg::kDate})
    {
        texts.push_back(ControlOf(dialog, id).text);
    }
    return texts;
}

// The selection service of the UI port in place, whatever the library's application object did.
class CSelectionInPlace
{
public:
    // m_service is declared before m_previous, so it is already built when its address is
    // installed. The destructor body runs before the members are destroyed, so the former service
    // is back before m_service goes.
    CSelectionInPlace() : m_previous(SetFirmwareSelectionService(&m_service)) {}
    ~CSelectionInPlace() { SetFirmwareSelectionService(m_previous); }

private:
    CFirmwareSelectionDialogService m_service;
    CFirmwareSelectionService* m_previous;
};
}

TEST(SelectFirmwareInfoDlgTest, ListsTheFoldersAndShowsTheChosensHeader)
{
    const CScopedTimeZone zone(kCentralEurope);
    CPackageFolder folder;
    CSelectFirmwareInfoDlg dialog;
    dialog.LoadPackage(folder.Build("two-folders"));
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetTemplateId(), 1047);
    EXPECT_STREQ(dialog.GetTemplate().caption, "Select Firmware ");
    EXPECT_EQ(ControlOf(dialog, CSelectFirmwareInfoDlg::kFirmwareList).items, (Names{"Prax2Firmware1", "Prax2Firmware2"}));
    EXPECT_EQ(SelectedTextOf(dialog, CSelectFirmwareInfoDlg::kFirmwareList), "Prax2Firmware1");
    // Versions show as four hexadecimal digits with leading zeros, so 0x0121 stands for 289.
    EXPECT_EQ(HeaderTexts(dialog), (Names{"0x0121", "0x6050", "0x0000", "0x0110", "Release 1", "24.12.2019 13:05"}));
    EXPECT_EQ(dialog.GetSelectedFolder(), "Prax2Firmware1");

    // A version of 288 shows as 0x0120.
    SelectText(dialog, CSelectFirmwareInfoDlg::kFirmwareList, "Prax2Firmware2");
    EXPECT_EQ(HeaderTexts(dialog), (Names{"0x0120", "0x6050", "0x0000", "0x0110", "Release 2", "24.12.2019 13:05"}));
    EXPECT_EQ(dialog.GetSelectedFolder(), "Prax2Firmware2");
    // The two folders have the indexes 0 and 1, so 2 and -1 are the nearest values outside the
    // range on either side.
    EXPECT_FALSE(dialog.ShowInfo(2));
    EXPECT_FALSE(dialog.ShowInfo(-1));
}

TEST(SelectFirmwareInfoDlgTest, FoldersWhoseHeaderDoesNotReadAreNotOffered)
{
    const CScopedTimeZone zone(kCentralEurope);
    CPackageFolder folder;
    const std::string tree = folder.CopyFixture("two-folders", "one-unreadable");
    // The file is removed from the copied tree before the package is built from it, so the package
    // itself lacks the header of the first folder.
    std::filesystem::remove(tree + "/Prax2Firmware1/Summary.txt");
    CSelectFirmwareInfoDlg dialog;
    dialog.LoadPackage(folder.BuildTree("one-unreadable"));
    dialog.OnInitDialog();
    EXPECT_EQ(ControlOf(dialog, CSelectFirmwareInfoDlg::kFirmwareList).items, (Names{"Prax2Firmware2"}));
    EXPECT_EQ(HeaderTexts(dialog)[0], "0x0120");

    // A package that does not open offers nothing, and OK then chooses nothing.
    CSelectFirmwareInfoDlg none;
    none.LoadPackage(folder.PathOf("missing.pkg"));
    none.OnInitDialog();
    EXPECT_TRUE(ControlOf(none, CSelectFirmwareInfoDlg::kFirmwareList).items.empty());
    none.OnButton(CDialogViewModel::kResultOk);
    // OK ends the dialog with its normal result even though nothing is selected, so a caller has
    // to check the folder name as well as the result.
    EXPECT_EQ(none.GetResult(), CDialogViewModel::kResultOk);
    EXPECT_EQ(none.GetSelectedFolder(), "");
}

TEST(SelectFirmwareInfoDlgTest, DateOfZeroShowsTheStartOf1970InLocalTime)
{
    const CScopedTimeZone zone(kCentralEurope);
    CPackageFolder folder;
    // 01:00 on 1 January 1970 in a zone one hour ahead of UTC is midnight UTC, a time value of
    // exactly 0. It must show as a real date and not be treated as a missing one.
    std::string header = "[Header]\r\nDate=01.01.1970 01:00\r\nVisum=V\r\nMeaning=M\r\n[Version]\r\nSoftwareVersion=1\r\n"
                         "HardwareVersion=2\r\nApplicationNumber=3\r\nApplicationVersion=4\r\nSampleNumber=S\r\n";
    CSelectFirmwareInfoDlg dialog;
    dialog.LoadPackage(folder.Write("epoch.pkg", {{{"F1", "Summary.txt"}, false, header}}));
    dialog.OnInitDialog();
    EXPECT_EQ(HeaderTexts(dialog), (Names{"0x0001", "0x0002", "0x0003", "0x0004", "M", "01.01.1970 01:00"}));
}

TEST(SelectFirmwareInfoDlgTest, ReadMeShowsInTheViewerOrTellsThatItCannotBeRead)
{
    CPackageFolder folder;
    const std::string tree = folder.CopyFixture("two-folders", "one-without-readme");
    std::filesystem::remove(tree + "/Prax2Firmware2/DocFiles/ReadMe.txt");
    const std::string path = folder.BuildTree("one-without-readme");
    // The script is empty because the dialog is not run modally: its buttons are pressed directly,
    // and the host only records the viewer and the message boxes.
    CScriptedUiHost host("");
    CSelectFirmwareInfoDlg dialog;
    dialog.LoadPackage(path);
    dialog.OnInitDialog();
    dialog.OnButton(CSelectFirmwareInfoDlg::kReadMe);
    SelectText(dialog, CSelectFirmwareInfoDlg::kFirmwareList, "Prax2Firmware2");
    dialog.OnButton(CSelectFirmwareInfoDlg::kReadMe);
    // The package held by a writer cannot be read either.
    SelectText(dialog, CSelectFirmwareInfoDlg::kFirmwareList, "Prax2Firmware1");
    // The lock is taken after the package was loaded and this folder's read-me was already shown
    // once. The error expected now means that each press reads the file again.
    const CWriterFileLock writer(path);
    ASSERT_TRUE(writer.IsHeld());
    dialog.OnButton(CSelectFirmwareInfoDlg::kReadMe);
    EXPECT_FALSE(dialog.HasEnded());
    const std::vector<std::string> record = host.GetRecord();
    // One viewer for the first press, then one message for the folder without a read-me and one
    // for the locked package.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0], "{\"text\":{\"template\":1048,\"caption\":\"Content of ReadMe.txt\",\"text\":\"Read me of "
                         "Prax2Firmware1\\r\\n\"}}");
    const std::vector<SMessageBoxRequest> messages = host.GetMessages();
    ASSERT_EQ(messages.size(), 2u);
    for (const SMessageBoxRequest& message : messages)
    {
        EXPECT_EQ(message.text, "Error opening ReadMe file.");
        EXPECT_EQ(message.icon, EMessageIcon::Error);
    }
}

TEST(SelectFirmwareInfoDlgTest, PackageReaderAsksTheUserWhenThereAreSeveralFolders)
{
    const CScopedTimeZone zone(kCentralEurope);
    const CSelectionInPlace selection;
    CPackageFolder folder;
    const std::string path = folder.Build("two-folders");
    {
        // The script chooses the second folder, whose versions the dialog shows.
        CScriptedUiHost host("dialog 1047\nselect 1079 #1\npress 1\n");
        CFirmwareFile package;
        ASSERT_TRUE(package.Open(path));
        CStdStr chosen;
        ASSERT_TRUE(package.SelectFirmware(&chosen, true));
        EXPECT_EQ(chosen, "Prax2Firmware2");
        EXPECT_TRUE(package.IsOpen());
        const std::vector<std::string> record = host.GetRecord();
        ASSERT_GE(record.size(), 4u);
        EXPECT_EQ(record[0], "{\"dialog\":1047,\"caption\":\"Select Firmware \",\"hidden\":false}");
        // 0x0120 is the software version of the second folder, so the header must have followed
        // the scripted selection.
        EXPECT_NE(record[2].find("{\"id\":1110,\"text\":\"0x0120\""), std::string::npos) << record[2];
        EXPECT_EQ(record.back(), "{\"end\":1047,\"result\":1}");
    }
    {
        // The headless host cancels: nothing is chosen, and the log says so.
        IUiHost* previous = SetUiHost(&GetHeadlessUiHost());
        CFirmwareFile package;
        ASSERT_TRUE(package.Open(path));
        CStdStr chosen;
        EXPECT_FALSE(package.SelectFirmware(&chosen, true));
        // A cancelled choice also closes the package that Open had opened, so it cannot be used
        // further without opening it again.
        EXPECT_FALSE(package.IsOpen());
        SetUiHost(previous);
    }
    {
        // A job's worker thread may ask as well.
        CScriptedUiHost host("dialog 1047\nselect 1079 \"Prax2Firmware1\"\npress 1\n");
        CStdStr chosen;
        bool selected = false;
        // The lambda writes to locals of this block by reference, so they must outlive the thread.
        // SelectFirmware is reached only if Open succeeded.
        std::thread worker([&] {
            CFirmwareFile package;
            selected = package.Open(path) && package.SelectFirmware(&chosen, false);
        });
        // Joining comes before the results are read. It orders the worker's writes before the
        // checks, so the plain variables need no lock.
        worker.join();
        EXPECT_TRUE(selected);
        EXPECT_EQ(chosen, "Prax2Firmware1");
    }
}
