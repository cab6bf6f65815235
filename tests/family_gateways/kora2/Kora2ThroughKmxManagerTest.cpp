// The simulated Kora2 reached through the KMX manager: a "DRIVE 2" virtual device opened on
// "KORA2" over each of its routes ("ZELTO SERIAL V2" and "ZELTO_RS232" on a pseudo-terminal,
// "CANopen" through the stand-in CAN adapter to the node on the simulated bus), KMX commands run
// on the KMX handle. Object access of 1 to 1000 bytes, expedited and in 59-byte segments, an
// object shorter than asked, store, the transfer rate, enabling and moving the drive, the data
// recorder and the interpolated position buffer, the reset and the device's silence after it;
// LSS and the bit-rate probe on the CAN route; a handle whose node id the host has not set; and
// the exports, which open no KORA2.
#include "api/Tarvex.h"
#include "api/TarvexApp.h"
#include "core/command/Command_KMX_CanOpen.h"
#include "core/command/Command_KMX_ErrorHandling.h"
#include "core/command/Command_KMX_Scanning.h"
#include "core/command/Command_KMX_StateMachine.h"
#include "kmx/Command_KMX_DataRecorder.h"
#include "kmx/Command_KMX_Motion.h"
#include "kmx/Command_KMX_OperationMode.h"
#include "core/error/ErrorCodes.h"
#include "core/command/KmxCommandIds.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/KmxManagerFixture.h"
#include "tests/support/SimulatedCanBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::CanOpen::kSetObject;
using KmxCommandId::CanOpen::kStore;

// The node the routes end at: the serial line's device, and the node on the CAN bus.
constexpr uint8_t kNodeId = 1;
// Answers come within this time even on a loaded machine.
constexpr uint32_t kAnswerTimeout = 1000;

std::string Kora2ModelText()
{
    std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora2.sim");
    std::stringstream text;
    text << file.rdbuf();
    return text.str() + "\nObject 0x1010 1 UInt32 rw 0\nObject 0x2002 0 UInt16 rw 5\n";
}

struct SRoute
{
    const char* name;
    const char* stack;
    // The interface as it is added (a CAN adapter by its maker) and as it is opened.
    const char* addedInterface;
    const char* interfaceName;
    // The simulator's serial wire; none for the CAN route.
    const char* wire;
    bool can;
    // The transfer rate the model's rate object gives on the route.
    uint32_t transferRate;
};

const SRoute kRoutes[] = {
    {"ZeltoSerialV2", "ZELTO SERIAL V2", "RS232", "RS232", "", false, 115200},
    {"ZeltoRs232", "ZELTO_RS232", "RS232", "RS232", "--wire:ZeltoSerialV1", false, 115200},
    {"CANopen", "CANopen", "IXXAT", "IXXAT_USB-to-CAN V2 0", nullptr, true, 1000000},
};

std::string RouteName(const ::testing::TestParamInfo<SRoute>& info)
{
    return info.param.name;
}

class Kora2ThroughKmxManagerTest : public CKmxManagerTest<::testing::TestWithParam<SRoute>>
{
protected:
    void SetUp() override
    {
        const SRoute& route = GetParam();
        const std::string model = m_simulator.WriteFile("kora2.sim", Kora2ModelText());
        std::vector<std::string> arguments = {"--reset-time:" + std::to_string(kResetTime)};
        std::string port;
        if (route.can)
        {
            ASSERT_TRUE(m_bus.Start());
            m_bus.WriteAdapters("vci | USB-to-CAN V2 | HW000001 | 2 | HS\n");
            arguments.push_back("--can-hub:" + std::to_string(m_bus.GetPort()));
            arguments.push_back("--can-node:" + std::to_string(kNodeId) + "," + model);
            port = "CAN0";
        }
        else
        {
            arguments.insert(arguments.end(), {"--pty", "--register-port", "-cf:" + model});
            if (*route.wire != '\0')
            {
                arguments.emplace_back(route.wire);
            }
        }
        std::string printed;
        ASSERT_NO_FATAL_FAILURE(StartSimulator(arguments, printed));
        if (!route.can)
        {
            port = printed;
        }
        ASSERT_NO_FATAL_FAILURE(
            OpenDevice(0x4B37, "DRIVE 2", "KORA2", route.stack, route.addedInterface, route.interfaceName, port));
        CErrorInfo errorInfo;
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        ASSERT_TRUE(m_manager->GetProtocolStackSettings(m_handle, &baudrate, &timeout, &errorInfo));
        ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, baudrate, kAnswerTimeout, false, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        if (SetsNodeId())
        {
            SetNodeId();
        }
    }

