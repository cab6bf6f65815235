/*
 * Supplies the shared half of a driver gateway: stored settings and names, default answers for
 * driver operations, the frames that commands run through and a line trace of transferred bytes. A
 * command first passes RunCommandFrame, which checks the layers and logs; its handler then uses
 * RunLockedCommand, which holds the gateway lock around the driver call and stores the outcome in
 * the command. RunWriteCommand and RunReadCommand build on that and move the parameter data as
 * well. The setters and trace methods take no lock themselves.
 */
#include "interface/GatewayIToDrv.h"

#include "core/error/ErrorCodes.h"
#include "core/layer/LayerManagerBase.h"
#include "core/log/CommunicationLevel.h"
#include "core/log/Log.h"
#include "core/platform/DvxClock.h"
#include "core/platform/DvxCriticalSectionEx.h"
#include "interface/InterfaceErrors.h"
#include "interface/InterfaceManagerEvents.h"

#include <algorithm>

namespace
{
// Layer type of the interface layer among the log's communication levels.
constexpr int kInterfaceLogLayerType = 3;
}

CGatewayIToDrv::CGatewayIToDrv()
{
    m_upperLayer = Layer::Interface;
    // RunCommandFrame compares a given lower-layer object with this value, so by default only an
    // absent one or one numbered Layer::None passes.
    m_lowerLayer = Layer::None;
}

CGatewayIToDrv::~CGatewayIToDrv() = default;

std::unique_ptr<CGateway> CGatewayIToDrv::Clone() const
{
    // CloneGatewayIToDrv passes this on as no gateway, so a class that does not override Clone
    // cannot be duplicated.
    return nullptr;
}

int CGatewayIToDrv::ProcessCommand(CCommandRoot*, CLayerManagerBase*, uint32_t, uintptr_t)
{
    return 0;
}

CGatewayIToDrv& CGatewayIToDrv::Assign(const CGatewayIToDrv& other)
{
    if (&other == this)
    {
        return *this;
    }
    m_upperLayer = other.m_upperLayer;
    m_lowerLayer = other.m_lowerLayer;
    // The parameter set is copied by content and only when both sides have one; otherwise the
    // target keeps what it had, be it a set or none.
    if (m_parameterSet && other.m_parameterSet)
    {
        m_parameterSet->Assign(*other.m_parameterSet);
    }
    m_interfaceObjectName = other.m_interfaceObjectName;
    m_interfaceName = other.m_interfaceName;
    m_portNames = other.m_portNames;
    m_baudrates = other.m_baudrates;
    m_defaultBaudrate = other.m_defaultBaudrate;
    m_defaultTimeout = other.m_defaultTimeout;
    m_currentBaudrate = other.m_currentBaudrate;
    m_currentTimeout = other.m_currentTimeout;
    m_portMode = other.m_portMode;
    m_driverName = other.m_driverName;
    m_deviceFilter = other.m_deviceFilter;
    return *this;
}

bool CGatewayIToDrv::SetDeviceFilter(const CStdStr& driverName, const CStdStr& deviceFilter)
{
    m_driverName = driverName;
    m_deviceFilter = deviceFilter;
    return true;
}

bool CGatewayIToDrv::SetDeviceInfoHandling(CDeviceInfoHandlingBase*)
{
    return true;
}

bool CGatewayIToDrv::SetBaudrateSelection(const std::vector<int32_t>& baudrates)
{
    m_baudrates = baudrates;
    return true;
}

bool CGatewayIToDrv::InitPortSettings(uint32_t baudrate, uint32_t timeout)
{
    m_defaultBaudrate = baudrate;
    m_defaultTimeout = timeout;
    // The defaults are read back through the virtual getter, so a gateway that overrides it
    // decides which values become current, and its answer is the result here.
    return GetDefaultPortSettings(&m_currentBaudrate, &m_currentTimeout);
}

bool CGatewayIToDrv::InitPortMode(uint16_t mode)
{
    m_portMode = mode;
    return true;
}

bool CGatewayIToDrv::ReadPortNames()
{
    return false;
}

