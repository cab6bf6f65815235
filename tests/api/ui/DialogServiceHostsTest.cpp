// The viewers, the folder picker and drags on the headless and the scripted host, reached as the
// library's layers reach them: through the dialog service that the application object put in place.
#include "api/ui/HeadlessUiHost.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/log/Log.h"
#include "core/platform/DirDialog.h"
#include "core/platform/DvxDragDrop.h"
#include "core/platform/MemFile.h"
#include "core/platform/ShowFileContentDlg.h"
#include "core/platform/ShowHtmlFileContentDlg.h"
#include "core/settings/DvxUserSettings.h"
#include "tests/core/settings/TemporarySettingsRoot.h"

#include <gtest/gtest.h>

namespace
{
// The process log is set up once per process, so what the headless host logs is looked at in a
// fresh process (the test run again up to the statement, with a store of its own) that logs the
// level "Dialog" to the standard error.
bool LogDialogLines()
{
    // Must run before the first line is logged in the process, as the filter is read when the log
    // is set up. The tests put the return value into their exit code, so a failed write shows up
    // there.
    CDvxUserSettings filter(GetApplicationKeyText() + "\\Log\\Filter", true);
    return filter.WriteString("Level", "Dialog") && filter.WriteString("Type", "*");
}

// A regular expression for the fields in front of the logged text. The bars are escaped because a
// bare one would mean "or"; the numbers differ from run to run and are matched by their characters
// alone.
constexpr const char* kLinePrefix = "Dvx\\|[0-9:,]+\\|[0-9.]+\\|Info\\|P:[0-9]+\\|T:[0-9]+\\|Dialog\\|";

// Fills the caller's file and returns that same object, so that its address can be passed on in
// one expression. The file stays the caller's, and no terminating zero is written.
CMemFile& FileOf(CMemFile& file, const std::string& bytes)
{
    file.Write(bytes.data(), bytes.size());
    return file;
}

// A picker that refuses folders below /proc.
class CNoProcDialog : public CDirDialog
{
public:
    bool OnSelectionChanged(const CStdStr& path, CStdStr& statusText) override
    {
        // rfind with position 0 matches at the start alone: "/proc/1" gets the status "not here",
        // "/srv/firmware" an empty one.
        statusText = path.rfind("/proc", 0) == 0 ? "not here" : "";
        // The result says whether the folder may be chosen, so status text and refusal go
        // together.
        return statusText.empty();
    }
};
}

TEST(DialogServiceHosts, TheLibraryPutsTheUiHostsServiceInPlace)
{
    // Nothing is set up here first: the service must already be there when a test body runs.
    EXPECT_NE(GetDialogService(), nullptr);
}

