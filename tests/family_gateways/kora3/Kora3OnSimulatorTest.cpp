// The Kora3 Drive 3 gateway on the simulated Kora3 device over "ZELTO SERIAL V2" / "RS232": object
// access of any size through the real serial stack, identity, the state machine and the axis, the
// device error list and the maker's store and reset commands.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "family_gateways/kora3/GatewayDrive3ToKora3.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace
{
using namespace Kora3Test;
using namespace KmxCommandId;

class Kora3OnSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registryRoot = std::filesystem::temp_directory_path() /
                         ("kora3-gateway-registry-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_registryRoot);
        m_registryVariable =
            std::make_unique<CScopedEnvironmentVariable>("ZELTO_REGISTRY_ROOT", m_registryRoot.string());
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/kora3.sim");
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile("kora3.sim", text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\Kora3Simulator", CSettingsKey::kTypeString, m_port + '\0'));
        m_manager = std::make_unique<CDeviceCommandSetManager>(0x7E5A);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface("KORA3", "ZELTO SERIAL V2", "RS232", &errorInfo));
        m_handle = m_manager->OpenDevice("KORA3", "ZELTO SERIAL V2", "RS232", m_port, &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    }

    void TearDown() override
    {
        if (m_manager)
        {
            // Closing waits a round of the port-update worker; a manual clock lets it pass at once.
            static CDvxManualClock clock;
            CDvxClock::Replace(&clock);
            CErrorInfo errorInfo;
            m_manager->CloseAllDevices(&errorInfo);
            m_manager.reset();
            CDvxClock::Replace(nullptr);
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
        m_registryVariable.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_registryRoot, ignored);
    }

    template <class... TInputs>
    std::unique_ptr<CCommandRoot> Run(uint32_t commandId, TInputs... inputs)
    {
        auto command = MakeKmxCommand(commandId);
        int index = 0;
        (SetInput(*command, index++, inputs), ...);
        command->SetGateway(&m_gateway);
        command->Execute(m_manager.get(), m_handle, 0);
        command->SetGateway(nullptr);
        return command;
    }
    std::unique_ptr<CCommandRoot> SetObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
    {
        auto command = MakeKmxCommand(CanOpen::kSetObject);
        SetInput(*command, 0, index);
        SetInput(*command, 1, subIndex);
        EXPECT_TRUE(command->SetParameterData(2, data.data(), static_cast<uint32_t>(data.size())));
        SetInput(*command, 3, static_cast<uint32_t>(data.size()));
        command->SetGateway(&m_gateway);
        command->Execute(m_manager.get(), m_handle, 0);
        command->SetGateway(nullptr);
        return command;
    }
    // Polls the position until it is the target, for at most 5 s.
    bool ReachesPosition(int32_t target)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            if (Return<int32_t>(*Run(Motion::kGetPositionIs), 0) == target)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    CSimulatorProcess m_simulator;
    std::string m_port;
    std::filesystem::path m_registryRoot;
    std::unique_ptr<CScopedEnvironmentVariable> m_registryVariable;
    std::unique_ptr<CDeviceCommandSetManager> m_manager;
    uint32_t m_handle = 0;
    CGatewayDrive3ToKora3 m_gateway;
};

TEST_F(Kora3OnSimulatorTest, ObjectsOfEverySizeGoThereAndBack)
{
    for (const size_t size : {1u, 3u, 4u, 5u, 8u, 63u, 64u, 300u, 1000u})
    {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data(size);
        std::iota(data.begin(), data.end(), static_cast<uint8_t>(size));
        const auto write = SetObject(0x2201, 0, data);
        ASSERT_EQ(write->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*write);
        EXPECT_EQ(Return<uint32_t>(*write, 0), size);
        const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, static_cast<uint32_t>(size));
        ASSERT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
        EXPECT_EQ(ReturnBytes(*read, 0), data);
    }
    // Shorter than asked: zeros after its bytes.
    ASSERT_EQ(SetObject(0x2201, 0, {1, 2, 3, 4, 5, 6})->GetStatus(), CommandStatus::Successful);
    const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{10});
    EXPECT_EQ(ReturnBytes(*read, 0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(Return<uint32_t>(*read, 1), 6u);
}

TEST_F(Kora3OnSimulatorTest, IdentityVersionsAndName)
{
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0xFBu);
    EXPECT_EQ(Return<uint64_t>(*Run(Firmware::kGetSerialNumber), 0), 0x4321u);
    EXPECT_EQ(Return<uint16_t>(*Run(EtherCat::kReadSoftwareVersion), 0), 0x2126);
    const auto version = Run(Device::kGetVersion);
    EXPECT_EQ(Return<uint16_t>(*version, 0), 0x6220);
    EXPECT_EQ(Return<uint16_t>(*version, 1), 0x2126);
    const auto name = ReturnBytes(*Run(Scanning::kReadDeviceName), 0);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Kora3 Simulator");
    // The register commands are EtherCAT's only.
    const auto station = Run(Scanning::kReadStationId);
    EXPECT_EQ(station->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*station), ErrorCode::kFunctionNotSupported);
}