    virtual bool SetsNodeId() const { return true; }

    void SetNodeId()
    {
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "NodeId", &kNodeId, 1, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        if (GetParam().can)
        {
            // The hub relays to a new client from its next round on: once the node has answered,
            // the adapter is on the bus (a bounded number of tries).
            for (int attempt = 0; attempt < 10; ++attempt)
            {
                std::vector<uint8_t> deviceType;
                uint32_t read = 0;
                if (TryGetObject(0x1000, 0, 4, deviceType, &read))
                {
                    break;
                }
            }
        }
    }

    // The command of the id with the given inputs set in order, after it ran.
    template <class TCommand, class... TInputs>
    std::unique_ptr<TCommand> RunWith(uint32_t commandId, TInputs... inputs)
    {
        auto command = std::make_unique<TCommand>(commandId);
        int index = 0;
        (command->SetParameterData(index++, &inputs, sizeof(inputs)), ...);
        Run(*command);
        return command;
    }

    // Milliseconds the device stays silent after a reset.
    static constexpr uint32_t kResetTime = 1500;

    CSimulatedCanBus m_bus;
};
}

TEST_P(Kora2ThroughKmxManagerTest, ObjectsTravelWholeExpeditedAndInSegments)
{
    for (const uint32_t size : {1U, 4U, 5U, 59U, 60U, 100U, 1000U})
    {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data(size);
        for (uint32_t position = 0; position < size; ++position)
        {
            data[position] = static_cast<uint8_t>(position * 13 + size);
        }
        const uint8_t subIndex = size == 1 ? 1 : 0;
        const uint16_t index = size == 1 ? 0x2200 : 0x2201;
        if (size == 4)
        {
            ASSERT_TRUE(SetObject(0x2200, 3, data));
            std::vector<uint8_t> read;
            uint32_t bytesRead = 0;
            ASSERT_TRUE(GetObject(0x2200, 3, 4, read, &bytesRead));
            EXPECT_EQ(read, data);
            EXPECT_EQ(bytesRead, 4U);
            continue;
        }
        ASSERT_TRUE(SetObject(index, subIndex, data));
        std::vector<uint8_t> read;
        uint32_t bytesRead = 0;
        ASSERT_TRUE(GetObject(index, subIndex, size, read, &bytesRead));
        EXPECT_EQ(read, data);
        EXPECT_EQ(bytesRead, size);
    }
}

TEST_P(Kora2ThroughKmxManagerTest, AnObjectShorterThanAskedGivesZerosAfterItsBytes)
{
    const std::vector<uint8_t> name = {'K', 'o', 'r', 'a', '2', ' ', 'S'};
    std::vector<uint8_t> read;
    uint32_t bytesRead = 0;
    ASSERT_TRUE(GetObject(0x1008, 0, 64, read, &bytesRead));
    ASSERT_EQ(read.size(), 64U);
    EXPECT_EQ(bytesRead, 15U);
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 7), name);
    EXPECT_EQ(std::vector<uint8_t>(read.begin() + 15, read.end()), std::vector<uint8_t>(49, 0));
}

