// The simulated Soriv controller on "EtherCAT-CoE" through the KMX manager: the identity that comes
// from the slave information EEPROM (vendor id from SII words 8 and 9, the device name from the
// general category and the strings), the station address register, and the controller's request
// for ESM Pre-Operational.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "core/settings/SettingsKey.h"
#include "drivers/handles/NetworkAdapters.h"
#include "kmx/VirtualCommandSet_Manager.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/family_gateways/soriv/SorivTestSupport.h"
#include "tests/support/LoopbackUdpLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

using namespace SorivTest;
namespace Ids = KmxCommandId;

namespace
{
// The wait for each answer. The SII reads of the identity and the device name take some fifty
// datagrams, each answered by the simulator in a process of its own: on a loaded machine one of
// them may wait longer than a second for the simulator to run, and the test is not about time-outs.
constexpr uint32_t kAnswerTimeout = 5000;

class SorivOverEtherCatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lock.IsLocked());
        const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
        ASSERT_TRUE(key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/soriv.sim");
        std::stringstream text;
        text << file.rdbuf();
        const std::string model = m_simulator.WriteFile("soriv.sim", text.str());
        ASSERT_TRUE(m_simulator.Start({"--ethercat-udp:127.255.255.255", "-cf:" + model}));
        std::string bound;
        ASSERT_TRUE(m_simulator.ReadLine(bound, 5000)) << m_simulator.GetErrorOutput();
        m_manager = std::make_unique<CVirtualCommandSet_Manager>(0x5A18);
        CErrorInfo errorInfo;
        ASSERT_TRUE(m_manager->AddDeviceInterface("CONTROLLER", "SORIV", "EtherCAT-CoE", "Socket", &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        m_handle = m_manager->OpenDevice("CONTROLLER", "SORIV", "EtherCAT-CoE", "lo", "ETH0", &errorInfo);
        ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
        uint32_t baudrate = 0;
        uint32_t timeout = 0;
        ASSERT_TRUE(m_manager->GetProtocolStackSettings(m_handle, &baudrate, &timeout, &errorInfo));
        ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, baudrate, kAnswerTimeout, false, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        // The registers of the one slave on the line, by its position.
        const uint16_t position = 0;
        ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, "PositionAddr", &position,
                                                 sizeof(position), &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
    }

    void TearDown() override
    {
        if (m_manager)
        {
            CDvxManualClock clock;
            CDvxClock::Replace(&clock);
            CErrorInfo errorInfo;
            m_manager->CloseAllDevices(&errorInfo);
            m_manager.reset();
            CDvxClock::Replace(nullptr);
        }
        int exitCode = 0;
        m_simulator.Stop(SIGTERM, 5000, exitCode);
    }

    std::unique_ptr<CCommandRoot> Run(uint32_t commandId)
    {
        std::unique_ptr<CCommandRoot> command = MakeKmxCommand(commandId);
        m_manager->ExecuteCommand(command.get(), m_handle, 0);
        return command;
    }

    CLoopbackUdpLock m_lock;
    CTemporarySettingsRoot m_root;
    CSimulatorProcess m_simulator;
    std::unique_ptr<CVirtualCommandSet_Manager> m_manager;
    uint32_t m_handle = 0;
};
}

TEST_F(SorivOverEtherCatTest, IdentityFromTheSiiTheStationAddressAndTheSafeState)
{
    const auto vendor = Run(Ids::Scanning::kReadVendorId);
    EXPECT_EQ(vendor->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*vendor);
    EXPECT_EQ(Return<uint32_t>(*vendor, 0), 0xFBu);
    const auto product = Run(Ids::Scanning::kReadProductCode);
    EXPECT_EQ(Return<uint32_t>(*product, 0), 0x06000001u);
    const auto name = Run(Ids::Scanning::kReadDeviceName);
    EXPECT_EQ(name->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*name);
    const auto text = ReturnBytes(*name, 0);
    EXPECT_EQ(std::string(text.begin(), text.end()), "Soriv Simulator");
    // The slave information carries no device type.
    const auto type = Run(Ids::Scanning::kReadDeviceType);
    EXPECT_EQ(type->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*type), 0u);
    const auto station = Run(Ids::Scanning::kReadStationId);
    EXPECT_EQ(station->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*station);
    // The controller's safe state asks for ESM state 2 over EtherCAT (over "ZELTO SERIAL V2" it sends
    // nothing and succeeds); the freshly booted slave has no path there, and its refusal comes back.
    const auto safe = Run(Ids::ErrorHandling::kGotoSafeState);
    EXPECT_EQ(safe->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*safe), ErrorCode::kFunctionNotSupported);
}
