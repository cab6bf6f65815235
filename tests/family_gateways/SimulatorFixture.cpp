/*
 * Brings up a simulator process for each test and runs gateway commands against it. SetUp writes
 * the model file, starts the process, learns its port and opens the device; the run helpers then
 * use the manager and handle this leaves behind. Each step needs the one before, so a fatal
 * failure ends the set-up there.
 */
#include "tests/family_gateways/SimulatorFixture.h"


namespace
{
constexpr const char* kStack = "ZELTO SERIAL V2";
constexpr const char* kInterface = "RS232";
constexpr int32_t kInstanceKey = 0x4B35;
}

void CSimulatorFixture::SetUp()
{
    CDcsOnSimulatorTest::SetUp();
    const std::string model = ModelFileOf(ModelName());
    const std::string modelFile = m_simulator.WriteFile(model, SimulatorModelText(model) + "\n" + ExtraModelLines());
    std::vector<std::string> arguments = {"--pty", "-cf:" + modelFile};
    for (const std::string& argument : ExtraSimulatorArguments())
    {
        arguments.push_back(argument);
    }
    ASSERT_TRUE(m_simulator.Start(arguments));
    // The simulator's first output line is taken as the port name, with 5000 ms to arrive.
    ASSERT_TRUE(m_simulator.ReadLine(m_port, 5000)) << m_simulator.GetErrorOutput();
    ASSERT_NO_FATAL_FAILURE(ListSerialPort(ModelName() + "Simulator"));
    ASSERT_NO_FATAL_FAILURE(OpenDevice(kInstanceKey, DeviceName(), kStack, kInterface));
}

int CSimulatorFixture::Run(CGateway& gateway, CCommandRoot& command)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(m_manager.get(), m_handle, 0);
    // The gateway belongs to the caller, so the command must not keep a pointer to it after the
    // run.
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
    // A fatal failure here returns only from this helper; the calling test goes on unless it
    // checks for it.
    ASSERT_TRUE(command.SetParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size())))
        << "input " << index;
}