TEST_P(Kora2ThroughKmxManagerTest, IdentityStoreAndTheTransferRate)
{
    CCommand_KMX_Scanning vendor(KmxCommandId::Scanning::kReadVendorId);
    ASSERT_TRUE(Run(vendor)) << std::hex << ErrorCodeOf(vendor);
    uint32_t vendorId = 0;
    vendor.GetReturnParameterData(0, &vendorId, sizeof(vendorId));
    EXPECT_EQ(vendorId, 0xFBU);

    CCommand_KMX_CanOpen store(kStore);
    EXPECT_TRUE(Run(store)) << std::hex << ErrorCodeOf(store);

    CCommand_KMX_Scanning rate(KmxCommandId::Scanning::kReadTransferRate);
    ASSERT_TRUE(Run(rate)) << std::hex << ErrorCodeOf(rate);
    uint32_t bitRate = 0;
    rate.GetReturnParameterData(0, &bitRate, sizeof(bitRate));
    EXPECT_EQ(bitRate, GetParam().transferRate);

    // Set 0x3 ids reach the Drive 2 table; 0xE0003 is in no table.
    CCommand_KMX_StateMachine deviceState(KmxCommandId::StateMachine::kGetDeviceState);
    EXPECT_FALSE(Run(deviceState));
    EXPECT_EQ(ErrorCodeOf(deviceState), ErrorCode::kFunctionNotSupported);
}

