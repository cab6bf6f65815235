/*
 * The tests drive the folder picker against a recording dialog service, which keeps every folder
 * request and answers with its folderAnswer. DoBrowse is never handed the service, so the recorder
 * has to exist before the call. The tests then compare what was requested with the dialog's
 * fields, and the selected path with the answer.
 */
#include "core/platform/DirDialog.h"
#include "tests/core/platform/RecordingDialogService.h"

#include <gtest/gtest.h>

namespace
{
// A picker that lets only folders under /data be chosen and names the one selected.
class CDataFolderDialog : public CDirDialog
{
public:
    bool OnSelectionChanged(const CStdStr& path, CStdStr& statusText) override
    {
        statusText = "Selected: " + path;
        // Starting rfind at position 0 lets it match only at the front, so this is a prefix test:
        // "/data/2024" passes and "/etc" does not.
        return path.rfind("/data", 0) == 0;
    }
};
}

TEST(DirDialog, TheStartFolderLosesItsTrailingSeparatorAndTheTitleDefaultsToOpen)
{
    struct SCase
    {
        const char* start;
        const char* shown;
    };
    // The separator goes even when blanks follow it, but a lone "/" stays, since without it the
    // root would become an empty path.
    for (const SCase& test : {SCase{"/home/user/firmware/", "/home/user/firmware"},
                              SCase{"/home/user/firmware/ \t", "/home/user/firmware"},
                              SCase{"C:\\Firmware\\", "C:\\Firmware"}, SCase{"/home", "/home"}, SCase{"/", "/"},
                              SCase{"", ""}})
    {
        CRecordingDialogService service;
        CDirDialog dialog;
        dialog.m_strStartFolder = test.start;
        dialog.DoBrowse();
        ASSERT_EQ(service.folders.size(), 1u);
        EXPECT_EQ(service.folders[0].startFolder, test.shown) << test.start;
        EXPECT_EQ(service.folders[0].title, "Open");
        EXPECT_FALSE(service.folders[0].showStatusText);
    }
}

TEST(DirDialog, CancelKeepsTheSelectedPathAndAChoiceReplacesIt)
{
    CRecordingDialogService service;
    CDirDialog dialog;
    dialog.m_strSelectedPath = "/old/path";
    dialog.m_strTitle = "Choose the firmware folder";
    dialog.m_strWindowTitle = "Firmware";
    dialog.m_strRoot = "/srv";
    dialog.DoBrowse();
    // No folderAnswer is set yet, which counts as a cancel.
    EXPECT_EQ(dialog.m_strSelectedPath, "/old/path");
    ASSERT_EQ(service.folders.size(), 1u);
    EXPECT_EQ(service.folders[0].title, "Choose the firmware folder");
    EXPECT_EQ(service.folders[0].caption, "Firmware");
    EXPECT_EQ(service.folders[0].rootFolder, "/srv");

    service.folderAnswer = "/srv/new";
    dialog.DoBrowse();
    EXPECT_EQ(dialog.m_strSelectedPath, "/srv/new");
}

TEST(DirDialog, TheSelectionIsOfferedToOnSelectionChanged)
{
    CRecordingDialogService service;
    CDataFolderDialog dialog;
    // A nonzero status is what turns showStatusText on below; the first test leaves it at its
    // default and expects false.
    dialog.m_iStatus = 1;
    service.folderAnswer = "/etc";
    dialog.DoBrowse();
    // The service did answer "/etc", but OnSelectionChanged refuses it, so the path stays empty.
    EXPECT_EQ(dialog.m_strSelectedPath, "");
    service.folderAnswer = "/data/2024";
    dialog.DoBrowse();
    EXPECT_EQ(dialog.m_strSelectedPath, "/data/2024");
    ASSERT_EQ(service.folders.size(), 2u);
    EXPECT_TRUE(service.folders[0].showStatusText);
    std::string status;
    // The recorded callback is run after browsing has ended, so the dialog must still be alive
    // here.
    EXPECT_TRUE(service.folders[0].selectionChanged("/data", &status));
    EXPECT_EQ(status, "Selected: /data");

    CDirDialog plain;
    plain.DoBrowse();
    // The old text shows that the base class empties the status instead of leaving it alone.
    status = "stale";
    EXPECT_TRUE(service.folders.back().selectionChanged("/anything", &status));
    EXPECT_EQ(status, "");
}

TEST(DirDialog, WithoutAServiceNothingChanges)
{
    CDirDialog dialog;
    dialog.m_strSelectedPath = "/old";
    dialog.m_strStartFolder = "/start/";
    dialog.DoBrowse();
    EXPECT_EQ(dialog.m_strSelectedPath, "/old");
}
