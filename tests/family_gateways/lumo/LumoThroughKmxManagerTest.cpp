// The simulated "KORA P" and "KORA2 P" controllers reached through the KMX manager: the Lumo on
// "DRIVE" and "PLC" over "INFOTEAM SERIAL" / "RS232" and on "CANopen" through the stand-in CAN
// adapter, the Lumo2 on "PLC 2" over "ZELTO SERIAL V2" / "RS232", each with the device commands of
// its family all the way to the wire: the drive that moves, the program control with the silence
// after it, the variables by name.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/KmxManagerFixture.h"
#include "tests/family_gateways/lumo/LumoProjectFolder.h"
#include "tests/family_gateways/lumo/LumoTestSupport.h"
#include "tests/family_gateways/torv/VintoAndTorvTestCommands.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

struct SRoute
{
    const char* kind;
    const char* device;
    const char* stack;
    const char* model;
};

const SRoute kDrive{"DRIVE", "KORA P", "INFOTEAM SERIAL", "lumo.sim"};
const SRoute kPlc{"PLC", "KORA P", "INFOTEAM SERIAL", "lumo.sim"};
const SRoute kPlc2{"PLC 2", "KORA2 P", "ZELTO SERIAL V2", "lumo2.sim"};

// The simulator on a pseudo-terminal and the KMX manager with one handle of a route.
class CLumoOnSimulator : public CKmxManagerTest<>
{
protected:
    void Open(const SRoute& route)
    {
        m_route = route;
        const std::string model = std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + route.model;
        ASSERT_NO_FATAL_FAILURE(StartSimulator({"--pty", "--register-port", "-cf:" + model}, m_port));
        ASSERT_NO_FATAL_FAILURE(
            OpenDevice(0x4C36, route.kind, route.device, route.stack, "RS232", "RS232", m_port));
    }
    // The node of the model that holds the objects: node 1 behind port 1 (Lumo), the controller
    // itself, node 1 on network 0 (Lumo2).
    void Address()
    {
        const uint8_t node = 1;
        const uint16_t network = 0;
        if (IsLumo2())
        {
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "RemoteNodeId", &node, 1, nullptr));
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "RemoteNetworkId", &network, 2, nullptr));
        }
        else
        {
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &node, 1, nullptr));
            ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "PortNumber", &node, 1, nullptr));
        }
    }

    bool IsLumo2() const { return std::string(m_route.device) == "KORA2 P"; }

    using CKmxManagerTest::Run;
    // Runs a command made beforehand; answers it.
    std::unique_ptr<CCommandRoot> Run(std::unique_ptr<CCommandRoot> command)
    {
        Run(*command);
        return command;
    }

    SRoute m_route{};
};

class LumoThroughKmxManagerTest : public CLumoOnSimulator, public ::testing::WithParamInterface<SRoute>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
        ASSERT_NO_FATAL_FAILURE(Address());
    }
};

std::string RouteName(const ::testing::TestParamInfo<SRoute>& info)
{
    std::string name = std::string(info.param.kind) + "_" + info.param.device;
    for (char& character : name)
    {
        character = character == ' ' ? '_' : character;
    }
    return name;
}

TEST_P(LumoThroughKmxManagerTest, ObjectsComeExpeditedAndSegmented)
{
    uint32_t read = 0;
    EXPECT_EQ(GetObject(0x1000, 0, 4, &read), (Bytes{0x92, 0x01, 0x02, 0x00}));
    EXPECT_EQ(read, 4u);
    const std::string name = IsLumo2() ? "Lumo2 Simulator" : "Node 1 on port 1";
    Bytes text = GetObject(0x1008, 0, 40, &read);
    EXPECT_EQ(read, name.size());
    ASSERT_EQ(text.size(), 40u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + read), name);

    // A write of several segments reaches the device whole: the last one is flagged as such.
    Bytes domain(300);
    for (size_t position = 0; position < domain.size(); ++position)
    {
        domain[position] = static_cast<uint8_t>(position * 7 + 1);
    }
    ASSERT_TRUE(SetObject(0x2201, 0, domain));
    EXPECT_EQ(GetObject(0x2201, 0, 300, &read), domain);
    EXPECT_EQ(read, 300u);
}

