/*
 * Carries serial write and read commands to a Win32 port through the driver handle m_handle, and
 * keeps the port's list, settings and mode. ReadPortNames fills the device list that OpenPort
 * searches, so a port has to be listed before it can be opened by name. Opening also pushes the
 * current baud rate and time-out to the port. ProcessCommand then routes each command to WriteData
 * or ReadData, whose lambdas do the transfer inside the base class's command frame. Failures are
 * reported as a false result, in most cases with a code in the error info.
 */
#include "drivers/gateways/GatewayRS232ToWin32.h"

#include "interface/Command_I_RS232.h"

#include "core/error/ErrorCodes.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"
#include "core/platform/DvxCriticalSection.h"
#include "core/platform/DvxSingleLock.h"
#include "drivers/ports/Rs232DeviceInfoHandling.h"

namespace
{
constexpr const char* kClassName = "CGatewayRS232ToWin32";
constexpr const char* kProducerName = "GatewayRS232ToWin32";
constexpr int kInterfaceLayerType = 3;

// Serialises the listing of the serial ports within the process.
CDvxCriticalSection g_serialEnumerationLock;

// Callers may pass null when they want no error details. The port methods call this first, so an
// error info used again does not keep the code of an earlier call.
void ClearError(CErrorInfo* errorInfo)
{
    if (errorInfo != nullptr)
    {
        *errorInfo = CErrorInfo();
    }
}

// The text is formatted only when debug logging is on for this layer's level, which keeps the
// transfer path cheap otherwise.
template <class... TArguments>
void LogDebug(const char* format, TArguments... arguments)
{
    const CCommunicationMessageLevel& level = GetCommunicationLevel(kInterfaceLayerType);
    if (IsLogEnabled(LogTypeDebug, level))
    {
        CStdStr text;
        Log(LogTypeDebug, level, text.Format(format, arguments...));
    }
}
}

CGatewayRS232ToWin32::CGatewayRS232ToWin32() : CGatewayIToDrvOf(kProducerName, kDefaultBaudrate, kDefaultTimeout)
{
    // The rates on offer are taken from the handle's own accepted list, so the two cannot drift
    // apart.
    m_baudrates.assign(CDvxRs232Hndl::kAcceptedBaudRates.begin(), CDvxRs232Hndl::kAcceptedBaudRates.end());
}

CGatewayRS232ToWin32::~CGatewayRS232ToWin32() = default;

std::unique_ptr<CGateway> CGatewayRS232ToWin32::Clone() const
{
    // The clone constructs its own handle, so an open port stays with the original and the clone
    // has to open one itself.
    auto clone = std::make_unique<CGatewayRS232ToWin32>();
    clone->CopyFrom(*this);
    return clone;
}

int CGatewayRS232ToWin32::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t,
                                         uintptr_t)
{
    return DispatchCommand<CGatewayRS232ToWin32>(command, lowerLayer, kClassName,
                                                 {{CCommand_I_RS232::kWriteData, &CGatewayRS232ToWin32::WriteData},
                                                  {CCommand_I_RS232::kReadData, &CGatewayRS232ToWin32::ReadData}});
}

bool CGatewayRS232ToWin32::ReadPortNames()
{
    // Held until the method returns, so listing the ports, replacing the handling's list and
    // rebuilding the names form one step for all gateways of the process that list.
    CDvxSingleLock lock(&g_serialEnumerationLock, true);
    CRs232DeviceInfoList listed;
    // The listing goes into a local first: if it fails, the previous records and port names stay
    // as they were.
    if (m_deviceInfoHandling == nullptr || !m_handle.GetDeviceInfos(listed))
    {
        return false;
    }
    // This is a reference to the handling's own list, so the move below replaces the records that
    // OpenPort looks up.
    CRs232DeviceInfoList& records = m_deviceInfoHandling->GetDeviceInfos();
    records = std::move(listed);
    // Without this, each new listing would add its names behind the old ones.
    m_portNames.clear();
    for (const auto& record : records)
    {
        AddPortName(record->GetName());
    }
    return true;
}

bool CGatewayRS232ToWin32::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (m_deviceInfoHandling == nullptr)
    {
        // Without a device-info handling the open fails with the error info left cleared, so no
        // code tells why.
        return false;
    }
    const CRs232DeviceInfo* record = m_deviceInfoHandling->FindDeviceInfo(portName);
    if (record == nullptr || !m_handle.OpenDevice(record))
    {
        // The handle's last error is asked only if an open was really tried. A name that is not
        // listed gives kOpeningPort, while a listed port that the system refuses gives
        // kAccessDenied.
        const bool denied = record != nullptr && m_handle.GetLastError() == CDvxErrorHndl::kAccessDenied;
        SetError(denied ? ErrorCode::kAccessDenied : ErrorCode::kOpeningPort, errorInfo);
        return false;
    }
    // Passing false for changeOnly forces the settings onto the newly opened port, although they
    // equal the stored ones and would otherwise be skipped.
    if (!SetPortSettings(m_currentBaudrate, m_currentTimeout, false, errorInfo))
    {
        // Null is passed on purpose: ClosePort clears the error info it is given, which would wipe
        // the code SetPortSettings has just set.
        ClosePort(nullptr);
        return false;
    }
    return true;
}

