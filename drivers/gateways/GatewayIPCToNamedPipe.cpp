/*
 * Carries IPC read and write commands over a named pipe to a simulator. ReadPortNames refreshes
 * the configurations and lists their port names; OpenPort finds the configuration of one name and
 * opens the pipe with its file path and the simulator's path; transfers then go through the same
 * handle. Port settings are only stored here, and the stored time-out serves the commands that
 * bring none.
 */
#include "drivers/gateways/GatewayIPCToNamedPipe.h"

#include "core/error/ErrorCodes.h"
#include "drivers/ports/IpcInfoHandling.h"
#include "interface/Command_I_IPC.h"

#include <atomic>
#include <unistd.h>

namespace
{
constexpr const char* kClassName = "CGatewayIPCToNamedPipe";
constexpr const char* kProducerName = "GatewayIPCToNamedPipe";

// Every open gets a pipe name of its own, so that two ports, or two processes, that open the same
// configuration never meet each other's simulator.
CStdStr MakePipeName(const CStdStr& portName)
{
    // One counter serves the whole process and is atomic, so simultaneous opens draw different
    // numbers, while the process id keeps processes apart. fetch_add returns the old value, hence
    // the + 1: the first open of a port "A" in process 4711 gives "A-4711-1".
    static std::atomic<uint32_t> openCount{0};
    CStdStr name;
    name.Format("%s-%i-%u", portName.c_str(), static_cast<int>(getpid()), openCount.fetch_add(1) + 1);
    return name;
}
}

CGatewayIPCToNamedPipe::CGatewayIPCToNamedPipe() : CGatewayIToDrvOf(kProducerName, 0, kDefaultTimeout)
{
}

std::unique_ptr<CGateway> CGatewayIPCToNamedPipe::Clone() const
{
    auto clone = std::make_unique<CGatewayIPCToNamedPipe>();
    clone->CopyFrom(*this);
    return clone;
}

int CGatewayIPCToNamedPipe::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t,
                                           uintptr_t)
{
    return DispatchCommand<CGatewayIPCToNamedPipe>(command, lowerLayer, kClassName,
                                                   {{CCommand_I_IPC::kWriteData, &CGatewayIPCToNamedPipe::WriteData},
                                                    {CCommand_I_IPC::kReadData, &CGatewayIPCToNamedPipe::ReadData}});
}

bool CGatewayIPCToNamedPipe::ReadPortNames()
{
    // The refresh comes before the clearing, so when it fails the earlier list of port names
    // survives.
    if (m_deviceInfoHandling == nullptr || !m_deviceInfoHandling->UpdateDeviceInfos())
    {
        return false;
    }
    // Without this, the names of configurations that have since disappeared would stay in the
    // list.
    m_portNames.clear();
    for (const SIpcConfiguration& configuration : m_deviceInfoHandling->GetConfigurations())
    {
        AddPortName(configuration.portName);
    }
    return true;
}

bool CGatewayIPCToNamedPipe::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    const SIpcConfiguration* configuration =
        m_deviceInfoHandling != nullptr ? m_deviceInfoHandling->FindConfiguration(portName) : nullptr;
    // The order of the tests matters: a configuration that was found proves that the handling
    // exists, so both can be dereferenced in the second half. Missing handling, an unknown port
    // name and a pipe that does not open all give the same error code.
    if (configuration == nullptr ||
        !m_handle.OpenPipe(MakePipeName(portName), configuration->filePath, m_deviceInfoHandling->GetSimulatorPath()))
    {
        SetError(ErrorCode::kOpeningPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayIPCToNamedPipe::ClosePort(CErrorInfo*)
{
    return m_handle.ClosePipe();
}

bool CGatewayIPCToNamedPipe::ResetPort(CErrorInfo*)
{
    return true;
}

bool CGatewayIPCToNamedPipe::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool, CErrorInfo*)
{
    m_currentBaudrate = baudrate;
    m_currentTimeout = timeout;
    return true;
}

bool CGatewayIPCToNamedPipe::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo*)
{
    return GetCurrentPortSettings(baudrate, timeout);
}

uint32_t CGatewayIPCToNamedPipe::GetTransferTimeout(const CCommandRoot& command) const
{
    // Zero in the command means that it has no time-out of its own: with 500 stored, a command
    // with 0 waits 500 and one with 20 waits 20.
    return command.GetTimeout() != 0 ? command.GetTimeout() : m_currentTimeout;
}

bool CGatewayIPCToNamedPipe::WriteData(CCommandRoot& command)
{
    const uint32_t timeout = GetTransferTimeout(command);
    return RunWriteCommand(command, [this, timeout](const uint8_t* data, uint32_t count, uint32_t& written,
                                                    CErrorInfo& errorInfo) {
        // An empty write returns false before the pipe is touched or anything is traced.
        if (count == 0)
        {
            return false;
        }
        const bool result = m_handle.WriteBytes(data, count, &written, timeout);
        TraceWriteData(result, data, count, &written);
        if (!result)
        {
            SetError(kWriteDataError, &errorInfo);
        }
        return result;
    });
}

bool CGatewayIPCToNamedPipe::ReadData(CCommandRoot& command)
{
    const uint32_t timeout = GetTransferTimeout(command);
    return RunReadCommand(command, kMaxReadCount, [this, timeout](uint8_t* buffer, uint32_t count, uint32_t& received,
                                                                  CErrorInfo& errorInfo) {
        if (count == 0)
        {
            return false;
        }
        const bool result = m_handle.ReadBytes(buffer, count, &received, timeout);
        // Traced before the count is reset below, so the trace of a failed read still gets the
        // count that the pipe reported.
        TraceReadData(result, buffer, count, &received);
        if (!result)
        {
            // A failed read must not pass off partial data as received: had the handle counted 3
            // of 8 bytes before failing, the command would still see 0.
            received = 0;
            SetError(kReadDataError, &errorInfo);
        }
        return result;
    });
}