TEST_P(LumoThroughKmxManagerTest, TheFamilyCommandsOfTheKindReachTheDevice)
{
    uint32_t read = 0;
    const std::string kind = GetParam().kind;
    if (kind == "DRIVE")
    {
        auto move = Run(KmxCommandId::OperationMode::kMoveToPosition, int32_t{1234}, uint32_t{0}, uint32_t{1});
        EXPECT_EQ(move->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*move);
        EXPECT_EQ(KmxReturn<int32_t>(*Run(KmxCommandId::OperationMode::kGetTargetPosition), 0), 1234);
        EXPECT_EQ(GetObject(0x6040, 0, 2, &read), (Bytes{0x7F, 0x00}));
        auto version = Run(KmxCommandId::Device::kGetVersion);
        EXPECT_EQ(KmxReturn<uint16_t>(*version, 0), 0x6210u);
        EXPECT_EQ(KmxReturn<uint16_t>(*version, 1), 0x2100u);
    }
    else if (kind == "PLC")
    {
        auto name = Run(KmxCommandId::Scanning::kReadDeviceName);
        EXPECT_EQ(name->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*name);
        const std::string expected = "Node 1 on port 1";
        EXPECT_EQ(LumoTest::ReturnBytes(*name, 0), Bytes(expected.begin(), expected.end()));
        EXPECT_EQ(KmxReturn<uint32_t>(*Run(KmxCommandId::Scanning::kReadVendorId), 0), 0xFBu);
    }
    else
    {
        auto status = Run(KmxCommandId::Scada::kGetPlcStatus);
        EXPECT_EQ(status->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*status);
        EXPECT_EQ(KmxReturn<uint32_t>(*status, 0), 1u);
        EXPECT_EQ(KmxReturn<uint32_t>(*status, 1), 1u);
        auto input = LumoTest::MakeKmxCommand(KmxCommandId::Scada::kSetProcessInput);
        SetKmxInput(*input, 0, uint16_t{3});
        SetKmxInput(*input, 1, uint8_t{2});
        SetKmxInput(*input, 2, uint32_t{2});
        const uint8_t value[] = {0x34, 0x12};
        input->SetParameterData(3, value, 2);
        m_manager->ExecuteCommand(input.get(), m_handle, 0);
        EXPECT_EQ(input->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*input);
        EXPECT_EQ(GetObject(0xA100, 2, 2, &read), (Bytes{0x34, 0x12}));
    }
}

INSTANTIATE_TEST_SUITE_P(Lumo, LumoThroughKmxManagerTest, ::testing::Values(kDrive, kPlc, kPlc2), RouteName);

// Polls the movement state until the drive reports its target reached, for at most 10 s.
bool WaitForTargetReached(const std::function<std::unique_ptr<CCommandRoot>()>& getMovementState)
{
    for (int poll = 0; poll < 500; ++poll)
    {
        const auto state = getMovementState();
        if (state->GetStatus() == CommandStatus::Successful && KmxReturn<uint32_t>(*state, 0) != 0)
        {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class LumoDriveOnSimulator : public CLumoOnSimulator
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open(kDrive));
        ASSERT_NO_FATAL_FAILURE(Address());
    }
};

// The drive behind port 1 goes to operation enabled and, in profile position, reaches the target of
// each relative move (the gateway writes the set-point's controlword once per move).
TEST_F(LumoDriveOnSimulator, EnablesAndReachesTheTargetOfEachRelativeMove)
{
    using namespace KmxCommandId;
    auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_EQ(enable->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*enable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);
    for (const int32_t target : {1000, 2000})
    {
        SCOPED_TRACE(target);
        auto move = Run(OperationMode::kMoveToPosition, int32_t{1000}, uint32_t{0}, uint32_t{1});
        ASSERT_EQ(move->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*move);
        ASSERT_TRUE(WaitForTargetReached([this] { return Run(Motion::kGetMovementState); }));
        EXPECT_EQ(KmxReturn<int32_t>(*Run(Motion::kGetPositionIs), 0), target);
    }
    auto disable = Run(StateMachine::kSetDisableState);
    EXPECT_EQ(disable->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*disable);
    EXPECT_EQ(KmxReturn<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
}

class Lumo2PlcOnSimulator : public CLumoOnSimulator
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Open(kPlc2));
        ASSERT_NO_FATAL_FAILURE(Address());
        // Answers come within a second under the sanitizers on a loaded machine.
        ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 115200, 1000, false, nullptr));
    }

    void ExpectPlcStatus(uint32_t running, uint32_t available)
    {
        auto status = Run(KmxCommandId::Scada::kGetPlcStatus);
        EXPECT_EQ(status->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*status);
        EXPECT_EQ(KmxReturn<uint32_t>(*status, 0), running);
        EXPECT_EQ(KmxReturn<uint32_t>(*status, 1), available);
    }
};

