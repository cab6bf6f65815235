/*
 * Runs a simulated slave as a child process and drives it with device commands, recording the
 * traffic for later checks. Set-up writes the adapter setting and starts the process; a test then
 * opens the device, which creates the manager and handle that the command helpers use. Those
 * helpers fill parameters by index, run the command through the manager and turn its status into 0
 * or an error code. Decoding stops the simulator for good, so it comes after a test's last command
 * unless the simulator and device are started again.
 */
#include "tests/device_gateways/ethercat/Kora4EtherCatSimulator.h"

#include "core/settings/SettingsKey.h"
#include "device/Command_DCS_Kora4.h"
#include "drivers/handles/NetworkAdapters.h"
#include "tests/support/Tshark.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
constexpr int32_t kInstanceKey = 0x4543;
constexpr uint32_t kInitEsm = 0x70060;
constexpr uint32_t kChangeEsmState = 0x70061;
constexpr uint32_t kGetEsmState = 0x70062;
}

void CKora4EtherCatSimulator::SetUp()
{
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the lock.
    ASSERT_TRUE(m_lock.IsLocked());
    const auto key = CSettingsKey::Open(ESettingsHive::LocalMachine, kSocketSettingsKey, true);
    ASSERT_TRUE(key->WriteValue("AdmittedAdapters", CSettingsKey::kTypeString, std::string("lo") + '\0'));
    StartSimulator(ExtraArguments());
}

void CKora4EtherCatSimulator::StartSimulator(const std::vector<std::string>& extraArguments)
{
    // The vendor id line follows the model's own text, and a test's extra lines come last.
    const std::string model = m_simulator.WriteFile(
        "kora4.sim", ModelText("Object 0x2201 0 Domain rw hex: size=1000\n" + VendorIdLine() + ExtraModelLines()));
    m_capture = m_simulator.GetRuntimeFolder() + "/frames.pcap";
    std::vector<std::string> arguments = {"--ethercat-udp:127.255.255.255", "-cf:" + model, "--pcap:" + m_capture};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    ASSERT_TRUE(m_simulator.Start(arguments));
    std::string bound;
    // Waits up to 5 seconds for the simulator's first line of output, so that no command is sent
    // before the process has reported. If none comes, its error output explains the failure.
    ASSERT_TRUE(m_simulator.ReadLine(bound, 5000)) << m_simulator.GetErrorOutput();
}

std::string CKora4EtherCatSimulator::VendorIdLine()
{
    std::ostringstream line;
    // Gives "Object 0x1018 1 UInt32 ro 0xa3b5" for the present id.
    line << "Object 0x1018 1 UInt32 ro 0x" << std::hex << kVendorId << "\n";
    return line.str();
}

void CKora4EtherCatSimulator::RestartSimulator(const std::vector<std::string>& extraArguments)
{
    // The qualified call runs this class's own clean-up even if a derived fixture overrides it. It
    // also drops the manager, so a test must call OpenDevice again before its next command.
    CKora4EtherCatSimulator::TearDown();
    // Removes the old records so that a count or decode after the restart can't include them.
    std::remove(m_capture.c_str());
    StartSimulator(extraArguments);
}

size_t CKora4EtherCatSimulator::CountCapturedFrames() const
{
    // The pcap file: a 24-byte file header, then per frame a 16-byte record header (the length
    // kept at 8, in the writer's byte order) and the bytes.
    std::ifstream file(m_capture, std::ios::binary);
    file.seekg(24);
    size_t frames = 0;
    // Each pass reads one record header and skips its frame: with 60 bytes kept, the position goes
    // from 24 to 40 and then to 100. An incomplete header ends the loop, and a missing file gives
    // 0.
    for (uint8_t header[16]; file.read(reinterpret_cast<char*>(header), sizeof(header));)
    {
        uint32_t kept = 0;
        std::memcpy(&kept, header + 8, sizeof(kept));
        if (!file.seekg(kept, std::ios::cur))
        {
            break;
        }
        ++frames;
    }
    return frames;
}

void CKora4EtherCatSimulator::TearDown()
{
    // Devices are closed while the simulator still runs. The manager is null when a test never
    // opened a device or a restart has already dropped it.
    if (m_manager)
    {
        CErrorInfo errorInfo;
        m_manager->CloseAllDevices(&errorInfo);
        m_manager.reset();
    }
    int exitCode = 0;
    m_simulator.Stop(SIGTERM, 5000, exitCode);
}