TEST_P(Kora2ThroughKmxManagerTest, TheDriveIsEnabledAndMovesToATargetPosition)
{
    CCommand_KMX_StateMachine enable(KmxCommandId::StateMachine::kSetEnableState);
    ASSERT_TRUE(Run(enable)) << std::hex << ErrorCodeOf(enable);
    CCommand_KMX_StateMachine enabled(KmxCommandId::StateMachine::kGetEnableState);
    ASSERT_TRUE(Run(enabled));
    int32_t isEnabled = 0;
    enabled.GetReturnParameterData(0, &isEnabled, sizeof(isEnabled));
    EXPECT_NE(isEnabled, 0);

    CCommand_KMX_OperationMode move(KmxCommandId::OperationMode::kMoveToPosition);
    const int32_t target = 1000;
    const int32_t absolute = 1;
    const int32_t immediately = 0;
    move.SetParameterData(0, &target, sizeof(target));
    move.SetParameterData(1, &absolute, sizeof(absolute));
    move.SetParameterData(2, &immediately, sizeof(immediately));
    ASSERT_TRUE(Run(move)) << std::hex << ErrorCodeOf(move);

    // The axis runs at the profile velocity of 1000 per second.
    int32_t position = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (position != target && std::chrono::steady_clock::now() < deadline)
    {
        CCommand_KMX_Motion read(KmxCommandId::Motion::kGetPositionIs);
        ASSERT_TRUE(Run(read));
        read.GetReturnParameterData(0, &position, sizeof(position));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(position, target);

    CCommand_KMX_StateMachine disable(KmxCommandId::StateMachine::kSetDisableState);
    EXPECT_TRUE(Run(disable)) << std::hex << ErrorCodeOf(disable);
}

TEST_P(Kora2ThroughKmxManagerTest, TheRecorderRecordsAChannelAndHandsOverItsBuffer)
{
    using namespace KmxCommandId::DataRecorder;
    using Recorder = CCommand_KMX_DataRecorder;
    ASSERT_TRUE(SetObject(0x2200, 3, {0x44, 0x33, 0x22, 0x11}));
    // One sample a millisecond, none kept before the trigger; channel 1 records 0x2200 sub 3.
    auto parameter = RunWith<Recorder>(kSetRecorderParameter, uint16_t{10}, uint16_t{0});
    ASSERT_EQ(parameter->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*parameter);
    auto channel = RunWith<Recorder>(kActivateChannel, uint8_t{1}, uint16_t{0x2200}, uint8_t{3}, uint8_t{4});
    ASSERT_EQ(channel->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*channel);
    auto maxSamples = RunWith<Recorder>(kGetMaxNumberOfSamples);
    EXPECT_EQ(Return<uint16_t>(*maxSamples, 0), 150);

    ASSERT_EQ(RunWith<Recorder>(kStartRecorder)->GetStatus(), CommandStatus::Successful);
    EXPECT_NE(Return<int32_t>(*RunWith<Recorder>(kIsRecorderRunning), 0), 0);
    EXPECT_EQ(Return<int32_t>(*RunWith<Recorder>(kIsRecorderTriggered), 0), 0);
    ASSERT_EQ(RunWith<Recorder>(kForceTrigger)->GetStatus(), CommandStatus::Successful);
    EXPECT_NE(Return<int32_t>(*RunWith<Recorder>(kIsRecorderTriggered), 0), 0);
    // 150 samples take 150 ms; the recorder stops once its buffer is full.
    bool running = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running && std::chrono::steady_clock::now() < deadline)
    {
        auto status = RunWith<Recorder>(kIsRecorderRunning);
        ASSERT_EQ(status->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*status);
        running = Return<int32_t>(*status, 0) != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(running);
    EXPECT_EQ(Return<uint16_t>(*RunWith<Recorder>(kGetNbOfRecordedSamples), 0), 150);

    // 150 samples of 4 bytes in a buffer of 1000: the rest stays zero.
    auto buffer = RunWith<Recorder>(kReadDataBuffer, uint32_t{1000});
    ASSERT_EQ(buffer->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*buffer);
    std::vector<uint8_t> data(buffer->GetReturnParameterLength(0));
    ASSERT_EQ(data.size(), 1000U);
    buffer->GetReturnParameterData(0, data.data(), static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> expected;
    for (int sample = 0; sample < 150; ++sample)
    {
        expected.insert(expected.end(), {0x44, 0x33, 0x22, 0x11});
    }
    expected.resize(1000, 0);
    EXPECT_EQ(data, expected);
    EXPECT_EQ(Return<uint32_t>(*buffer, 1), 600U);
    EXPECT_EQ(Return<uint16_t>(*buffer, 2), 0);
    EXPECT_EQ(Return<uint16_t>(*buffer, 3), 150);
    EXPECT_EQ(Return<uint16_t>(*buffer, 4), 150);
}

TEST_P(Kora2ThroughKmxManagerTest, TheInterpolatedPositionBufferTakesRecordsAndRunsItsTrajectory)
{
    using namespace KmxCommandId::OperationMode;
    using Mode = CCommand_KMX_OperationMode;
    ASSERT_EQ(RunWith<Mode>(kSetOperationMode, int8_t{7})->GetStatus(), CommandStatus::Successful);
    ASSERT_EQ(RunWith<Mode>(kSetIpmBufferParameter, uint16_t{2}, uint16_t{3})->GetStatus(), CommandStatus::Successful);
    auto parameter = RunWith<Mode>(kGetIpmBufferParameter);
    EXPECT_EQ(Return<uint16_t>(*parameter, 0), 2);
    EXPECT_EQ(Return<uint16_t>(*parameter, 1), 3);
    EXPECT_EQ(Return<uint32_t>(*parameter, 2), 32U);
    ASSERT_EQ(RunWith<Mode>(kClearIpmBuffer)->GetStatus(), CommandStatus::Successful);
    // Four records of 8 bytes, each one segmented write.
    for (int32_t record = 0; record < 4; ++record)
    {
        auto add = RunWith<Mode>(kAddPvtValueToIpmBuffer, uint32_t(0x1000 * record), uint32_t{0xFFFFFF38}, uint8_t{10});
        ASSERT_EQ(add->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*add);
    }
    EXPECT_EQ(Return<uint32_t>(*RunWith<Mode>(kGetFreeIpmBufferSize), 0), 28U);

    struct SIpmStatus
    {
        bool running;
        bool underflowWarning;
        bool overflowWarning;
    };
    const auto status = [this]
    {
        auto read = RunWith<Mode>(kGetIpmStatus);
        EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
        return SIpmStatus{Return<int32_t>(*read, 0) != 0, Return<int32_t>(*read, 1) != 0,
                          Return<int32_t>(*read, 2) != 0};
    };
    // Four records: above the overflow warning limit of 3, not below the underflow one.
    SIpmStatus before = status();
    EXPECT_FALSE(before.running);
    EXPECT_FALSE(before.underflowWarning);
    EXPECT_TRUE(before.overflowWarning);

    CCommand_KMX_StateMachine enable(KmxCommandId::StateMachine::kSetEnableState);
    ASSERT_TRUE(Run(enable)) << std::hex << ErrorCodeOf(enable);
    ASSERT_EQ(RunWith<Mode>(kStartIpmTrajectory)->GetStatus(), CommandStatus::Successful);
    EXPECT_TRUE(status().running);
    ASSERT_EQ(RunWith<Mode>(kStopIpmTrajectory)->GetStatus(), CommandStatus::Successful);
    EXPECT_FALSE(status().running);

    // Cleared, the buffer is empty again: below the underflow warning limit.
    ASSERT_EQ(RunWith<Mode>(kClearIpmBuffer)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*RunWith<Mode>(kGetFreeIpmBufferSize), 0), 32U);
    EXPECT_TRUE(status().underflowWarning);
}

TEST_P(Kora2ThroughKmxManagerTest, AfterAResetTheDeviceIsSilentUntilItHasRebooted)
{
    using namespace KmxCommandId::Scanning;
    using Scanning = CCommand_KMX_Scanning;
    const auto alive = [this]
    {
        std::vector<uint8_t> errorRegister;
        uint32_t read = 0;
        return TryGetObject(0x1001, 0, 1, errorRegister, &read);
    };
    // Without the wait the reset is done once the NMT command is out; the device is still silent.
    auto reset = RunWith<Scanning>(kResetDevice, int32_t{0}, int32_t{0});
    ASSERT_EQ(reset->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*reset);
    EXPECT_FALSE(alive());
    auto wait = RunWith<Scanning>(kWaitForReboot);
    EXPECT_EQ(wait->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*wait);
    EXPECT_TRUE(alive());

    // With the wait the device answers at once afterwards.
    auto resetAndWait = RunWith<Scanning>(kResetDevice, int32_t{0}, int32_t{1});
    ASSERT_EQ(resetAndWait->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*resetAndWait);
    EXPECT_TRUE(alive());
}

INSTANTIATE_TEST_SUITE_P(Routes, Kora2ThroughKmxManagerTest, ::testing::ValuesIn(kRoutes), RouteName);

namespace
{
// The handle as it is opened, before the host has set a node id.
class Kora2WithoutNodeIdTest : public Kora2ThroughKmxManagerTest
{
protected:
    bool SetsNodeId() const override { return false; }
};

// The CAN route alone.
using Kora2OnTheCanBusTest = Kora2ThroughKmxManagerTest;
}

TEST_P(Kora2WithoutNodeIdTest, NodeAddressedCommandsFailUntilTheHostSetsTheNodeId)
{
    std::vector<uint8_t> data;
    uint32_t read = 0;
    uint32_t code = 0;
    EXPECT_FALSE(TryGetObject(0x1000, 0, 4, data, &read, &code));
    EXPECT_EQ(code, ErrorCode::kBadParameter);
    CCommand_KMX_StateMachine enable(KmxCommandId::StateMachine::kSetEnableState);
    EXPECT_FALSE(Run(enable));
    EXPECT_EQ(ErrorCodeOf(enable), ErrorCode::kBadParameter);

    SetNodeId();
    // The hub relays to a new client from its next round on (a bounded number of tries).
    for (int attempt = 0; attempt < 10 && !TryGetObject(0x1000, 0, 4, data, &read); ++attempt)
    {
    }
    EXPECT_EQ(data, (std::vector<uint8_t>{0x92, 0x01, 0x02, 0x00}));
    CCommand_KMX_StateMachine enableAgain(KmxCommandId::StateMachine::kSetEnableState);
    EXPECT_TRUE(Run(enableAgain)) << std::hex << ErrorCodeOf(enableAgain);
}

INSTANTIATE_TEST_SUITE_P(Routes, Kora2WithoutNodeIdTest, ::testing::ValuesIn(kRoutes), RouteName);

TEST_P(Kora2OnTheCanBusTest, TheNodesLssSlaveAnswersThroughTheLssCommands)
{
    using namespace KmxCommandId::CanOpen;
    const auto send = [this](std::vector<uint8_t> frame)
    {
        frame.resize(8, 0);
        CCommand_KMX_CanOpen command(kSendLSSFrame);
        command.SetParameterData(0, frame.data(), static_cast<uint32_t>(frame.size()));
        EXPECT_TRUE(Run(command)) << std::hex << ErrorCodeOf(command);
    };
    const auto answer = [this]
    {
        CCommand_KMX_CanOpen command(kReadLSSFrame);
        const uint16_t timeout = kAnswerTimeout;
        command.SetParameterData(0, &timeout, sizeof(timeout));
        EXPECT_TRUE(Run(command)) << std::hex << ErrorCodeOf(command);
        std::vector<uint8_t> frame(8, 0);
        command.GetReturnParameterData(1, frame.data(), static_cast<uint32_t>(frame.size()));
        return frame;
    };
    // Into the configuration state, where the slave tells its vendor id and node id.
    send({0x04, 0x01});
    send({0x5A});
    EXPECT_EQ(answer(), (std::vector<uint8_t>{0x5A, 0xFB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    send({0x5E});
    EXPECT_EQ(answer(), (std::vector<uint8_t>{0x5E, kNodeId, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    send({0x04, 0x00});
}

TEST_P(Kora2OnTheCanBusTest, CanBitRateCode6IsReadByWhatTheProbeOfCode7Finds)
{
    // Code 6 is 50000 bit/s where the device takes code 7, and 20000 bit/s in the older codes; the
    // probe leaves the code as it was.
    ASSERT_TRUE(SetObject(0x2001, 0, {0x06, 0x00}));
    for (const auto& [takesCode7, bitRate] : {std::pair{uint8_t{1}, 50000U}, {uint8_t{0}, 20000U}})
    {
        SCOPED_TRACE(int(takesCode7));
        ASSERT_TRUE(SetObject(0x5F11, 0, {takesCode7}));
        CCommand_KMX_Scanning rate(KmxCommandId::Scanning::kReadTransferRate);
        ASSERT_TRUE(Run(rate)) << std::hex << ErrorCodeOf(rate);
        EXPECT_EQ(Return<uint32_t>(rate, 0), bitRate);
        std::vector<uint8_t> code;
        uint32_t read = 0;
        ASSERT_TRUE(GetObject(0x2001, 0, 2, code, &read));
        EXPECT_EQ(code, (std::vector<uint8_t>{0x06, 0x00}));
    }
}

INSTANTIATE_TEST_SUITE_P(Route, Kora2OnTheCanBusTest, ::testing::Values(kRoutes[2]), RouteName);

// The exports open "DRIVE 3" devices only, and "DRIVE 3" has no KORA2: the open fails before any
// port is opened and leaves no communication model behind.
TEST(Kora2ThroughTheExportsTest, OpeningAKora2IsABadDeviceNameAndLeavesNothingOpen)
{
    CTemporarySettingsRoot root;
    CSimulatorProcess simulator;
    const std::string model = simulator.WriteFile("kora2.sim", Kora2ModelText());
    ASSERT_TRUE(simulator.Start({"--pty", "--register-port", "-cf:" + model}));
    std::string port;
    ASSERT_TRUE(simulator.ReadLine(port, 5000)) << simulator.GetErrorOutput();
    for (std::string device : {"KORA2", "kora2"})
    {
        std::string stack = "ZELTO SERIAL V2";
        std::string interfaceName = "RS232";
        DWORD code = 0;
        EXPECT_EQ(KMX2_OpenDevice(device.data(), stack.data(), interfaceName.data(), port.data(), &code), nullptr);
        EXPECT_EQ(code, ErrorCode::kBadDeviceName) << device;
        EXPECT_TRUE(GetTarvexApp().GetExistingCommunicationModel() == nullptr) << device;
    }
    // The port is free: the KMX manager opens the Kora2 there as a "DRIVE 2".
    CVirtualCommandSet_Manager manager(0x4B38);
    CErrorInfo errorInfo;
    ASSERT_TRUE(manager.AddDeviceInterface("DRIVE 2", "KORA2", "ZELTO SERIAL V2", "RS232", &errorInfo));
    const uint32_t handle = manager.OpenDevice("DRIVE 2", "KORA2", "ZELTO SERIAL V2", "RS232", port, &errorInfo);
    EXPECT_NE(handle, 0u) << std::hex << errorInfo.GetErrorCode();
    {
        CManualClockScope clock;
        EXPECT_TRUE(manager.CloseAllDevices(&errorInfo));
    }
    int exitCode = 0;
    simulator.Stop(SIGTERM, 5000, exitCode);
}