// Each program start, stop and erase is followed by the device's silence, which the program
// control waits out; the program state follows, and a start without a program is refused.
TEST_F(Lumo2PlcOnSimulator, ProgramControlWaitsOutTheSilenceThatFollows)
{
    using namespace KmxCommandId;
    constexpr uint32_t kRefusedInThisState = 0x08000022;
    const struct
    {
        uint32_t commandId;
        uint32_t running;
        uint32_t available;
    } steps[] = {{Scada::kStopPlc, 0, 1}, {Scada::kColdstartPlc, 1, 1}, {Scada::kErasePlc, 0, 0}};
    ExpectPlcStatus(1, 1);
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.commandId);
        auto command = Run(step.commandId);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*command);
        ExpectPlcStatus(step.running, step.available);
    }
    auto start = Run(Scada::kColdstartPlc);
    EXPECT_EQ(start->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(KmxErrorCode(*start), kRefusedInThisState);

    // The silence itself: the device answers the stop, then hears nothing for 1500 ms.
    ASSERT_TRUE(SetObject(0x1F51, 1, {0x00}));
    auto unheard = Run(CanOpen::kGetObject, uint16_t{0x1001}, uint8_t{0}, uint32_t{1});
    EXPECT_EQ(unheard->GetStatus(), CommandStatus::Failed);
}

