// The three searches end to end on the device simulator: a Kora4 on one of two registered
// pseudo-terminals, where the search finds it and leaves the handle (and nothing found reopens the
// start setting); a Kora4 at node 5 of the simulated CAN bus, found by the node-id search; and a
// node behind a simulated Kora4 gateway whose CAN bit rate decides which nodes answer. Sleeps take
// no real time; the answers of the simulator are waited for in real time.
#include "api/CommunicationModel.h"
#include "api/MessageDialog.h"
#include "api/SearchCommunicationWholeCanIdRangeDlg.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_Device.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/KmxCommandIds.h"
#include "core/settings/SettingsKey.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/CanGatewayProcesses.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/api/search/FakeSearchManager.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/SimulatedCanBus.h"
#include "tests/support/SimulatorModels.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr uint32_t kTimeout = 150;

// The model on a KMX manager of the test's own, which holds only what the test registers.
class CTestModel : public CCommunicationModel
{
public:
    explicit CTestModel(std::unique_ptr<CVirtualCommandSet_Manager> manager) { m_manager = std::move(manager); }
};

// The KMX manager, with the commands run on a gateway's own node (or node 0) written down.
class CGatewayWatchingManager : public CVirtualCommandSet_Manager
{
public:
    explicit CGatewayWatchingManager(uint8_t gatewayNodeId) : m_gatewayNodeId(gatewayNodeId) {}

    bool ExecuteCommand(CCommandRoot* command, uint32_t handle, uintptr_t transactionHandle) override
    {
        const int nodeId = CommandNodeId(*command);
        if (nodeId == m_gatewayNodeId)
        {
            std::string line = command->GetName();
            if (command->GetCommandId() == KmxCommandId::CanOpen::kSetObject)
            {
                uint16_t index = 0;
                uint32_t value = 0;
                command->GetParameterData(0, &index, sizeof(index));
                command->GetParameterData(2, &value, command->GetParameterLength(2));
                line += " " + std::to_string(index) + "=" + std::to_string(value);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_changes.push_back(line);
        }
        return CVirtualCommandSet_Manager::ExecuteCommand(command, handle, transactionHandle);
    }

    // The commands that change the gateway, in order.
    std::vector<std::string> GetChanges()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> changes;
        for (const std::string& line : m_changes)
        {
            if (line.rfind("GetObject", 0) != 0)
            {
                changes.push_back(line);
            }
        }
        return changes;
    }

private:
    const int m_gatewayNodeId;
    std::mutex m_mutex;
    std::vector<std::string> m_changes;
};

void StopSimulator(CSimulatorProcess& simulator)
{
    int exitCode = 0;
    simulator.Stop(SIGTERM, 5000, exitCode);
}

// The device name of the handle's device, read from it.
std::string ReadDeviceName(CVirtualCommandSet_Manager& manager, uint32_t handle)
{
    CCommand_KMX_Scanning command(KmxCommandId::Scanning::kReadDeviceName);
    if (!manager.ExecuteCommand(&command, handle, 0))
    {
        return "(no answer)";
    }
    std::string name(command.GetReturnParameterLength(0), '\0');
    command.GetReturnParameterData(0, name.data(), static_cast<uint32_t>(name.size()));
    return name.c_str();
}

class SearchOnSimulatorTest : public ::testing::Test
{
protected:
    SearchOnSimulatorTest() { m_previousService = SetMessageService(&m_messages); }
    ~SearchOnSimulatorTest() override { SetMessageService(m_previousService); }

    // A simulator with the model on a pseudo-terminal that it registers as a serial port.
    void StartOnRegisteredPort(CSimulatorProcess& simulator, const std::string& modelFile, std::string& port)
    {
        const std::string file = simulator.WriteFile(modelFile, SimulatorModelText(modelFile));
        ASSERT_TRUE(simulator.Start({"--pty", "--register-port", "-cf:" + file}));
        ASSERT_TRUE(simulator.ReadLine(port, 5000)) << simulator.GetErrorOutput();
    }

    CTemporarySettingsRoot m_root;
    CMessageDialogService m_messages;
    CMessageService* m_previousService = nullptr;
    CSleepSkippingClock m_clock;
};

