// The Torv drive gateway on the simulated Torv device over "ZELTO SERIAL V2" / "RS232": object
// access of any size through the real serial stack, identity reads and a refused object.
#include "core/command/KmxCommandIds.h"
#include "core/settings/SettingsKey.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"
#include "tests/support/ScopedEnvironmentVariable.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unistd.h>

namespace
{
using namespace TorvTest;
using namespace KmxCommandId;

class TorvOnSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registryRoot = std::filesystem::temp_directory_path() /
                         ("torv-gateway-registry-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_registryRoot);
        m_registryVariable =
            std::make_unique<CScopedEnvironmentVariable>("ZELTO_REGISTRY_ROOT", m_registryRoot.string());
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/torv.sim");
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile("torv.sim", text.str());
        ASSERT_TRUE(m_simulator.Start({"--pty", "-cf:" + model}));
        ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
        ASSERT_NE(key, nullptr);
        ASSERT_TRUE(key->WriteValue("\\Device\\TorvSimulator", CSettingsKey::kTypeString, m_port + '\0'));
        m_manager = std::make_unique<CDeviceCommandSetManager>(0x7E59);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface("TORV", "ZELTO SERIAL V2", "RS232", &errorInfo));
        m_handle = m_manager->OpenDevice("TORV", "ZELTO SERIAL V2", "RS232", m_port, &errorInfo);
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

    CSimulatorProcess m_simulator;
    std::string m_port;
    std::filesystem::path m_registryRoot;
    std::unique_ptr<CScopedEnvironmentVariable> m_registryVariable;
    std::unique_ptr<CDeviceCommandSetManager> m_manager;
    uint32_t m_handle = 0;
    CGatewayDriveToTorv m_gateway;
};

TEST_F(TorvOnSimulatorTest, ObjectsOfEverySizeGoThereAndBack)
{
    const auto small = SetObject(0x2200, 2, {0x34, 0x12});
    ASSERT_EQ(small->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*small);
    const auto two = Run(CanOpen::kGetObject, uint16_t{0x2200}, uint8_t{2}, uint32_t{2});
    EXPECT_EQ(ReturnBytes(*two, 0), (std::vector<uint8_t>{0x34, 0x12}));
    EXPECT_EQ(Return<uint32_t>(*two, 1), 2u);

    for (const size_t size : {5u, 255u, 300u, 1000u})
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
}

TEST_F(TorvOnSimulatorTest, ShortObjectAnswersWhatItHolds)
{
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ASSERT_EQ(SetObject(0x2201, 0, data)->GetStatus(), CommandStatus::Successful);
    const auto read = Run(CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{20});
    EXPECT_EQ(read->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*read);
    std::vector<uint8_t> expected = data;
    expected.resize(20, 0);
    EXPECT_EQ(ReturnBytes(*read, 0), expected);
    EXPECT_EQ(Return<uint32_t>(*read, 1), 12u);
}

TEST_F(TorvOnSimulatorTest, IdentityAndNameAreRead)
{
    EXPECT_EQ(Return<uint32_t>(*Run(Scanning::kReadVendorId), 0), 0xFBu);
    const auto version = Run(Device::kGetVersion);
    EXPECT_EQ(version->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint16_t>(*version, 0), 0x0200);
    EXPECT_EQ(Return<uint16_t>(*version, 1), 0x0100);
    EXPECT_EQ(Return<uint16_t>(*version, 2), 0x0001);
    const auto name = ReturnBytes(*Run(Scanning::kReadDeviceName), 0);
    EXPECT_EQ(std::string(name.begin(), name.end()), "Torv Simulator");
}

TEST_F(TorvOnSimulatorTest, RefusedObjectPassesTheDevicesCode)
{
    const auto command = Run(CanOpen::kGetObject, uint16_t{0x5FFE}, uint8_t{0}, uint32_t{4});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0x06020000u);
}
}
