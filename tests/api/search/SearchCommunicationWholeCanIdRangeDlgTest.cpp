// The node-id search's view-model and worker on a fake KMX manager: the candidates that match the
// search setting, the node ids tried and the messages, the node id handed back, the found flag of
// a node on the last candidate, and the test command's own layer settings on a try without a
// node id.
#include "api/SearchCommunicationWholeCanIdRangeDlg.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/KmxCommandIds.h"
#include "tests/api/search/FakeSearchManager.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const SFakeCombination kCan{"DRIVE 3", "KORA4", "CANopen", "IXXAT", "USB-to-CAN 0", {1000000, 500000}};
const SFakeCombination kCanOtherCase{"DRIVE 3", "KORA4", "canopen", "IXXAT", "USB-to-CAN 0", {1000000}};
const SFakeCombination kSerial{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", "/dev/ttyA", {115200}};
const SFakeCombination kOtherDevice{"DRIVE 3", "KORA2", "CANopen", "IXXAT", "USB-to-CAN 0", {1000000}};

// The dialog, with every message it handles kept.
class CRecordingDlg : public CSearchCommunicationWholeCanIdRangeDlg
{
public:
    void OnMessage(const SDvxMessage& message) override
    {
        m_messages.push_back(message);
        CSearchCommunicationWholeCanIdRangeDlg::OnMessage(message);
    }
    // The parameters of the messages of that number.
    std::vector<std::pair<uint64_t, int64_t>> Messages(uint32_t number) const
    {
        std::vector<std::pair<uint64_t, int64_t>> found;
        for (const SDvxMessage& message : m_messages)
        {
            if (message.message == number)
            {
                found.emplace_back(message.wParam, message.lParam);
            }
        }
        return found;
    }

    std::vector<SDvxMessage> m_messages;
};

// The device answers the test command at the node, and names itself as the handle's device there.
CFakeSearchManager::FAnswer DeviceAt(const std::string& port, int nodeId, const char* name = "KORA4")
{
    return [port, nodeId, name](CCommandRoot& command, const SFakeHandle& handle, int commandNodeId) {
        if (handle.names.portName != port || commandNodeId != nodeId)
        {
            return false;
        }
        if (command.GetCommandId() == KmxCommandId::Scanning::kReadDeviceName)
        {
            command.SetReturnParameterData(0, name, static_cast<uint32_t>(std::strlen(name)));
        }
        return true;
    };
}

std::vector<int> TriedNodeIds(CFakeSearchManager& manager)
{
    std::vector<int> nodes;
    for (const std::string& line : manager.GetTrace("run GetDeviceType"))
    {
        nodes.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
    }
    return nodes;
}

class SearchCommunicationWholeCanIdRangeDlgTest : public ::testing::Test
{
protected:
    // Runs the search from the start handle over the names given.
    void Search(CFakeSearchManager& manager, uint32_t start, const char* device, const char* port, int mode = 3)
    {
        m_dialog.Setup(&manager, start, m_testCommand, "", mode);
        m_dialog.SetSearchSetting("DRIVE 3", device, "", "", port);
        CScriptedUiHost host("dialog 7683\nwait\n");
        GetUiHost().RunModal(m_dialog);
    }

    CManualClockScope m_clock;
    CCommand_KMX_Device m_testCommand{KmxCommandId::Device::kGetDeviceType};
    CRecordingDlg m_dialog;
};

TEST_F(SearchCommunicationWholeCanIdRangeDlgTest, ADeviceAtNodeFiveIsFoundAfterTheNodesBelow)
{
    CFakeSearchManager manager({kCan});
    manager.SetAnswer(DeviceAt("USB-to-CAN 0", 5));
    const uint32_t start = manager.OpenStart(0, 1000000, 200);
    Search(manager, start, "KORA4", "", 1);

    EXPECT_EQ(TriedNodeIds(manager), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_dialog.Messages(CSearchCommunicationWholeCanIdRangeDlg::kProgressMessage),
              (std::vector<std::pair<uint64_t, int64_t>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    EXPECT_EQ(m_dialog.Messages(CSearchCommunicationDlg::kFinishedMessage),
              (std::vector<std::pair<uint64_t, int64_t>>{{1, 5}}));
    // Found on the last (the only) candidate.
    EXPECT_EQ(m_dialog.GetFound(), 1);
    EXPECT_EQ(m_dialog.GetNodeId(), 5);
    const SFakeHandle* found = manager.FindHandle(m_dialog.GetResultHandle());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->baudrate, 1000000u);
    EXPECT_EQ(found->nodeId, 5) << "the handle addresses the node found";
    EXPECT_EQ(manager.CountOpenHandles(), 1u);
    // Two candidates of 127 each.
    EXPECT_EQ(m_dialog.GetControls()[2].rangeHigh, 254);
}

TEST_F(SearchCommunicationWholeCanIdRangeDlgTest, WithoutADeviceEveryNodeIdIsTriedOnceAndTheStartReopened)
{
    CFakeSearchManager manager({kCan});
    const uint32_t start = manager.OpenStart(0, 500000, 200);
    Search(manager, start, "KORA4", "");
    std::vector<int> expected;
    for (int node = 1; node <= 127; ++node)
    {
        expected.push_back(node);
    }
    expected.insert(expected.end(), expected.begin(), expected.end());
    EXPECT_EQ(TriedNodeIds(manager), expected);
    // The start's rate first, then the manager's order.
    EXPECT_EQ(manager.GetTrace("settings"),
              (std::vector<std::string>{"settings 500000 200", "settings 1000000 200", "settings 500000 200"}));
    EXPECT_EQ(m_dialog.GetFound(), 0);
    EXPECT_EQ(m_dialog.Messages(CSearchCommunicationDlg::kFinishedMessage),
              (std::vector<std::pair<uint64_t, int64_t>>{{0, 127}}));
    const SFakeHandle* reopened = manager.FindHandle(m_dialog.GetResultHandle());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->baudrate, 500000u);
}

// The search setting's names exclude every candidate that differs (letter case counts); a stack
// that is "CANopen" in another case is tried once without node ids and weighs 1.
TEST_F(SearchCommunicationWholeCanIdRangeDlgTest, OnlyExactlyMatchingCandidatesAreBuilt)
{
    CFakeSearchManager manager({kCan, kOtherDevice, kCanOtherCase, kSerial});
    const uint32_t start = manager.OpenStart(3, 115200, 200);
    m_dialog.Setup(&manager, start, m_testCommand, "", 0);
    m_dialog.SetSearchSetting("DRIVE 3", "KORA4", "", "", "");
    m_dialog.OnInitDialog();
    std::vector<std::string> candidates;
    for (const CCommunicationSetting& candidate : m_dialog.GetCandidates())
    {
        candidates.push_back(candidate.deviceName + " " + candidate.stackName + " " +
                             std::to_string(candidate.baudrate));
    }
    m_dialog.OnDestroy();
    EXPECT_EQ(candidates, (std::vector<std::string>{"KORA4 ZELTO SERIAL V2 115200", "KORA4 CANopen 1000000",
                                                    "KORA4 CANopen 500000", "KORA4 canopen 1000000"}));
}

TEST_F(SearchCommunicationWholeCanIdRangeDlgTest, TheProgressRangeWeighsCanOpenCandidatesByTheirNodeIds)
{
    CFakeSearchManager manager({kCan, kCanOtherCase, kSerial});
    m_dialog.Setup(&manager, 0, m_testCommand, "", 0);
    m_dialog.SetSearchSetting("DRIVE 3", "", "", "", "");
    m_dialog.OnInitDialog();
    m_dialog.OnDestroy();
    // Two "CANopen" candidates (1000000 and 500000), one "canopen" and one serial.
    EXPECT_EQ(m_dialog.GetControls()[2].rangeHigh, 127 + 127 + 1 + 1);
}

// A device on a serial candidate after a "CANopen" one: the test command runs there with its own
// layer settings, not with the node id of the last try before.
TEST_F(SearchCommunicationWholeCanIdRangeDlgTest, ATryWithoutNodeIdRunsTheCommandWithItsOwnLayerSettings)
{
    CFakeSearchManager manager({kCan, kSerial});
    manager.SetAnswer(DeviceAt("/dev/ttyA", 0));
    const uint32_t start = manager.OpenStart(0, 1000000, 200);
    Search(manager, start, "KORA4", "", 3);
    EXPECT_EQ(m_dialog.GetFound(), 1);
    EXPECT_EQ(m_dialog.GetNodeId(), 0);
    const SFakeHandle* found = manager.FindHandle(m_dialog.GetResultHandle());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->names.portName, "/dev/ttyA");
    EXPECT_EQ(found->nodeId, 0) << "no node id is put on a handle found without one";
    EXPECT_EQ(CommandNodeId(m_testCommand), 0) << "the caller's command is not changed";
}

TEST_F(SearchCommunicationWholeCanIdRangeDlgTest, ADeviceThatNamesAnotherDeviceIsNotTaken)
{
    CFakeSearchManager manager({kCan});
    manager.SetAnswer(DeviceAt("USB-to-CAN 0", 9, "KORA4 "));
    const uint32_t start = manager.OpenStart(0, 1000000, 200);
    Search(manager, start, "KORA4", "");
    EXPECT_EQ(m_dialog.GetFound(), 0);
    EXPECT_EQ(manager.GetTrace("run ReadDeviceName").size(), 2u) << "node 9 at each of the two rates";
}
}