bool CGatewayIToDrv::UpdateUsbDeviceInfos(const std::vector<CPortBase*>&)
{
    return true;
}

bool CGatewayIToDrv::RefreshPortNames()
{
    return false;
}

bool CGatewayIToDrv::AddRoute(const CStdStr&)
{
    return false;
}

bool CGatewayIToDrv::RemoveRoute(const CStdStr&)
{
    return false;
}

bool CGatewayIToDrv::OpenInterface(const CStdStr&, CErrorInfo*)
{
    // Operations on the interface as a whole succeed by default, so a driver with nothing to do at
    // that level need not override them; the port operations below answer false until a gateway
    // implements them.
    return true;
}

bool CGatewayIToDrv::ResetInterface(CErrorInfo*)
{
    return true;
}

bool CGatewayIToDrv::CloseInterface(CErrorInfo*)
{
    return true;
}

bool CGatewayIToDrv::OpenPort(const CStdStr&, CErrorInfo*)
{
    return false;
}

bool CGatewayIToDrv::IsPortOpen(const CStdStr&)
{
    return false;
}

bool CGatewayIToDrv::ReloadDevices()
{
    return false;
}

bool CGatewayIToDrv::ClosePort(CErrorInfo*)
{
    return false;
}

bool CGatewayIToDrv::ResetPort(CErrorInfo*)
{
    return false;
}

bool CGatewayIToDrv::GetDefaultPortSettings(uint32_t* baudrate, uint32_t* timeout)
{
    if (baudrate != nullptr)
    {
        *baudrate = m_defaultBaudrate;
    }
    if (timeout != nullptr)
    {
        *timeout = m_defaultTimeout;
    }
    return true;
}

bool CGatewayIToDrv::GetDeviceFilter(CStdStr* driverName, CStdStr* deviceFilter)
{
    if (driverName != nullptr)
    {
        *driverName = m_driverName;
    }
    if (deviceFilter != nullptr)
    {
        *deviceFilter = m_deviceFilter;
    }
    return true;
}

bool CGatewayIToDrv::IsPortName(const CStdStr& name)
{
    return std::find(m_portNames.begin(), m_portNames.end(), name) != m_portNames.end();
}

// Changes the defaults alone; the current settings keep their values, unlike in InitPortSettings.
bool CGatewayIToDrv::SetDefaultPortSettings(uint32_t baudrate, uint32_t timeout)
{
    m_defaultBaudrate = baudrate;
    m_defaultTimeout = timeout;
    return true;
}

bool CGatewayIToDrv::GetDevicePath(const CStdStr&, CStdStr& devicePath)
{
    // Cleared so that a caller never goes on with a path left over from an earlier query.
    devicePath.clear();
    return false;
}

bool CGatewayIToDrv::GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (names == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    *names = m_portNames;
    return true;
}

