// The sub-device search's view-model and worker on a fake KMX manager that plays a gateway: the
// bit rates tried and the node ids probed, the gateway's rate changed only when it differs (with
// the object's width, then stored and reset), the rate kept where a node answers and given back
// where none does, a gateway whose rate cannot be read left alone, and the report.
#include "api/MessageDialog.h"
#include "api/SearchSubCommunicationDlg.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/command/KmxCommandIds.h"
#include "tests/api/search/FakeSearchManager.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
const SFakeCombination kGateway{"DRIVE 3", "KORA4", "ZELTO SERIAL V2", "USB", "USB0", {1000000}};

// A gateway at its node id with a CAN bit-rate code, and nodes behind it that answer at one code.
struct SFakeGateway
{
    uint8_t nodeId = 3;
    uint32_t code = 2;
    bool codeReadable = true;
    std::map<int, uint32_t> nodes;
    // What changed the gateway: "write <code> (<bytes> bytes)", "store", "reset".
    std::vector<std::string> changes;

    bool Answer(CCommandRoot& command, int node)
    {
        using namespace KmxCommandId;
        const bool own = node == 0 || node == nodeId;
        if (command.GetCommandId() == CanOpen::kGetObject)
        {
            uint16_t index = 0;
            command.GetParameterData(0, &index, sizeof(index));
            uint32_t value = 0;
            if (own && index == 0x2001 && codeReadable)
            {
                value = code;
            }
            else if (own && index == 0x2000)
            {
                value = nodeId;
            }
            else if (own && index == 0x2006)
            {
                value = 250;
            }
            else if (!own && nodes.count(node) != 0 && nodes[node] == code && (index == 0x1000 || index == 0x2001))
            {
                value = index == 0x1000 ? 0x20192 : code;
            }
            else if (!own && nodes.count(node) != 0 && nodes[node] == code && index == 0x1008)
            {
                command.SetReturnParameterData(0, "KORA4\0junk", 10);
                const uint32_t count = 10;
                command.SetReturnParameterData(1, &count, sizeof(count));
                return true;
            }
            else
            {
                return false;
            }
            uint32_t size = 0;
            command.GetParameterData(2, &size, sizeof(size));
            command.SetReturnParameterData(0, &value, size);
            command.SetReturnParameterData(1, &size, sizeof(size));
            return true;
        }
        if (!own)
        {
            return false;
        }
        if (command.GetCommandId() == CanOpen::kSetObject)
        {
            const uint32_t size = command.GetParameterLength(2);
            uint32_t value = 0;
            command.GetParameterData(2, &value, size);
            changes.push_back("write " + std::to_string(value) + " (" + std::to_string(size) + " bytes)");
            code = value;
            return true;
        }
        changes.push_back(command.GetCommandId() == CanOpen::kStore ? "store" : "reset");
        return true;
    }
};

class SearchSubCommunicationDlgTest : public ::testing::Test
{
protected:
    SearchSubCommunicationDlgTest() : m_manager({kGateway})
    {
        m_previousService = SetMessageService(&m_messages);
        m_manager.SetAnswer([this](CCommandRoot& command, const SFakeHandle&, int node) {
            return m_gateway.Answer(command, node);
        });
        m_handle = m_manager.OpenStart(0, 1000000, 100);
    }
    ~SearchSubCommunicationDlgTest() override { SetMessageService(m_previousService); }

    // Runs the search in the mode; the messages shown.
    std::vector<SMessageBoxRequest> Search(int mode)
    {
        m_dialog.Setup(&m_manager, m_handle, "", mode);
        CScriptedUiHost host("dialog 7683\nwait\nmessage 1\n");
        GetUiHost().RunModal(m_dialog);
        return host.GetMessages();
    }

    // The bit-rate codes the probes of object 0x1000 ran at, in order, and the nodes probed at the
    // first of them.
    std::vector<int> ProbedNodes()
    {
        std::vector<int> nodes;
        for (const std::string& line : m_manager.GetTrace("run GetObject node"))
        {
            const int node = std::stoi(line.substr(line.rfind(' ') + 1));
            if (node != 0 && node != m_gateway.nodeId)
            {
                nodes.push_back(node);
            }
        }
        return nodes;
    }

    CManualClockScope m_clock;
    CMessageDialogService m_messages;
    CMessageService* m_previousService = nullptr;
    SFakeGateway m_gateway;
    CFakeSearchManager m_manager;
    uint32_t m_handle = 0;
    CSearchSubCommunicationDlg m_dialog;
};

