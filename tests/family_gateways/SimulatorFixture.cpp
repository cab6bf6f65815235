#include "tests/family_gateways/SimulatorFixture.h"

#include "core/settings/SettingsKey.h"

#include <csignal>
#include <unistd.h>

namespace
{
constexpr const char* kStack = "ZELTO SERIAL V2";
constexpr const char* kInterface = "RS232";
constexpr int32_t kInstanceKey = 0x4B35;
}

void CSimulatorFixture::SetUp()
{
    const std::string model = ModelFileOf(ModelName());
    m_registryRoot = std::filesystem::temp_directory_path() /
                     (ModelName() + "-gateway-registry-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_registryRoot);
    m_registryVariable = std::make_unique<CScopedEnvironmentVariable>("ZELTO_REGISTRY_ROOT", m_registryRoot.string());

    const std::string modelFile = m_simulator.WriteFile(model, SimulatorModelText(model) + "\n" + ExtraModelLines());
    std::vector<std::string> arguments = {"--pty", "-cf:" + modelFile};
    for (const std::string& argument : ExtraSimulatorArguments())
    {
        arguments.push_back(argument);
    }
    ASSERT_TRUE(m_simulator.Start(arguments));
    ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();

    // The machine's serial port map lists the simulator's pseudo-terminal.
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", true);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->WriteValue("\\Device\\" + ModelName() + "Simulator", CSettingsKey::kTypeString, m_port + '\0'));

    m_manager = std::make_unique<CDeviceCommandSetManager>(kInstanceKey);
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->AddDeviceInterface(DeviceName(), kStack, kInterface, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    m_handle = m_manager->OpenDevice(DeviceName(), kStack, kInterface, m_port, &errorInfo);
    ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
}

void CSimulatorFixture::TearDown()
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

int CSimulatorFixture::Run(CGateway& gateway, CCommandRoot& command)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(m_manager.get(), m_handle, 0);
    command.SetGateway(nullptr);
    return result;
}

std::string CSimulatorFixture::RunCapturingOutput(CGateway& gateway, CCommandRoot& command, int* result)
{
    ::testing::internal::CaptureStdout();
    const int answer = Run(gateway, command);
    if (result != nullptr)
    {
        *result = answer;
    }
    return ::testing::internal::GetCapturedStdout();
}

int CSimulatorFixture::Probe(CGateway& gateway, CCommandRoot& command)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(nullptr, 0, 0);
    command.SetGateway(nullptr);
    return result;
}

void CSimulatorFixture::SetInputBytes(CCommandRoot& command, int index, const std::vector<uint8_t>& bytes)
{
    ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size())))
        << "input " << index;
}
