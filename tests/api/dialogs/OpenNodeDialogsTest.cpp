// The view-models of the open-drive, open-PLC and open-sub-device dialogs: the names offered, the
// starting name, the node ids and the placeholders.
#include "api/OpenDriveDlg.h"
#include "api/OpenPlcDlg.h"
#include "api/OpenSubDeviceDlg.h"

#include "tests/api/dialogs/DialogTestHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Names = std::vector<CStdStr>;

// The input is the offered names and the starting name; the rest is expected. selected is the text
// shown and chosen the name returned, and they differ only where a placeholder is shown.
struct SNamedNodeCase
{
    bool plc;
    Names offered;
    const char* startName;
    Names listed;
    const char* selected;
    const char* chosen;
};

TEST(OpenNamedNodeDlgTest, NamesAreListedOnceAndTheStartingOrLastNameIsSelected)
{
    // In the first row the second "KORA2" is dropped and, without a starting name, the last item
    // "KORA4" is selected. In the third row the starting "KORA2" is not offered, so the last name
    // is taken again.
    const SNamedNodeCase cases[] = {
        {false, {"KORA2", "KORA4", "KORA2"}, "", {"KORA2", "KORA4"}, "KORA4", "KORA4"},
        // The dialog manager starts the drive dialog at "KORA2" and the PLC dialog at "KORA2 P".
        {false, {"KORA2", "KORA4"}, "KORA2", {"KORA2", "KORA4"}, "KORA2", "KORA2"},
        {false, {"KORA3", "KORA4"}, "KORA2", {"KORA3", "KORA4"}, "KORA4", "KORA4"},
        {false, {}, "KORA2", {"No Drive"}, "No Drive", ""},
        {true, {"KORA2 P", "KORA4 P"}, "KORA2 P", {"KORA2 P", "KORA4 P"}, "KORA2 P", "KORA2 P"},
        {true, {}, "", {"No Plc"}, "No Plc", ""},
    };
    for (const SNamedNodeCase& c : cases)
    {
        // Both kinds are driven through their common base, so one loop covers them. Only the list
        // id and the template id depend on the kind.
        std::unique_ptr<COpenNamedNodeDlg> dialog;
        if (c.plc)
        {
            dialog = std::make_unique<COpenPlcDlg>();
        }
        else
        {
            dialog = std::make_unique<COpenDriveDlg>();
        }
        const int nameList = c.plc ? COpenPlcDlg::kNameList : COpenDriveDlg::kNameList;
        dialog->SetNameSelection(c.offered);
        dialog->SetStartName(c.startName);
        dialog->OnInitDialog();
        SCOPED_TRACE(std::string(c.plc ? "PLC " : "drive ") + c.startName);
        EXPECT_EQ(dialog->GetTemplateId(), c.plc ? 7685 : 7684);
        EXPECT_EQ(ControlOf(*dialog, nameList).items, c.listed);
        EXPECT_EQ(SelectedTextOf(*dialog, nameList), c.selected);
        EXPECT_EQ(dialog->GetChosenName(), c.chosen);
        // The node id starts at 1 in every case, also when the name list shows just its
        // placeholder.
        EXPECT_EQ(dialog->GetNodeId(), 1);
    }
}

TEST(OpenNamedNodeDlgTest, NodeIdsOneTo127AndTheSelectedOneIsRead)
{
    COpenDriveDlg dialog;
    dialog.SetNameSelection({"KORA4"});
    dialog.OnInitDialog();
    const SUiControlState nodes = ControlOf(dialog, COpenNamedNodeDlg::kNodeIdList);
    ASSERT_EQ(nodes.items.size(), 127u);
    EXPECT_EQ(nodes.items.front(), "Node 1");
    EXPECT_EQ(nodes.items.back(), "Node 127");
    // Index 0 is "Node 1", so the id is the index plus one: "Node 42" is at index 41 and "Node
    // 127" at 126.
    EXPECT_EQ(nodes.selected, 0);
    SelectText(dialog, COpenNamedNodeDlg::kNodeIdList, "Node 42");
    EXPECT_EQ(dialog.GetNodeId(), 42);
    SelectText(dialog, COpenNamedNodeDlg::kNodeIdList, "Node 127");
    EXPECT_EQ(dialog.GetNodeId(), 127);
    SelectText(dialog, COpenDriveDlg::kNameList, "KORA4");
    EXPECT_EQ(dialog.GetChosenName(), "KORA4");
    // Selecting a name must leave the node id alone, so the 127 chosen before is still read.
    EXPECT_EQ(dialog.GetNodeId(), 127);
}

TEST(OpenSubDeviceDlgTest, EachListOffersItsTextsWithTheFirstSelectedOrItsPlaceholder)
{
    COpenSubDeviceDlg dialog;
    EXPECT_EQ(dialog.GetTemplateId(), 7695);
    // The empty device list leads to the placeholder. The empty bit rate is skipped, so "1000000"
    // becomes the first item and is selected.
    dialog.SetSelection({"CANopen"}, {}, {"", "1000000", "500000"});
    dialog.OnInitDialog();
    EXPECT_EQ(ControlOf(dialog, COpenSubDeviceDlg::kProtocolStackList).items, Names{"CANopen"});
    EXPECT_EQ(ControlOf(dialog, COpenSubDeviceDlg::kDeviceList).items, Names{"No Subdevice"});
    EXPECT_EQ(ControlOf(dialog, COpenSubDeviceDlg::kBitRateList).items, (Names{"1000000", "500000"}));
    EXPECT_EQ(dialog.GetChosenProtocolStack(), "CANopen");
    EXPECT_EQ(dialog.GetChosenDevice(), "");
    EXPECT_EQ(dialog.GetChosenBitRate(), "1000000");
    SelectText(dialog, COpenSubDeviceDlg::kBitRateList, "500000");
    EXPECT_EQ(dialog.GetChosenBitRate(), "500000");

    COpenSubDeviceDlg empty;
    // SetSelection is not called here, so the dialog must cope with lists that were never filled.
    empty.OnInitDialog();
    EXPECT_EQ(ControlOf(empty, COpenSubDeviceDlg::kProtocolStackList).items, Names{"No Protocol Stack"});
    EXPECT_EQ(ControlOf(empty, COpenSubDeviceDlg::kBitRateList).items, Names{"No Bit Rate"});
    EXPECT_EQ(empty.GetChosenProtocolStack(), "");
    EXPECT_EQ(empty.GetChosenBitRate(), "");
}
}