bool CGatewayRS232ToWin32::ClosePort(CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (!m_handle.CloseDevice())
    {
        SetError(ErrorCode::kClosingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayRS232ToWin32::ResetPort(CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (!m_handle.PurgeDevice())
    {
        SetError(ErrorCode::kResettingPort, errorInfo);
        return false;
    }
    return true;
}

bool CGatewayRS232ToWin32::GetPortModes(std::vector<CStdStr>* modes, CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (modes == nullptr)
    {
        return false;
    }
    *modes = {"Standard", "EvenParity"};
    return true;
}

bool CGatewayRS232ToWin32::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                           CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    bool result = true;
    // With changeOnly set, the handle is called only if a value differs. With 115200 and 500
    // current, a request for 115200 and 500 succeeds without touching the port, while 115200 and
    // 1000 is sent.
    if (!changeOnly || baudrate != m_currentBaudrate || timeout != m_currentTimeout)
    {
        result = m_handle.SetPortSettings(baudrate, timeout, changeOnly);
        if (result)
        {
            // Stored only once the handle has accepted them, so GetPortSettings and the next
            // comparison never see refused values.
            m_currentBaudrate = baudrate;
            m_currentTimeout = timeout;
        }
        else
        {
            SetError(ErrorCode::kConfiguringPortSettings, errorInfo);
        }
    }
    // Traces the requested values on every path, including a skipped or failed change.
    TracePortSettings(baudrate, timeout);
    return result;
}

bool CGatewayRS232ToWin32::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (baudrate != nullptr)
    {
        *baudrate = m_currentBaudrate;
    }
    if (timeout != nullptr)
    {
        *timeout = m_currentTimeout;
    }
    return true;
}

bool CGatewayRS232ToWin32::SetPortMode(uint16_t mode, CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (!m_handle.SetPortMode(mode))
    {
        SetError(ErrorCode::kConfiguringPortMode, errorInfo);
        return false;
    }
    // Kept only after the handle took the mode; GetPortMode answers from this copy and does not
    // ask the port.
    m_portMode = mode;
    return true;
}

bool CGatewayRS232ToWin32::GetPortMode(uint16_t* mode, CErrorInfo* errorInfo)
{
    ClearError(errorInfo);
    if (mode == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    *mode = m_portMode;
    return true;
}

bool CGatewayRS232ToWin32::WriteData(CCommandRoot& command)
{
    return RunWriteCommand(command, [this](const uint8_t* data, uint32_t count, uint32_t& written,
                                           CErrorInfo& errorInfo) {
        LogDebug("WriteData Buffer Before: NbOfBytesToWrite %i\n", count);
        // An empty write is refused here with kNullPointer before the handle is called.
        if (count == 0)
        {
            SetError(ErrorCode::kNullPointer, &errorInfo);
            return false;
        }
        uint32_t moved = 0;
        const bool result = m_handle.WriteBytes(data, count, &moved);
        // Traced before the result is checked, so a failed write shows up too, with the bytes it
        // did move.
        TraceWriteData(result, data, count, &moved);
        if (!result)
        {
            SetError(ErrorCode::kRs232WriteData, &errorInfo);
            return false;
        }
        written = moved;
        LogDebug("WriteData Buffer End: NbOfBytesToWrite %i NbOfBytesWritten %i\n", count, written);
        return true;
    });
}

bool CGatewayRS232ToWin32::ReadData(CCommandRoot& command)
{
    uint32_t atLeast = 0;
    // atLeast starts at 0, which stands for "not set" below.
    command.GetParameterData(CCommand_I_RS232::kReadAtLeast, &atLeast, sizeof(atLeast));
    return RunReadCommand(command, kMaxReadCount, [this, atLeast](uint8_t* buffer, uint32_t count, uint32_t& received,
                                                                  CErrorInfo& errorInfo) {
        // With count 64, an atLeast of 0 demands all 64 bytes, 10 lets the read end once 10 are
        // there, and 100 is refused as kBadParameter. A count of 0 is caught first, whatever
        // atLeast holds.
        const uint32_t minimum = atLeast == 0 ? count : atLeast;
        if (count == 0)
        {
            SetError(ErrorCode::kNullPointer, &errorInfo);
            return false;
        }
        if (minimum > count)
        {
            SetError(ErrorCode::kBadParameter, &errorInfo);
            return false;
        }
        const bool result = m_handle.ReadBytes(buffer, minimum, count, &received);
        // Has to come before received is reset, so that the trace still shows the bytes of a read
        // that fell short.
        TraceReadData(result, buffer, count, &received);
        if (!result)
        {
            // A failed read reports no bytes, even if some had arrived before the time-out.
            received = 0;
            // A line whose peer has gone is told apart from one that stayed silent.
            SetError(m_handle.GetLastError() == CDvxErrorHndl::kPortNotOpen ? ErrorCode::kPortNotOpen
                                                                             : ErrorCode::kRs232ReadData,
                     &errorInfo);
        }
        return result;
    });
}
