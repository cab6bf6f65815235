/*
 * Runs the open, settings, trace and command calls of one port through the gateway it owns, and
 * keeps the names, the reopen flag and the borrowed journal and event source beside it. The base
 * makes no gateway from nothing: one arrives through a leaf or as a clone in the copy constructor.
 * OpenPort needs that gateway and a successful ClosePort deletes it, after which the forwarding
 * calls fail. Some of these fail with a bare false, while others also put kInternal into the
 * caller's error info, so a false answer does not prove that an error was set.
 */
#include "interface/PortBase.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "interface/InterfaceErrors.h"

namespace
{
// Both flag changes log through here. The format must hold exactly one %s, which takes the port
// name.
void LogReopenFlag(const char* format, const CStdStr& portName)
{
    const CUserDefinedMessageLevel level("HotPlugIn");
    // The text is built only when the level is enabled, so a flag change costs no formatting
    // otherwise.
    if (IsLogEnabled(LogTypeInfo, level))
    {
        CStdStr text;
        FormatWithString(text, format, portName);
        Log(LogTypeInfo, level, text);
    }
}
}

CPortBase::CPortBase()
{
    // A virtual call in a constructor does not reach a leaf's override, so the qualified name
    // states what runs anyway. A leaf that wants its own producer stamp has to set it in its own
    // constructor.
    CPortBase::InitErrorHandling();
}

// The copy gets a gateway of its own, so closing the copy leaves the source's gateway in place.
// The journal and the event source are plain pointers that both ports then share, and their owner
// must keep them alive for both.
CPortBase::CPortBase(const CPortBase& source)
    : m_gateway(CloneGatewayIToDrv(source.m_gateway.get())),
      m_journal(source.m_journal),
      m_eventsSource(source.m_eventsSource),
      m_interfaceName(source.m_interfaceName),
      m_portName(source.m_portName),
      m_reopenFlag(source.m_reopenFlag)
{
    // The error handling is not copied, so a stamp that the source carried is missing here until a
    // leaf sets it again.
    CPortBase::InitErrorHandling();
}

// Frees the gateway and the error handling; the journal and the event source are not owned and
// stay untouched.
CPortBase::~CPortBase() = default;

std::unique_ptr<CPortBase> CPortBase::Clone()
{
    return nullptr;
}

// Compares with the stored name only, whereas IsPortName asks the gateway.
bool CPortBase::HasPortName(const CStdStr& name) const
{
    return m_portName == name;
}

bool CPortBase::InitGateway(const CStdStr&, CGatewayIToDrv*)
{
    return false;
}

bool CPortBase::SetGateway(CGatewayIToDrv*)
{
    return true;
}

bool CPortBase::SetDeviceInfoHandling(CDeviceInfoHandlingBase*)
{
    return true;
}

// The name is kept even without a gateway, and the answer is true in both cases. A gateway that
// arrives later is not told the name by this call.
bool CPortBase::SetInterfaceName(const CStdStr& interfaceName)
{
    m_interfaceName = interfaceName;
    if (m_gateway)
    {
        m_gateway->SetInterfaceName(interfaceName);
    }
    return true;
}

bool CPortBase::SetBaudrateSelection(const std::vector<int32_t>& baudrates)
{
    return m_gateway && m_gateway->SetBaudrateSelection(baudrates);
}

bool CPortBase::InitPortSettings(uint32_t baudrate, uint32_t timeout)
{
    return m_gateway && m_gateway->InitPortSettings(baudrate, timeout);
}

bool CPortBase::InitPortMode(uint16_t mode)
{
    return m_gateway && m_gateway->InitPortMode(mode);
}

// The driver opens first and the name is taken last, so a failed open leaves the previous port
// name in place.
bool CPortBase::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    if (!m_gateway || !m_gateway->OpenPort(portName, errorInfo))
    {
        return false;
    }
    // The port works with the time-out its interface was given (a family's default, or the
    // setting a reopened handle had). A driver whose port keeps settings of its own, as a CAN
    // adapter's channel does from its construction, would go on with those: it is told now.
    uint32_t currentTimeout = 0;
    uint32_t baudrate = 0;
    uint32_t timeout = 0;
    m_gateway->GetCurrentPortSettings(nullptr, &currentTimeout);
    // For example, with a current time-out of 500 and a port that reports 1000, the port is set to
    // 500 with the baud rate just read, which therefore stays as it was. Equal time-outs cause no
    // write. The result of the write is not looked at: the port counts as opened either way.
    if (m_gateway->GetPortSettings(&baudrate, &timeout, nullptr) && timeout != currentTimeout)
    {
        m_gateway->SetPortSettings(baudrate, currentTimeout, false, nullptr);
    }
    // A handle's copy carries the name from its registration on, and other threads read it
    // there: it is written only when it changes.
    if (m_portName != portName)
    {
        m_portName = portName;
    }
    return true;
}

bool CPortBase::IsPortOpen(const CStdStr& portName, CErrorInfo*)
{
    return m_gateway && m_gateway->IsPortOpen(portName);
}

bool CPortBase::ClosePort(CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    // A failed close keeps the gateway, so the call can be repeated. After a successful one a
    // second call ends in the branch above with kInternal.
    if (!m_gateway->ClosePort(errorInfo))
    {
        return false;
    }
    m_gateway.reset();
    return true;
}

// Only records the wish to reopen; nothing is closed or opened here. The USB device cache sets the
// flag on the port whose name matches a device that it saw again, and the flag stays 1 until
// ResetReopenFlag.
bool CPortBase::SetReopenFlag()
{
    m_reopenFlag = 1;
    LogReopenFlag("SetReopen Flag: Port %s", m_portName);
    return true;
}