TEST_F(SearchSubCommunicationDlgTest, TheGatewaysRateComesFirstAndItsOwnNodeIsNotProbed)
{
    m_dialog.Setup(&m_manager, m_handle, "", 0);
    m_dialog.OnInitDialog();
    EXPECT_EQ(m_dialog.GetBitRateList(), (std::vector<uint32_t>{2, 0, 1, 3, 4, 6, 7}));
    ASSERT_EQ(m_dialog.GetNodeIdList().size(), 126u);
    EXPECT_EQ(m_dialog.GetNodeIdList()[1], 2);
    EXPECT_EQ(m_dialog.GetNodeIdList()[2], 4);
    EXPECT_EQ(m_dialog.GetNodeIdList().back(), 127);
    EXPECT_EQ(m_dialog.GetControls()[2].rangeHigh, 882);
    EXPECT_EQ(m_dialog.GetHeightChangePixels(), -30);
    m_dialog.OnDestroy();
}

TEST_F(SearchSubCommunicationDlgTest, ANodeAtAnotherRateIsFoundAndTheGatewayStaysAtThatRate)
{
    m_gateway.nodes[10] = 3;
    const std::vector<SMessageBoxRequest> messages = Search(1);
    EXPECT_EQ(m_dialog.GetFound(), 1);
    EXPECT_EQ(m_dialog.GetNodeId(), 10);
    EXPECT_EQ(m_gateway.code, 3u);
    // Code 2 is the gateway's already; 0, 1 and 3 are each written (16 bits), stored and reset.
    EXPECT_EQ(m_gateway.changes,
              (std::vector<std::string>{"write 0 (2 bytes)", "store", "reset", "write 1 (2 bytes)", "store", "reset",
                                        "write 3 (2 bytes)", "store", "reset"}));
    const std::vector<int> probes = ProbedNodes();
    // 126 nodes at each of codes 2, 0 and 1, nodes 1, 2, 4 to 10 at code 3, then the report's
    // reads of the device name and the bit rate at node 10.
    EXPECT_EQ(probes.size(), 3 * 126u + 9u + 2u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Device Setting");
    EXPECT_EQ(messages[0].text, "Correct communication setting found.\n\n   Device\t\tKORA4\n   Protocol\tCANopen\n"
                                "   Baudrate\t250 kbit/s\n   Node-ID\t10\n");
    EXPECT_EQ(m_dialog.GetFoundDeviceName(), "KORA4");
}

TEST_F(SearchSubCommunicationDlgTest, WithoutAnswerTheGatewayGetsItsRateBack)
{
    m_gateway.code = 9;
    const std::vector<SMessageBoxRequest> messages = Search(2);
    EXPECT_EQ(m_dialog.GetFound(), 0);
    EXPECT_EQ(m_dialog.GetNodeId(), 127) << "the last node probed";
    EXPECT_EQ(m_gateway.code, 9u) << "automatic is written back";
    EXPECT_EQ(m_gateway.changes.size(), 7u * 3 + 3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "No communication setting found.");
}

TEST_F(SearchSubCommunicationDlgTest, AGatewayWhoseRateCannotBeReadIsLeftAlone)
{
    m_gateway.codeReadable = false;
    Search(3);
    EXPECT_EQ(m_dialog.GetFound(), 0);
    EXPECT_EQ(m_dialog.GetNodeId(), 0);
    EXPECT_TRUE(m_gateway.changes.empty());
    EXPECT_TRUE(ProbedNodes().empty());
}

TEST_F(SearchSubCommunicationDlgTest, TheRowsShowTheGatewayAndTheNodeTried)
{
    m_dialog.Setup(&m_manager, m_handle, "", 0);
    m_dialog.OnInitDialog();
    m_dialog.OnMessage({CSearchSubCommunicationDlg::kBitRateMessage, 0, 2});
    m_dialog.OnMessage({CSearchSubCommunicationDlg::kNodeProbeMessage, 4, 5});
    std::vector<std::string> rows;
    for (int row = 0; row < CSearchViewModel::kRowCount; ++row)
    {
        for (const SUiControlState& control : m_dialog.GetControls())
        {
            if (control.id == CSearchViewModel::ValueControlOfRow(row) && control.visible)
            {
                rows.push_back(control.text);
            }
        }
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"KORA4 (Node 3)", "CANopen-Gateway", "500 kbit/s", "250 ms", "5"}));
    EXPECT_EQ(m_dialog.GetControls()[2].position, 4);
    m_dialog.OnDestroy();
}

TEST(SearchSubCommunicationBitRateText, EveryCodeHasItsText)
{
    const char* texts[] = {"1000 kbit/s", "800 kbit/s", "500 kbit/s", "250 kbit/s", "125 kbit/s",
                           "",            "50 kbit/s",  "20 kbit/s",  "10 kbit/s",  "Automatic bit rate"};
    for (int code = 0; code < 10; ++code)
    {
        EXPECT_EQ(CSearchSubCommunicationDlg::BitRateText(code), texts[code]) << code;
    }
    EXPECT_EQ(CSearchSubCommunicationDlg::BitRateText(10), "");
    EXPECT_EQ(CSearchSubCommunicationDlg::BitRateText(-1), "");
}
}