bool CGatewayIToDrv::GetBaudrateSelection(std::vector<int32_t>* baudrates, CErrorInfo* errorInfo)
{
    if (baudrates == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    *baudrates = m_baudrates;
    return true;
}

bool CGatewayIToDrv::GetPortModes(std::vector<CStdStr>*, CErrorInfo* errorInfo)
{
    SetError(ErrorCode::kInternal, errorInfo);
    return false;
}

bool CGatewayIToDrv::SetPortSettings(uint32_t, uint32_t, bool, CErrorInfo*)
{
    return false;
}

bool CGatewayIToDrv::GetPortSettings(uint32_t*, uint32_t*, CErrorInfo*)
{
    return false;
}

bool CGatewayIToDrv::SetPortMode(uint16_t, CErrorInfo*)
{
    return false;
}

bool CGatewayIToDrv::GetPortMode(uint16_t*, CErrorInfo*)
{
    return false;
}

bool CGatewayIToDrv::SetInterfaceName(const CStdStr& interfaceName)
{
    m_interfaceName = interfaceName;
    return true;
}

bool CGatewayIToDrv::SetInterfaceObjectName(const CStdStr& interfaceObjectName)
{
    m_interfaceObjectName = interfaceObjectName;
    return true;
}

bool CGatewayIToDrv::UpdateDeviceInfos(std::vector<CStdStr>*)
{
    return false;
}

bool CGatewayIToDrv::StartTrace(const CStdStr& fileName, CErrorInfo* errorInfo)
{
    if (m_traceOn)
    {
        return false;
    }
    m_traceOn = true;
    m_traceFileName = fileName;
    if (!m_traceFile && !fileName.empty())
    {
        // Binary mode keeps the CR LF that WriteTraceLine appends as it is; text mode on Windows
        // would expand the LF once more. The stream stays local until it is known to be open, so a
        // failed start leaves no stream in the member.
        auto file = std::make_unique<std::ofstream>(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
        if (file->is_open())
        {
            m_traceLineNumber = 0;
            // Zero means that no line has been written yet; TraceHead then takes the time of the
            // first line as the origin.
            m_traceStartTick = 0;
            m_traceFile = std::move(file);
            return true;
        }
    }
    // Undoes the two assignments made above, so that a failed start can be followed by another
    // attempt.
    m_traceOn = false;
    m_traceFileName.clear();
    SetError(ErrorCode::kInternal, errorInfo);
    return false;
}

bool CGatewayIToDrv::StopTrace()
{
    if (!CloseTraceFile())
    {
        return false;
    }
    m_traceOn = false;
    return true;
}

bool CGatewayIToDrv::SetListenerSource(CEventsSourceBase* listenerSource)
{
    // Only the pointer is kept. NotifyPortListeners follows it later, so the source must outlive
    // the gateway or be replaced by null before it goes.
    m_listenerSource = listenerSource;
    return true;
}

void CGatewayIToDrv::AddPortName(const CStdStr& name)
{
    // New names go to the end and existing ones keep their place, which matters because
    // IsPortNameListEqual compares by position.
    if (std::find(m_portNames.begin(), m_portNames.end(), name) == m_portNames.end())
    {
        m_portNames.push_back(name);
    }
}

bool CGatewayIToDrv::IsPortNameListEqual(std::vector<CStdStr>& names)
{
    // Order counts: a list A, B differs from B, A although it names the same ports.
    const bool equal = names == m_portNames;
    names.clear();
    return equal;
}

void CGatewayIToDrv::TraceWriteData(bool succeeded, const uint8_t* bytes, uint32_t toDo, const uint32_t* done,
                                    const CStdStr& extraText)
{
    if (!m_traceOn || bytes == nullptr || done == nullptr)
    {
        return;
    }
    // A write dumps all bytes handed over, even after a partial transfer: with 8 to do and 5 done,
    // the line says Done 5 and shows 8 bytes.
    TraceData("WriteData", succeeded, bytes, toDo, *done, toDo, extraText);
}

void CGatewayIToDrv::TraceReadData(bool succeeded, const uint8_t* bytes, uint32_t toDo, const uint32_t* done,
                                   const CStdStr& extraText)
{
    if (!m_traceOn || bytes == nullptr || done == nullptr)
    {
        return;
    }
    // The buffer holds the bytes asked for; a count done beyond it is not dumped past its end.
    TraceData("ReadData", succeeded, bytes, toDo, *done, std::min(*done, toDo), extraText);
}

void CGatewayIToDrv::TracePortSettings(uint32_t baudrate, uint32_t timeout)
{
    if (!m_traceOn)
    {
        return;
    }
    CStdStr settings;
    settings.Format("Baudrate=%i, Timeout=%i", static_cast<int>(baudrate), static_cast<int>(timeout));
    WriteTraceLine(TraceHead() + settings);
}

bool CGatewayIToDrv::CloseTraceFile()
{
    if (!m_traceFile)
    {
        return false;
    }
    m_traceFile.reset();
    return true;
}

void CGatewayIToDrv::NotifyPortListeners()
{
    if (m_listenerSource == nullptr)
    {
        return;
    }
    for (CIEventsBase* sink : m_listenerSource->GetSinks())
    {
        // Sinks of other event types may hang on the same source; the cast yields null for them
        // and they are skipped.
        if (auto* events = dynamic_cast<CIInterfaceManagerEvents*>(sink))
        {
            events->OnInterfaceEvent(m_interfaceName);
        }
    }
}

bool CGatewayIToDrv::RunCommandFrame(CCommandRoot* command, CLayerManagerBase* lowerLayer, const char* className,
                                     CFunctionRef<bool(CCommandRoot&)> dispatch, const char* closingText)
{
    if (command == nullptr || command->GetLayer() != m_upperLayer ||
        (lowerLayer != nullptr && lowerLayer->GetLayerNumber() != m_lowerLayer))
    {
        return false;
    }
    const CCommunicationMessageLevel& level = GetCommunicationLevel(kInterfaceLogLayerType);
    // Only the outermost frame of a command writes its IN and OUT lines.
    const int traceFlag = command->GetTraceFlag();
    // The text is built only when the log will take it, which spares the formatting on each
    // command while this level is off.
    if (traceFlag != 0 && IsLogEnabled(LogTypeInfo, level))
    {
        CStdStr text;
        command->GetTraceText(text, className, 0);
        Log(LogTypeInfo, level, text);
    }
    // While the dispatch runs the flag is 0, so a further frame that the same command passes
    // through stays silent.
    command->SetTraceFlag(0);
    const bool result = dispatch(*command);
    if (traceFlag != 0)
    {
        if (IsLogEnabled(LogTypeInfo, level))
        {
            CStdStr text;
            if (closingText != nullptr)
            {
                text = closingText;
            }
            else
            {
                command->GetTraceText(text, className, 1);
            }
            Log(LogTypeInfo, level, text);
        }
        // Set again for the caller, since the flag was cleared above; a command that arrived with
        // 0 keeps 0.
        command->SetTraceFlag(1);
    }
    return result;
}

bool CGatewayIToDrv::RunLockedCommand(CCommandRoot& command, CFunctionRef<bool(CErrorInfo&)> body)
{
    if (!Lock(&command))
    {
        return false;
    }
    CErrorInfo errorInfo;
    const bool result = body(errorInfo);
    // Stored before the lock is released and after failures too, so the command carries the error
    // info along with the answer. Unlock follows once the body has returned, so a body reports
    // failure through its answer.
    command.SetResult(result, &errorInfo);
    Unlock(&command);
    return result;
}

bool CGatewayIToDrv::RunWriteCommand(CCommandRoot& command, WriteFunction write)
{
    return RunLockedCommand(command, [&](CErrorInfo& errorInfo) {
        // The bytes go out from the command's own parameter.
        const CParameter* input = command.GetParameterInfo()->FindParameter(0);
        const uint8_t* data = input != nullptr ? input->GetValueData() : nullptr;
        // The count depends on the pointer, so the writer never gets a length with null data. An
        // empty write still reaches it as null and 0, and the writer decides what that means.
        const uint32_t count = data != nullptr ? input->GetValueLength() : 0;
        uint32_t written = 0;
        const bool result = write(data, count, written, errorInfo);
        // The count starts at 0, so a writer that fails before sending anything reports no bytes
        // written.
        command.SetReturnParameterData(0, &written, sizeof(written));
        return result;
    });
}

bool CGatewayIToDrv::RunReadCommand(CCommandRoot& command, uint32_t maxCount, ReadFunction read)
{
    return RunLockedCommand(command, [&](CErrorInfo& errorInfo) {
        uint32_t count = 0;
        command.GetParameterData(0, &count, sizeof(count));
        uint32_t received = 0;
        bool result = false;
        if (count > maxCount)
        {
            SetError(ErrorCode::kBadParameter, &errorInfo);
        }
        else
        {
            // The buffer only grows and is used under the gateway lock alone. After a read of 100,
            // a read of 10 leaves its size at 100, with older bytes behind the new ones.
            if (m_readBuffer.size() < count)
            {
                m_readBuffer.resize(count);
            }
            // A count of 0 before any larger read leaves the buffer empty, so a reader must accept
            // null together with 0.
            result = read(m_readBuffer.empty() ? nullptr : m_readBuffer.data(), count, received, errorInfo);
        }
        // Capped at the count asked for: a reader that reports 12 for a count of 10 hands over 10
        // bytes. A refused read gets here with 0 received and answers no bytes.
        command.SetReturnParameterData(0, m_readBuffer.data(), std::min<uint32_t>(received, count));
        return result;
    });
}

bool CGatewayIToDrv::GetCurrentPortSettings(uint32_t* baudrate, uint32_t* timeout) const
{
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

void CGatewayIToDrv::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    SetInterfaceError(m_errorHandling.get(), code, errorInfo);
}

// The scope operator in the body is needed: without it, name lookup would stop at this
// one-argument member and the call would not compile.
void CGatewayIToDrv::StampProducer(const char* producerName)
{
    ::StampProducer(m_errorHandling, Layer::Interface, producerName);
}

// Each call uses up a line number and moves the time of the previous line, so it must be made
// exactly once per line written. Numbers are hexadecimal from 0; the eleventh line is 0000000A.
CStdStr CGatewayIToDrv::TraceHead()
{
    CStdStr head;
    head.Format("Line %.8X: Thread %i", m_traceLineNumber, static_cast<int>(DvxGetCurrentThreadId()));
    ++m_traceLineNumber;
    uint32_t elapsed = 0;
    uint32_t sincePrevious = 0;
    // Ticks 1000, 1030 and 1100 on three lines give the pairs 0 and 0, 30 and 30, 100 and 70: time
    // since the first line, then since the previous one.
    if (m_traceStartTick == 0)
    {
        m_traceStartTick = CDvxClock::GetTickCount();
        m_previousTraceTime = 0;
    }
    else
    {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
        // 0x00000010 it gives 32.
        elapsed = CDvxClock::GetTickCount() - m_traceStartTick;
        sincePrevious = elapsed - m_previousTraceTime;
        m_previousTraceTime = elapsed;
    }
    CStdStr times;
    times.Format(" Time: %.8ums, %.8ums; ", elapsed, sincePrevious);
    return head + times;
}

void CGatewayIToDrv::TraceData(const char* direction, bool succeeded, const uint8_t* bytes, uint32_t toDo,
                               uint32_t done, uint32_t dumped, const CStdStr& extraText)
{
    CStdStr line = TraceHead() + direction;
    const char* outcome = succeeded ? " Succeeded" : " Failed";
    line += outcome;
    line += extraText.empty() ? CStdStr(": ") : " (" + extraText + "): ";
    CStdStr counts;
    counts.Format("ToDo %i, Done %i:", static_cast<int>(toDo), static_cast<int>(done));
    line += counts;
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    // Three characters per byte, two digits and a space, reserved at once so that a long dump does
    // not reallocate repeatedly.
    line.reserve(line.size() + 3 * static_cast<size_t>(dumped));
    for (uint32_t i = 0; i < dumped; ++i)
    {
        // High half first: 0x3F gives 3 and then 15, printed as 3F.
        line += kHexDigits[bytes[i] >> 4];
        line += kHexDigits[bytes[i] & 0x0F];
        line += ' ';
    }
    WriteTraceLine(line);
}

int CGatewayIToDrv::WriteTraceLine(const CStdStr& line)
{
    // Lines are dropped silently while the trace is on without a file, as after CloseTraceFile.
    if (!m_traceFile)
    {
        return 0;
    }
    *m_traceFile << line << "\r\n";
    // Flushed line by line, so that the lines written so far are not lost in the stream's buffer
    // if the process ends abruptly.
    m_traceFile->flush();
    return 1;
}

std::unique_ptr<CGatewayIToDrv> CloneGatewayIToDrv(const CGatewayIToDrv* gateway)
{
    if (gateway == nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<CGateway> clone = gateway->Clone();
    auto* driverGateway = dynamic_cast<CGatewayIToDrv*>(clone.get());
    if (driverGateway == nullptr)
    {
        return nullptr;
    }
    // Ownership is given up only after the cast has succeeded; on the early return above, the
    // clone is still owned and gets destroyed.
    clone.release();
    return std::unique_ptr<CGatewayIToDrv>(driverGateway);
}