bool CPortBase::ResetReopenFlag()
{
    m_reopenFlag = 0;
    LogReopenFlag("ResetReopen Flag: Port %s", m_portName);
    return true;
}

int CPortBase::GetReopenFlag() const
{
    return m_reopenFlag;
}

bool CPortBase::ReloadDevices()
{
    return m_gateway && m_gateway->ReloadDevices();
}

// The error info is filled only when the gateway is missing. The gateway's own call takes none, so
// its failure shows in the return value alone.
bool CPortBase::GetDefaultPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->GetDefaultPortSettings(baudrate, timeout);
}

bool CPortBase::ResetPort(CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->ResetPort(errorInfo);
}

bool CPortBase::IsPortName(const CStdStr& name)
{
    return m_gateway && m_gateway->IsPortName(name);
}

bool CPortBase::SetDefaultPortSettings(uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->SetDefaultPortSettings(baudrate, timeout);
}

bool CPortBase::GetDevicePath(const CStdStr& portName, CStdStr* devicePath, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    // The gateway takes the path by reference, so a null pointer has to be caught before it is
    // dereferenced. As the gateway is checked first, a call that lacks both reports kInternal.
    if (devicePath == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return m_gateway->GetDevicePath(portName, *devicePath);
}

bool CPortBase::UpdatePortNames(CErrorInfo* errorInfo)
{
    SetError(ErrorCode::kFunctionNotSupported, errorInfo);
    return false;
}

bool CPortBase::UpdateUsbDeviceInfos(const std::vector<CPortBase*>& openPorts, CErrorInfo*)
{
    return m_gateway && m_gateway->UpdateUsbDeviceInfos(openPorts);
}

// The open ports are not passed on, unlike in UpdateUsbDeviceInfos, whose gateway call receives
// them.
bool CPortBase::RefreshPortNames(const std::vector<CPortBase*>&, CErrorInfo*)
{
    return m_gateway && m_gateway->RefreshPortNames();
}

bool CPortBase::GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->GetPortNames(names, errorInfo);
}

bool CPortBase::GetBaudrateSelection(std::vector<int32_t>* baudrates, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->GetBaudrateSelection(baudrates, errorInfo);
}

bool CPortBase::GetPortModes(std::vector<CStdStr>* modes, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->GetPortModes(modes, errorInfo);
}

bool CPortBase::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->GetPortSettings(baudrate, timeout, errorInfo);
}

bool CPortBase::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool changeOnly, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->SetPortSettings(baudrate, timeout, changeOnly, errorInfo);
}

bool CPortBase::GetPortMode(uint16_t* mode, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->GetPortMode(mode, errorInfo);
}

bool CPortBase::SetPortMode(uint16_t mode, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->SetPortMode(mode, errorInfo);
}

bool CPortBase::SetPortName(const CStdStr& portName)
{
    m_portName = portName;
    return true;
}

bool CPortBase::GetPortName(CStdStr* portName) const
{
    if (portName == nullptr)
    {
        return false;
    }
    *portName = m_portName;
    return true;
}

bool CPortBase::GetInterfaceName(CStdStr* interfaceName) const
{
    if (interfaceName == nullptr)
    {
        return false;
    }
    *interfaceName = m_interfaceName;
    return true;
}

bool CPortBase::GetDeviceFilter(CStdStr* driverName, CStdStr* deviceFilter)
{
    return m_gateway && m_gateway->GetDeviceFilter(driverName, deviceFilter);
}

bool CPortBase::ExecuteCommand(CCommandRoot* command, uintptr_t transactionHandle)
{
    if (command == nullptr)
    {
        return false;
    }
    // The command holds plain pointers to the gateway and the journal, so both are taken back
    // after the run. Otherwise a command kept longer than the port would point at a gateway that
    // ClosePort has deleted.
    command->SetGateway(m_gateway.get());
    command->SetJournal(m_journal);
    const int result = command->Execute(nullptr, 0, transactionHandle);
    command->SetGateway(nullptr);
    command->SetJournal(nullptr);
    return result != 0;
}

bool CPortBase::GetCommandInfo(CStdStr*)
{
    return false;
}

void CPortBase::SetJournal(CCommandJournal* journal)
{
    m_journal = journal;
}

// The handle is not looked at: the port has a single journal pointer, and whichever overload ran
// last decides it.
bool CPortBase::SetJournal(uint32_t, CCommandJournal* journal)
{
    m_journal = journal;
    return false;
}

void CPortBase::ResetJournal()
{
    m_journal = nullptr;
}

bool CPortBase::ResetJournal(uint32_t)
{
    m_journal = nullptr;
    return false;
}

bool CPortBase::StartTrace(const CStdStr& fileName, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->StartTrace(fileName, errorInfo);
}

bool CPortBase::StopTrace(CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->StopTrace();
}

// Replaces the object, so a pointer obtained earlier from GetErrorHandling is no longer valid and
// a producer stamp has to be set again.
bool CPortBase::InitErrorHandling()
{
    m_errorHandling = std::make_unique<CErrorHandling>();
    return true;
}

bool CPortBase::DeleteErrorHandling()
{
    m_errorHandling.reset();
    return true;
}

void CPortBase::SetEventsSource(CInterfaceManagerEvents* eventsSource)
{
    m_eventsSource = eventsSource;
}

void CPortBase::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    SetInterfaceError(m_errorHandling.get(), code, errorInfo);
}

// The leading :: in the body is needed, because inside the class the plain name finds this method
// and hides the free function.
void CPortBase::StampProducer(const char* producerName)
{
    ::StampProducer(m_errorHandling, Layer::Interface, producerName);
}
