#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include "core/settings/SettingsKey.h"
#include "device/Command_DCS_Kora4.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr const char* kStack = "ZELTO SERIAL V2";
constexpr const char* kInterface = "RS232";
constexpr int32_t kInstanceKey = 0x4B35;
constexpr uint32_t kDcsReadObject = 0x70010;
constexpr uint32_t kDcsWriteObject = 0x70013;
}

void CKora4SimulatorFixture::SetUp()
{
    m_registryRoot = std::filesystem::temp_directory_path() /
                     ("kora4-gateway-registry-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_registryRoot);
    m_registryVariable = std::make_unique<CScopedEnvironmentVariable>("ZELTO_REGISTRY_ROOT", m_registryRoot.string());

    const std::string model = m_simulator.WriteFile("kora4.sim", GetKora4ModelText(ExtraModelLines()));
    std::vector<std::string> arguments = {"--pty", "-cf:" + model};
    for (const std::string& argument : ExtraSimulatorArguments())
    {
        arguments.push_back(argument);
    }
    ASSERT_TRUE(m_simulator.Start(arguments));
    ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();

    // The machine's serial port map lists the simulator's pseudo-terminal.
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->WriteValue("\\Device\\Kora4Simulator", CSettingsKey::kTypeString, m_port + '\0'));

    m_manager = std::make_unique<CDeviceCommandSetManager>(kInstanceKey);
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->AddDeviceInterface(DeviceName(), kStack, kInterface, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    m_handle = m_manager->OpenDevice(DeviceName(), kStack, kInterface, m_port, &errorInfo);
    ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
}

void CKora4SimulatorFixture::TearDown()
{
    if (m_manager)
    {
        // Closing waits a round of the port-update worker; the manual clock lets it pass at once.
        CManualClockScope clock;
        CErrorInfo errorInfo;
        m_manager->CloseAllDevices(&errorInfo);
        m_manager.reset();
    }
    int exitCode = 0;
    m_simulator.Stop(SIGTERM, 5000, exitCode);
    m_registryVariable.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_registryRoot, ignored);
}

int CKora4SimulatorFixture::Run(CGateway& gateway, CCommandRoot& command)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(m_manager.get(), m_handle, 0);
    command.SetGateway(nullptr);
    return result;
}

std::string CKora4SimulatorFixture::RunCapturingOutput(CGateway& gateway, CCommandRoot& command, int* result)
{
    ::testing::internal::CaptureStdout();
    const int answer = Run(gateway, command);
    if (result != nullptr)
    {
        *result = answer;
    }
    return ::testing::internal::GetCapturedStdout();
}

int CKora4SimulatorFixture::Probe(CGateway& gateway, CCommandRoot& command)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(nullptr, 0, 0);
    command.SetGateway(nullptr);
    return result;
}

bool CKora4SimulatorFixture::ReadDeviceObject(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& data,
                                              uint32_t size)
{
    CCommand_DCS_Kora4 command(kDcsReadObject);
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, &size, sizeof(size));
    const bool ok = m_manager->ExecuteCommand(&command, m_handle, 0) != 0 &&
                    command.GetStatus() == CommandStatus::Successful;
    data = ReturnBytes(command, 1);
    return ok;
}

bool CKora4SimulatorFixture::WriteDeviceObject(uint16_t index, uint8_t subIndex, const std::vector<uint8_t>& data)
{
    CCommand_DCS_Kora4 command(kDcsWriteObject);
    const uint32_t size = static_cast<uint32_t>(data.size());
    command.SetParameterData(0, &index, sizeof(index));
    command.SetParameterData(1, &subIndex, sizeof(subIndex));
    command.SetParameterData(2, data.data(), size);
    command.SetParameterData(3, &size, sizeof(size));
    return m_manager->ExecuteCommand(&command, m_handle, 0) != 0 && command.GetStatus() == CommandStatus::Successful;
}

void CKora4SimulatorFixture::SetInputBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size())))
        << "input " << index;
}

std::vector<uint8_t> CKora4SimulatorFixture::ReturnBytes(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

uint32_t CKora4SimulatorFixture::ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}