TEST_F(Kora3OnSimulatorTest, EnabledAxisMovesToItsTarget)
{
    ASSERT_EQ(Run(OperationMode::kSetOperationMode, int8_t{1})->GetStatus(), CommandStatus::Successful);
    const auto enable = Run(StateMachine::kSetEnableState);
    ASSERT_EQ(enable->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*enable);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetEnableState), 0), 1u);
    const auto move = Run(OperationMode::kMoveToPosition, int32_t{500}, uint32_t{1}, uint32_t{0});
    ASSERT_EQ(move->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*move);
    EXPECT_TRUE(ReachesPosition(500));
    EXPECT_EQ(Return<uint32_t>(*Run(Motion::kGetMovementState), 0), 1u);

    ASSERT_EQ(Run(OperationMode::kSetOperationMode, int8_t{3})->GetStatus(), CommandStatus::Successful);
    ASSERT_EQ(Run(OperationMode::kMoveWithVelocity, int32_t{1000})->GetStatus(), CommandStatus::Successful);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Return<int32_t>(*Run(Motion::kGetVelocityIs), 0), 1000);
    EXPECT_EQ(Run(StateMachine::kSetDisableState)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetDisableState), 0), 1u);
}

TEST_F(Kora3OnSimulatorTest, DeviceErrorIsListedAndCleared)
{
    // The simulator's control object raises a device error.
    ASSERT_EQ(SetObject(0x5F00, 1, {0x20, 0x73, 0, 0})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetFaultState), 0), 1u);
    EXPECT_EQ(Return<uint8_t>(*Run(ErrorHandling::kGetNbOfDeviceErrors), 0), 1u);
    EXPECT_EQ(Return<uint32_t>(*Run(ErrorHandling::kGetDeviceErrorCode, uint8_t{1}), 0), 0x7320u);
    EXPECT_EQ(Return<uint32_t>(*Run(ErrorHandling::kGetDeviceErrorCode, uint8_t{0}), 0), 4u);
    EXPECT_EQ(Run(StateMachine::kClearFault)->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*Run(StateMachine::kGetFaultState), 0), 0u);
    EXPECT_EQ(Return<uint8_t>(*Run(ErrorHandling::kGetNbOfDeviceErrors), 0), 0u);
}

TEST_F(Kora3OnSimulatorTest, StoredValuesOutliveTheResetAndRestoreBringsBackTheConfiguredOnes)
{
    ASSERT_EQ(Run(Configuration::kSetMaxFollowingError, uint32_t{1234})->GetStatus(), CommandStatus::Successful);
    ASSERT_EQ(Run(CanOpen::kStore)->GetStatus(), CommandStatus::Successful);
    const auto reset = Run(ErrorHandling::kResetDevice, uint32_t{1});
    ASSERT_EQ(reset->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*reset);
    EXPECT_EQ(Return<uint32_t>(*Run(Configuration::kGetMaxFollowingError), 0), 1234u);
    ASSERT_EQ(Run(CanOpen::kRestore)->GetStatus(), CommandStatus::Successful);
    ASSERT_EQ(Run(ErrorHandling::kResetDevice, uint32_t{1})->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*Run(Configuration::kGetMaxFollowingError), 0), 2000u);
}
}