void CKora4EtherCatSimulator::OpenDevice(const char* deviceName)
{
    m_manager = std::make_unique<CDeviceCommandSetManager>(kInstanceKey);
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->AddDeviceInterface(deviceName, kStack, "Socket", &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    m_handle = m_manager->OpenDevice(deviceName, kStack, kInterface, kPort, &errorInfo);
    ASSERT_NE(m_handle, 0u) << std::hex << errorInfo.GetErrorCode();
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    // The present settings are read first so that the baud rate is written back unchanged and only
    // the time-out is replaced.
    ASSERT_TRUE(m_manager->GetProtocolStackSettings(m_handle, &baudrate, &timeout, &errorInfo));
    ASSERT_TRUE(m_manager->SetProtocolStackSettings(m_handle, baudrate, AnswerTimeout(), false, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
}

void CKora4EtherCatSimulator::SetGatewaySetting(const char* name, uint16_t value)
{
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_manager->SetLayerParameter(Layer::Device, m_handle, name, &value, sizeof(value), &errorInfo))
        << name << " " << std::hex << errorInfo.GetErrorCode();
}

bool CKora4EtherCatSimulator::RunDcs(CCommandRoot& command, uint32_t timeout)
{
    command.SetTimeout(timeout);
    // Both checks are needed: the call may be carried out and the command still end with an error
    // status.
    return m_manager->ExecuteCommand(&command, m_handle, 0) && command.GetStatus() == CommandStatus::Successful;
}

uint32_t CKora4EtherCatSimulator::InitEsm(uint32_t vendorId, uint32_t productCode, uint32_t revision,
                                          uint64_t mailboxOut, uint64_t mailboxIn, std::optional<uint64_t> bootStrap)
{
    CCommand_DCS_Kora4 command(kInitEsm);
    SetInput(command, 0, vendorId);
    SetInput(command, 1, productCode);
    SetInput(command, 2, revision);
    SetInput(command, 3, mailboxOut);
    SetInput(command, 4, mailboxIn);
    const std::vector<uint8_t> fmmu(16, 0);
    // Parameters 7 and 8 are 16 zero bytes each; 5 and 6 stay unset, and 9 is set only when the
    // caller gives bootstrap mailboxes.
    command.SetParameterData(7, fmmu.data(), 16);
    command.SetParameterData(8, fmmu.data(), 16);
    if (bootStrap)
    {
        SetInput(command, 9, *bootStrap);
    }
    // The result is ignored because the status read next tells success from failure and supplies
    // the code.
    RunDcs(command);
    return command.GetStatus() == CommandStatus::Successful ? 0 : ErrorCodeOf(command);
}

uint32_t CKora4EtherCatSimulator::ChangeState(uint16_t state)
{
    CCommand_DCS_Kora4 command(kChangeEsmState);
    SetInput(command, 0, state);
    RunDcs(command);
    return command.GetStatus() == CommandStatus::Successful ? 0 : ErrorCodeOf(command);
}

uint16_t CKora4EtherCatSimulator::EsmState()
{
    CCommand_DCS_Kora4 command(kGetEsmState);
    // A failure is recorded without ending the test, so the value returned then means nothing.
    EXPECT_TRUE(RunDcs(command));
    return ReturnOf<uint16_t>(command, 0);
}

int CKora4EtherCatSimulator::RunKmx(CGateway& gateway, CCommandRoot& command)
{
    command.SetGateway(&gateway);
    const int result = command.Execute(m_manager.get(), m_handle, 0);
    // Detaches the gateway, since the caller's command may outlive it.
    command.SetGateway(nullptr);
    return result;
}

bool CKora4EtherCatSimulator::DecodeCapture(const std::vector<std::string>& fields,
                                            std::vector<std::vector<std::string>>& rows)
{
    int exitCode = 0;
    // Stopping first means the capture no longer grows while tshark reads it. The later stop in
    // TearDown then meets a process that has already ended.
    m_simulator.Stop(SIGTERM, 5000, exitCode);
    std::string text;
    if (!IsOnPath("tshark") ||
        !RunTshark(m_capture, fields, m_simulator.GetRuntimeFolder() + "/tshark.txt", text))
    {
        // The rows are left as they were, so the caller must not read them after false.
        return false;
    }
    rows.clear();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        // One packet a line; a frame of several datagrams gives comma-separated values.
        std::vector<std::string> row;
        std::istringstream columns(line);
        for (std::string column; std::getline(columns, column, '\t');)
        {
            row.push_back(column);
        }
        // Reading by tabs loses an empty last column: "0x05", tab, tab gives two values for three
        // fields. Padding lets callers index every requested field.
        row.resize(fields.size());
        rows.push_back(row);
    }
    return true;
}

std::vector<uint8_t> ReturnBytesOf(const CCommandRoot& command, int index)
{
    std::vector<uint8_t> bytes(command.GetReturnParameterLength(index));
    // Skips the read for an empty result, where the vector's data pointer may be null.
    if (!bytes.empty())
    {
        command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return bytes;
}

uint32_t ErrorCodeOf(const CCommandRoot& command)
{
    uint32_t code = 0;
    command.GetErrorCode(&code);
    return code;
}

std::vector<uint8_t> TestPattern(uint32_t size, uint32_t seed)
{
    std::vector<uint8_t> data(size);
    for (uint32_t i = 0; i < size; ++i)
    {
        // The term i * 7 alone repeats every 256 bytes, so i >> 8 adds one per block to tell
        // blocks apart. With seed 3, byte 0 is 3, byte 1 is 10 and byte 256 is 4 (1796 modulo
        // 256).
        data[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
    }
    return data;
}