// Variables by name from the project's variable file: each is selected by its address and keeps
// its own value in the device's variable memory, whatever its size (expedited or segmented).
TEST_F(Lumo2PlcOnSimulator, VariablesByNameAreWrittenAndReadBack)
{
    CLumoProjectFolder project;
    project.Write("Application/PlcVariableInfo.xml",
                  CLumoProjectFolder::Variables({{"speed", "0x100"}, {"position", "#x108"}, {"recipe", "272"}}));
    auto init = Run(LumoTest::MakeInitVariableTable(project.Root().string()));
    ASSERT_EQ(init->GetStatus(), CommandStatus::Successful);
    Bytes recipe(20);
    for (size_t position = 0; position < recipe.size(); ++position)
    {
        recipe[position] = static_cast<uint8_t>(0xA0 + position);
    }
    const std::pair<std::string, Bytes> variables[] = {
        {"speed", {0x34, 0x12}}, {"position", {1, 2, 3, 4, 5, 6, 7, 8}}, {"recipe", recipe}};
    for (const auto& [name, value] : variables)
    {
        auto set = Run(LumoTest::MakeSetVariable(name, value));
        EXPECT_EQ(set->GetStatus(), CommandStatus::Successful) << name << std::hex << " " << KmxErrorCode(*set);
        EXPECT_EQ(KmxReturn<uint32_t>(*set, 0), value.size());
    }
    for (const auto& [name, value] : variables)
    {
        auto get = Run(LumoTest::MakeGetVariable(name, static_cast<uint32_t>(value.size())));
        EXPECT_EQ(get->GetStatus(), CommandStatus::Successful) << name << std::hex << " " << KmxErrorCode(*get);
        EXPECT_EQ(KmxReturn<uint32_t>(*get, 0), value.size()) << name;
        EXPECT_EQ(LumoTest::ReturnBytes(*get, 1), value) << name;
    }
    // The selection of the last read stays in the device.
    uint32_t read = 0;
    EXPECT_EQ(GetObject(0x2F71, 1, 8, &read), (Bytes{0x10, 0x01, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(KmxErrorCode(*Run(LumoTest::MakeGetVariable("Speed", 2))), ErrorCode::kVariableNameNotFound);

    // A reset of the controller starts its program's variables afresh.
    auto reset = Run(KmxCommandId::ErrorHandling::kResetDevice, uint32_t{1}, uint32_t{0});
    ASSERT_EQ(reset->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*reset);
    auto cleared = Run(LumoTest::MakeGetVariable("speed", 2));
    EXPECT_EQ(cleared->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*cleared);
    EXPECT_EQ(LumoTest::ReturnBytes(*cleared, 1), (Bytes{0, 0}));
}

// A Lumo drive as a node of its own on the simulated CAN bus.
const char* const kLumoCanModel = "Family Lumo\n"
                                  "Object 0x1000 0 UInt32 ro 0x00020192\n"
                                  "Object 0x1001 0 UInt8 ro 0\n"
                                  "Object 0x1008 0 String const \"Lumo drive on CAN\"\n"
                                  "Object 0x2201 0 Domain rw hex: size=1000\n"
                                  "Object 0x6040 0 UInt16 rw 0\n"
                                  "Object 0x6041 0 UInt16 ro 0x0240\n"
                                  "Object 0x6060 0 Int8 rw 1\n"
                                  "Object 0x6061 0 Int8 ro 1\n"
                                  "Object 0x6064 0 Int32 ro 0\n"
                                  "Object 0x607A 0 Int32 rw 0\n"
                                  "Object 0x6081 0 UInt32 rw 1000\n";

// "KORA P" on "CANopen" through the stand-in CAN adapter: the node id addresses the node on the
// bus, the port is not used on this route.
class LumoOverCanOpen : public ::testing::TestWithParam<const char*>
{
protected:
    static constexpr uint8_t kNodeId = 6;

    void SetUp() override
    {
        ASSERT_TRUE(m_bus.Start());
        m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
        const std::string model = m_simulator.WriteFile("lumo-can.sim", kLumoCanModel);
        ASSERT_TRUE(m_simulator.Start({"--can-hub:" + std::to_string(m_bus.GetPort()),
                                       "--can-node:" + std::to_string(kNodeId) + "," + model}));
        std::string printed;
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x4C37);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface(GetParam(), "KORA P", "CANopen", "IXXAT", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        const char* interfaceName = "IXXAT_USB-to-CAN V2 0";
        m_handle = m_manager->OpenDevice(GetParam(), "KORA P", "CANopen", interfaceName, "CAN0", &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
        const uint8_t port = 1;
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &kNodeId, 1, nullptr));
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "PortNumber", &port, 1, nullptr));
        ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, 1000000, 1000, false, nullptr));
        // The hub relays to a new client from its next round on: once the node has answered, the
        // adapter is on the bus (a bounded number of tries).
        bool answered = false;
        for (int attempt = 0; attempt < 10 && !answered; ++attempt)
        {
            answered = Run(GetObjectCommand(0x1000, 4))->GetStatus() == CommandStatus::Successful;
        }
        ASSERT_TRUE(answered);
    }
    void TearDown() override
    {
        if (m_manager)
        {
            CManualClockScope clock;
            EXPECT_TRUE(m_manager->CloseAllDevices(nullptr));
            m_manager.reset();
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    std::unique_ptr<CCommandRoot> Run(std::unique_ptr<CCommandRoot> command)
    {
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }
    static std::unique_ptr<CCommandRoot> GetObjectCommand(uint16_t index, uint32_t size)
    {
        auto command = LumoTest::MakeKmxCommand(KmxCommandId::CanOpen::kGetObject);
        SetKmxInput(*command, 0, index);
        SetKmxInput(*command, 1, uint8_t{0});
        SetKmxInput(*command, 2, size);
        return command;
    }

    CTemporarySettingsRoot m_root;
    CSimulatedCanBus m_bus;
    CSimulatorProcess m_simulator;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};

TEST_P(LumoOverCanOpen, ReachesTheNodeOnTheBus)
{
    using namespace KmxCommandId;
    // 300 bytes each way: the family's 127-byte segments become SDO segments on the bus.
    Bytes domain(300);
    for (size_t position = 0; position < domain.size(); ++position)
    {
        domain[position] = static_cast<uint8_t>(position * 5 + 3);
    }
    auto write = LumoTest::MakeKmxCommand(CanOpen::kSetObject);
    const auto size = static_cast<uint32_t>(domain.size());
    SetKmxInput(*write, 0, uint16_t{0x2201});
    SetKmxInput(*write, 1, uint8_t{0});
    write->SetParameterData(2, domain.data(), size);
    SetKmxInput(*write, 3, size);
    write = Run(std::move(write));
    ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*write);
    auto read = Run(GetObjectCommand(0x2201, size));
    ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*read);
    EXPECT_EQ(LumoTest::ReturnBytes(*read, 0), domain);

    const auto runPlain = [this](uint32_t commandId) { return Run(LumoTest::MakeKmxCommand(commandId)); };
    if (std::string(GetParam()) == "DRIVE")
    {
        auto enable = runPlain(StateMachine::kSetEnableState);
        ASSERT_EQ(enable->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*enable);
        auto move = LumoTest::MakeKmxCommand(OperationMode::kMoveToPosition);
        SetKmxInput(*move, 0, int32_t{-500});
        SetKmxInput(*move, 1, uint32_t{0});
        SetKmxInput(*move, 2, uint32_t{1});
        move = Run(std::move(move));
        ASSERT_EQ(move->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*move);
        ASSERT_TRUE(WaitForTargetReached([&runPlain] { return runPlain(Motion::kGetMovementState); }));
        EXPECT_EQ(KmxReturn<int32_t>(*runPlain(Motion::kGetPositionIs), 0), -500);
    }
    else
    {
        auto name = runPlain(Scanning::kReadDeviceName);
        EXPECT_EQ(name->GetStatus(), CommandStatus::Successful) << std::hex << KmxErrorCode(*name);
        const std::string expected = "Lumo drive on CAN";
        EXPECT_EQ(LumoTest::ReturnBytes(*name, 0), Bytes(expected.begin(), expected.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Lumo, LumoOverCanOpen, ::testing::Values("DRIVE", "PLC"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
}