// A Kora4 on one port, a device of another line on the other: the handle started on the other
// port ends on the Kora4's; with no Kora4 at all the start setting is open again.
TEST_F(SearchOnSimulatorTest, SearchCommunicationFindsTheOnePortWithAKora4)
{
    CSimulatorProcess kora4;
    CSimulatorProcess lumo;
    std::string kora4Port;
    std::string lumoPort;
    StartOnRegisteredPort(kora4, "kora4.sim", kora4Port);
    StartOnRegisteredPort(lumo, "lumo.sim", lumoPort);

    auto owned = std::make_unique<CVirtualCommandSet_Manager>(0x5EA1);
    CVirtualCommandSet_Manager& manager = *owned;
    CTestModel model(std::move(owned));
    CErrorInfo errorInfo;
    ASSERT_TRUE(manager.AddDeviceInterface("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    std::vector<CStdStr> ports;
    ASSERT_TRUE(manager.GetPortNameSelection("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", &ports, nullptr));
    // Beside the two, the machine's own serial port.
    ASSERT_GE(ports.size(), 2u);

    const auto openStart = [&] {
        uint32_t handle = manager.OpenDevice("DRIVE 3", "KORA4", "ZELTO SERIAL V2", "RS232", lumoPort, &errorInfo);
        EXPECT_NE(handle, 0u) << std::hex << errorInfo.GetErrorCode();
        EXPECT_TRUE(manager.SetProtocolStackSettings(handle, 115200, kTimeout, false, nullptr));
        return handle;
    };
    {
        CScriptedUiHost host("dialog 7683\nwait\nmessage 1\n");
        uint32_t handle = openStart();
        // The device on the start's port does not answer.
        CCommand_KMX_Device probe(KmxCommandId::Device::kGetDeviceType);
        EXPECT_FALSE(manager.ExecuteCommand(&probe, handle, 0));
        EXPECT_TRUE(model.SearchDevice(&handle, nullptr, "", "DRIVE 3", "KORA4", "ZELTO SERIAL V2", 1));
        CStdStr port;
        ASSERT_TRUE(manager.GetPortName(handle, &port, nullptr));
        EXPECT_EQ(port, kora4Port);
        EXPECT_EQ(ReadDeviceName(manager, handle), "Kora4 Simulator");
        ASSERT_EQ(host.GetMessages().size(), 1u);
        EXPECT_NE(host.GetMessages()[0].text.find(kora4Port), std::string::npos) << host.GetMessages()[0].text;
        EXPECT_TRUE(manager.CloseAllDevices(nullptr));
    }

    // Held open while the Kora4 is gone, so that its terminal's number is not given to another
    // process's terminal (a simulator of a test running beside this one) before the search tries it.
    const int deadTerminal = ::open(kora4Port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(deadTerminal, 0);
    StopSimulator(kora4);
    {
        CScriptedUiHost host("dialog 7683\nwait\nmessage 1\n");
        uint32_t handle = openStart();
        EXPECT_FALSE(model.SearchDevice(&handle, nullptr, "", "DRIVE 3", "KORA4", "ZELTO SERIAL V2", 1));
        CStdStr port;
        ASSERT_TRUE(manager.GetPortName(handle, &port, nullptr));
        EXPECT_EQ(port, lumoPort);
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        ASSERT_TRUE(manager.GetProtocolStackSettings(handle, &baudrate, &timeout, nullptr));
        EXPECT_EQ(baudrate, 115200u);
        EXPECT_EQ(timeout, kTimeout);
        ASSERT_EQ(host.GetMessages().size(), 1u);
        EXPECT_EQ(host.GetMessages()[0].text, "No communication setting found.");
        EXPECT_TRUE(manager.CloseAllDevices(nullptr));
    }
    ::close(deadTerminal);
    StopSimulator(lumo);
}

// The recording dialog of the node-id search.
class CRecordingNodeSearchDlg : public CSearchCommunicationWholeCanIdRangeDlg
{
public:
    void OnMessage(const SDvxMessage& message) override
    {
        if (message.message == kProgressMessage || message.message == kFinishedMessage)
        {
            m_messages.emplace_back(message.message, message.wParam, message.lParam);
        }
        CSearchCommunicationWholeCanIdRangeDlg::OnMessage(message);
    }
    std::vector<std::tuple<uint32_t, uint64_t, int64_t>> m_messages;
};

TEST_F(SearchOnSimulatorTest, TheNodeSearchFindsNodeFiveOnTheCanBus)
{
    CSimulatedCanBus bus;
    ASSERT_TRUE(bus.Start());
    bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
    CSimulatorProcess node;
    const std::string nodeModel = node.WriteFile("kora4.sim", GetKora4ModelText("Object 0x1008 0 String const \"KORA4\"\n"));
    ASSERT_TRUE(node.Start({"--can-hub:" + std::to_string(bus.GetPort()), "--can-node:5," + nodeModel}));
    std::string printed;
    ASSERT_TRUE(node.ReadLine(printed, 5000)) << node.GetErrorOutput();

    // The model's own registrations, which hold the adapters of the bus.
    CCommunicationModel model;
    ASSERT_TRUE(model.InitModel());
    CVirtualCommandSet_Manager& manager = *model.GetManager();
    CErrorInfo errorInfo;
    const char* interfaceName = "IXXAT_USB-to-CAN V2 0";
    const uint32_t start = manager.OpenDevice("DRIVE 3", "KORA4", "CANopen", interfaceName, "CAN0", &errorInfo);
    ASSERT_NE(start, 0u) << std::hex << errorInfo.GetErrorCode();
    ASSERT_TRUE(manager.SetProtocolStackSettings(start, 1000000, kTimeout, false, nullptr));

    CRecordingNodeSearchDlg dialog;
    const CCommand_KMX_Device testCommand(KmxCommandId::Device::kGetDeviceType);
    dialog.Setup(&manager, start, testCommand, "", 0);
    dialog.SetSearchSetting("DRIVE 3", "KORA4", "CANopen", interfaceName, "CAN0");
    CScriptedUiHost host("dialog 7683\nwait\n");
    GetUiHost().RunModal(dialog);

    using Message = std::tuple<uint32_t, uint64_t, int64_t>;
    constexpr uint32_t kProgress = CSearchCommunicationWholeCanIdRangeDlg::kProgressMessage;
    EXPECT_EQ(dialog.m_messages,
              (std::vector<Message>{{kProgress, 0, 0}, {kProgress, 1, 0}, {kProgress, 2, 0}, {kProgress, 3, 0},
                                    {kProgress, 4, 0}, {kProgress, 5, 0},
                                    {CSearchCommunicationDlg::kFinishedMessage, 1, 5}}));
    EXPECT_EQ(dialog.GetFound(), 1);
    EXPECT_EQ(dialog.GetNodeId(), 5);
    const uint32_t handle = dialog.GetResultHandle();
    uint8_t nodeId = 0;
    ASSERT_TRUE(manager.GetLayerParameter(3, handle, "NodeId", &nodeId, sizeof(nodeId), nullptr));
    EXPECT_EQ(nodeId, 5);
    EXPECT_EQ(ReadDeviceName(manager, handle), "KORA4") << "the handle talks to node 5";
    EXPECT_GE(m_clock.CountSleeps(500), 1u);
    EXPECT_TRUE(manager.CloseAllDevices(nullptr));
    StopSimulator(node);
}

// The gateway at 500 kbit/s (code 2), node 10 on a bus at 250 kbit/s (code 3): the search switches
// the gateway through codes 0 and 1 to 3, finds the node there and leaves the gateway at it.
TEST_F(SearchOnSimulatorTest, TheSubDeviceSearchFindsTheNodeAtTheBussRate)
{
    CCanGatewayProcesses processes;
    ASSERT_TRUE(processes.Start(GetKora4ModelText("Object 0x2001 0 UInt16 rw 2 range=0..9\n"),
                                {{10, GetKora4ModelText("Object 0x1008 0 String const \"KORA4\"\n")}},
                                {"--can-bit-rate:3"}))
        << processes.GetError();
    // "DRIVE 2" reaches a "KORA2" over "CANopen", which the search opens first to make sure
    // that the gateway has a CANopen side.
    auto owned = std::make_unique<CGatewayWatchingManager>(1);
    CGatewayWatchingManager& manager = *owned;
    CTestModel model(std::move(owned));
    CErrorInfo errorInfo;
    for (const char* device : {"KORA4", "KORA2"})
    {
        ASSERT_TRUE(manager.AddDeviceInterface("DRIVE 2", device, "ZELTO SERIAL V2", "RS232", &errorInfo))
            << device << " " << std::hex << errorInfo.GetErrorCode();
        ASSERT_TRUE(manager.AddGatewayProtocolStack("DRIVE 2", device, "CANopen", "KORA4", "ZELTO SERIAL V2",
                                                    &errorInfo))
            << device << " " << std::hex << errorInfo.GetErrorCode();
    }
    const uint32_t gateway =
        manager.OpenDevice("DRIVE 2", "KORA4", "ZELTO SERIAL V2", "RS232", processes.GetPort(), &errorInfo);
    ASSERT_NE(gateway, 0u) << std::hex << errorInfo.GetErrorCode();

    CScriptedUiHost host("dialog 7683\nwait\n");
    uint32_t handle = 0;
    uint8_t nodeId = 0;
    ASSERT_TRUE(model.SearchSubCommunication(gateway, "", &handle, &nodeId, 3, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    EXPECT_EQ(nodeId, 10);
    EXPECT_EQ(manager.GetChanges(),
              (std::vector<std::string>{"SetObject 8193=0", "Store", "ResetDevice", "SetObject 8193=1", "Store",
                                        "ResetDevice", "SetObject 8193=3", "Store", "ResetDevice"}));
    EXPECT_GE(m_clock.CountSleeps(500), 4u) << "the settle time after each of the four rates";
    EXPECT_EQ(ReadDeviceName(manager, handle), "KORA4") << "the handle talks to node 10";

    // The gateway stays at code 3.
    CCommand_KMX_CanOpen read(KmxCommandId::CanOpen::kGetObject);
    const uint16_t index = 0x2001;
    const uint8_t subIndex = 0;
    const uint32_t size = 2;
    read.SetParameterData(0, &index, sizeof(index));
    read.SetParameterData(1, &subIndex, sizeof(subIndex));
    read.SetParameterData(2, &size, sizeof(size));
    ASSERT_TRUE(manager.ExecuteCommand(&read, gateway, 0));
    uint16_t code = 0;
    read.GetReturnParameterData(0, &code, sizeof(code));
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(manager.CloseAllDevices(nullptr));
}
}