TEST(DialogServiceHosts, HeadlessTheViewersWriteTheirTextToTheLogLineByLine)
{
    // The expected lines are those of the headless host, so the test stops if another one is in
    // place.
    ASSERT_EQ(&GetUiHost(), &GetHeadlessUiHost());
    const CTemporarySettingsRoot root;
    // Has to be set before EXPECT_EXIT, which reads the style when it creates the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string prefix = kLinePrefix;
    // The child must exit with 0 and its standard error must match the lines in this order. The
    // text is split at "\r\n" into one log line each, while the HTML is logged as it stands, with
    // its tags and entities.
    EXPECT_EXIT(
        {
            const bool configured = LogDialogLines();
            CMemFile text;
            CShowFileContentDlg textViewer;
            textViewer.SetContent("", &FileOf(text, "Index\tName\r\n0x1000\tDevice type"), "Report");
            CMemFile html;
            CShowHtmlFileContentDlg htmlViewer;
            htmlViewer.SetContent("", &FileOf(html, "<p>&lt;script&gt;</p>"), "");
            const bool closed = textViewer.DoModal() == 1 && htmlViewer.DoModal() == 1;
            std::exit(configured && closed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        prefix + "Text viewer \"Report\":\n" + prefix + "Index\tName\n" + prefix + "0x1000\tDevice type\n" + prefix +
            "HTML viewer \"Content of Unknown File\":\n" + prefix + "<p>&lt;script&gt;</p>\n");
}

TEST(DialogServiceHosts, HeadlessThePickerIsCancelledAndADragEndsAtOnce)
{
    const CTemporarySettingsRoot root;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string prefix = kLinePrefix;
    // A cancelled picker leaves the old path "/old" alone, and the start folder "/tmp/" is logged
    // without its last slash. StartDrag returns true although nothing takes the drop.
    EXPECT_EXIT(
        {
            const bool configured = LogDialogLines();
            CDirDialog picker;
            picker.m_strSelectedPath = "/old";
            picker.m_strStartFolder = "/tmp/";
            picker.DoBrowse();
            CDvxDragDrop entry;
            const bool dragged = entry.StartDrag();
            std::exit(configured && dragged && picker.m_strSelectedPath == "/old" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        prefix + "Folder picker \"Open\" at \"/tmp\" cancelled\n" + prefix +
            "Drag of \"ObjectEntry\" ended: nothing takes a drop\n");
}

TEST(DialogServiceHosts, TheScriptedHostRecordsTheViewersAndTheDrag)
{
    // Constructing the host is enough to make it the current one: the viewers below reach it
    // through DoModal without being told of it.
    CScriptedUiHost host("");
    CMemFile text;
    CShowFileContentDlg textViewer;
    textViewer.SetContent("", &FileOf(text, "a\tb\r\n\"c\""), "Report");
    EXPECT_EQ(textViewer.DoModal(), 1);
    CMemFile html;
    CShowHtmlFileContentDlg htmlViewer;
    htmlViewer.SetContent("report.html", &FileOf(html, "<b>x</b>"), "");
    EXPECT_EQ(htmlViewer.DoModal(), 1);
    CDvxDragDrop entry;
    EXPECT_TRUE(entry.StartDrag());
    // Raw strings: \t, \r\n and \" stand here as the JSON escapes of the record. The line break
    // stays inside one entry, where the headless log starts a new line.
    EXPECT_EQ(host.GetRecord(),
              (std::vector<std::string>{
                  R"({"text":{"template":1048,"caption":"Report","text":"a\tb\r\n\"c\""}})",
                  R"({"html":{"template":1063,"caption":"Content of report.html","html":"<b>x</b>"}})",
                  R"({"drag":{"format":"ObjectEntry","data":"01"}})"}));
}

TEST(DialogServiceHosts, TheScriptChoosesTheFolderThePickerAllows)
{
    // Each DoBrowse takes one folder line: the first is allowed, the second is refused by
    // CNoProcDialog, and the third call finds none left.
    CScriptedUiHost host("folder \"/srv/firmware\"\nfolder \"/proc/1\"");
    ASSERT_TRUE(host.IsScriptValid()) << host.GetScriptError();
    CNoProcDialog picker;
    picker.m_iStatus = 1;
    picker.m_strStartFolder = "/srv/";
    picker.DoBrowse();
    EXPECT_EQ(picker.m_strSelectedPath, "/srv/firmware");
    // The refused folder counts as no answer: the path from the first call stays, and the record
    // gets a null answer marked as unscripted.
    picker.DoBrowse();
    EXPECT_EQ(picker.m_strSelectedPath, "/srv/firmware");
    // No line left: cancelled.
    picker.m_strTitle = "Firmware";
    picker.DoBrowse();
    EXPECT_EQ(picker.m_strSelectedPath, "/srv/firmware");
    // The status is recorded where a folder was put to OnSelectionChanged, empty when allowed and
    // "not here" when refused. The third entry has none, as no folder was offered.
    EXPECT_EQ(host.GetRecord(),
              (std::vector<std::string>{
                  R"({"folder":{"title":"Open","caption":"","start":"/srv","status":"","answer":"/srv/firmware"}})",
                  R"({"folder":{"title":"Open","caption":"","start":"/srv","status":"not here","answer":null},"unscripted":true})",
                  R"({"folder":{"title":"Firmware","caption":"","start":"/srv","answer":null},"unscripted":true})"}));
}
