/*
 * Carries out interface operations mostly by passing them on: adapter-wide calls go to the owned
 * gateway, calls on a given port go to that port, and calls by port name go to the template that
 * FindPort picks from m_ports. A missing gateway, port or template ends such a call with false, in
 * many cases with an error code as well. Settings for the whole interface run over the templates
 * and join their results. Nothing here creates a gateway or adds a template, so derived classes
 * must do so before those calls can succeed. A successful CloseInterface drops the gateway, and
 * later gateway calls fail.
 */
#include "interface/InterfaceBase.h"

#include "core/error/ErrorCodes.h"
#include "core/log/Log.h"
#include "core/text/AppendUniqueNames.h"
#include "interface/InterfaceErrors.h"
#include "interface/InterfaceKinds.h"

// Virtual calls do not reach a derived class from a constructor, so only the plain error handling
// is made here; a leaf has to run its own InitErrorHandling to add its stamp.
CInterfaceBase::CInterfaceBase()
{
    CInterfaceBase::InitErrorHandling();
}

// The journal and the events source are shared as raw pointers, so both must outlive the copies
// too. As m_ports starts empty, look-ups by port name on a copy fail with kBadPortName until
// templates are added.
CInterfaceBase::CInterfaceBase(const CInterfaceBase& source)
    : m_instanceKey(source.m_instanceKey),
      m_gateway(CloneGatewayIToDrv(source.m_gateway.get())),
      m_journal(source.m_journal),
      m_eventsSource(source.m_eventsSource),
      m_interfaceName(source.m_interfaceName),
      m_optionWord(source.m_optionWord),
      m_className(source.m_className)
{
    CInterfaceBase::InitErrorHandling();
}

CInterfaceBase::~CInterfaceBase() = default;

// A class that does not override this cannot be registered: RegisterHandle takes the null as a
// failed copy and answers 0.
std::unique_ptr<CInterfaceBase> CInterfaceBase::Clone() const
{
    return nullptr;
}

// Gateway, templates and option word are left out on purpose of identity: an opened copy still
// equals the unopened original, which is how the handle registry finds an interface that is
// already open.
bool CInterfaceBase::IsEqual(const CInterfaceBase* other) const
{
    return other != nullptr && other->m_interfaceName == m_interfaceName && other->m_instanceKey == m_instanceKey;
}

// The gateway is told as well, so that both carry the same name. The templates are not renamed,
// and FindPort matches their interface names against this one, so the two have to agree.
bool CInterfaceBase::SetInterfaceName(const CStdStr& interfaceName)
{
    m_interfaceName = interfaceName;
    if (m_gateway)
    {
        m_gateway->SetInterfaceObjectName(interfaceName);
    }
    return true;
}

bool CInterfaceBase::InitPort(const CStdStr&, CErrorInfo*)
{
    return false;
}

bool CInterfaceBase::InitPorts(CErrorInfo*)
{
    return false;
}

bool CInterfaceBase::SetBaudrateSelection(const std::vector<int32_t>& baudrates)
{
    bool result = true;
    for (const auto& port : m_ports)
    {
        // The call stands before "&& result", so a failure does not skip the templates after it.
        // If the second of three fails, the third is still set and the answer is false.
        result = port->SetBaudrateSelection(baudrates) && result;
    }
    return result;
}

bool CInterfaceBase::InitPortSettings(uint32_t baudrate, uint32_t timeout)
{
    // An interface without a gateway counts as a success here, because its templates alone can
    // take the settings.
    bool result = !m_gateway || m_gateway->InitPortSettings(baudrate, timeout);
    for (const auto& port : m_ports)
    {
        result = port->InitPortSettings(baudrate, timeout) && result;
    }
    return result;
}

bool CInterfaceBase::OpenInterface(CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->OpenInterface(m_interfaceName, errorInfo);
}

bool CInterfaceBase::OpenPort(CPortBase* port, const CStdStr& portName, CErrorInfo* errorInfo)
{
    if (port == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    // The port gets the gateway before it opens, and is not opened when it refuses it. The pointer
    // may be null for an interface without a gateway, and ownership stays with this object.
    return port->SetGateway(m_gateway.get()) && port->OpenPort(portName, errorInfo);
}

bool CInterfaceBase::CloseInterface(CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    // A failed close keeps the gateway, so the caller can try again.
    if (!m_gateway->CloseInterface(errorInfo))
    {
        return false;
    }
    // From here on opening, closing or resetting the interface reports kInternal until a new
    // gateway is set. A port that was handed this pointer in OpenPort must no longer use it.
    m_gateway.reset();
    return true;
}

bool CInterfaceBase::ClosePort(CPortBase* port, CErrorInfo* errorInfo)
{
    if (port == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return port->ClosePort(errorInfo);
}

bool CInterfaceBase::ResetInterface(CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->ResetInterface(errorInfo);
}

bool CInterfaceBase::IsPortOpen(CPortBase* port, const CStdStr& portName, CErrorInfo* errorInfo)
{
    if (port == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return port->IsPortOpen(portName, errorInfo);
}

bool CInterfaceBase::GetDefaultPortSettings(const CStdStr& portName, uint32_t* baudrate, uint32_t* timeout,
                                            CErrorInfo* errorInfo)
{
    CPortBase* port = nullptr;
    // The search uses this interface's own name together with the port name, so a template filed
    // under another interface name is not considered.
    if (!FindPort(m_interfaceName, portName, &port))
    {
        SetError(ErrorCode::kBadPortName, errorInfo);
        return false;
    }
    return port->GetDefaultPortSettings(baudrate, timeout, errorInfo);
}

// The gateway's answer is final, even when it is false; the first template is asked only when
// there is no gateway. With neither, the out values stay untouched.
bool CInterfaceBase::GetDefaultPortSettings(uint32_t* baudrate, uint32_t* timeout)
{
    if (m_gateway)
    {
        return m_gateway->GetDefaultPortSettings(baudrate, timeout);
    }
    if (!m_ports.empty())
    {
        return m_ports.front()->GetDefaultPortSettings(baudrate, timeout, nullptr);
    }
    return false;
}

bool CInterfaceBase::SetDefaultPortSettings(const CStdStr& portName, uint32_t baudrate, uint32_t timeout,
                                            CErrorInfo* errorInfo)
{
    CPortBase* port = nullptr;
    if (!FindPort(m_interfaceName, portName, &port))
    {
        SetError(ErrorCode::kBadPortName, errorInfo);
        return false;
    }
    return port->SetDefaultPortSettings(baudrate, timeout, errorInfo);
}

bool CInterfaceBase::SetDefaultPortSettings(uint32_t baudrate, uint32_t timeout, CErrorInfo* errorInfo)
{
    // The gateway call takes no error info, so its failure shows only in the result. The templates
    // share one error info, which more than one of them may write to.
    bool result = !m_gateway || m_gateway->SetDefaultPortSettings(baudrate, timeout);
    for (const auto& port : m_ports)
    {
        result = port->SetDefaultPortSettings(baudrate, timeout, errorInfo) && result;
    }
    return result;
}

bool CInterfaceBase::ResetPort(CPortBase* port, CErrorInfo* errorInfo)
{
    if (port == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return port->ResetPort(errorInfo);
}

// Despite the name, this compares the interface name of the templates, not their port names. Where
// several share the name, the lowest position wins.
bool CInterfaceBase::GetPortIndex(const CStdStr& name, int16_t* index) const
{
    for (size_t position = 0; position < m_ports.size(); ++position)
    {
        CStdStr interfaceName;
        m_ports[position]->GetInterfaceName(&interfaceName);
        if (interfaceName.CompareNoCase(name.c_str()) == 0)
        {
            if (index != nullptr)
            {
                *index = static_cast<int16_t>(position);
            }
            return true;
        }
    }
    if (index != nullptr)
    {
        *index = -1;
    }
    return false;
}

// The pointer handed out is borrowed from m_ports and ends with DeletePorts or with this object. A
// null out pointer turns the call into a plain test for existence.
bool CInterfaceBase::FindPort(const CStdStr& interfaceName, const CStdStr& portName, CPortBase** port) const
{
    for (const auto& candidate : m_ports)
    {
        CStdStr candidateInterface;
        candidate->GetInterfaceName(&candidateInterface);
        if (candidateInterface.CompareNoCase(interfaceName.c_str()) == 0 && candidate->IsPortName(portName))
        {
            if (port != nullptr)
            {
                *port = candidate.get();
            }
            return true;
        }
    }
    return false;
}

// The base keeps no entries of its own, so adding and removing both succeed without effect.
bool CInterfaceBase::AddPortEntry(const CStdStr&)
{
    return true;
}

bool CInterfaceBase::RemovePortEntry(const CStdStr&)
{
    return true;
}

bool CInterfaceBase::UpdatePortNames(CErrorInfo* errorInfo)
{
    for (const auto& port : m_ports)
    {
        // Stops at the first failure, unlike UpdatePorts: the templates after it keep the names
        // they had.
        if (!port->UpdatePortNames(errorInfo))
        {
            return false;
        }
    }
    return true;
}

bool CInterfaceBase::UpdatePorts(const std::vector<CPortBase*>& openPorts, CErrorInfo* errorInfo)
{
    bool result = true;
    for (const auto& port : m_ports)
    {
        // Two separate passes, so that the device infos of all templates are updated before the
        // first one refreshes its names. The second pass runs even if the first had failures.
        result = port->UpdateUsbDeviceInfos(openPorts, errorInfo) && result;
    }
    for (const auto& port : m_ports)
    {
        result = port->RefreshPortNames(openPorts, errorInfo) && result;
    }
    return result;
}

bool CInterfaceBase::GetPortNames(std::vector<CStdStr>* names, CErrorInfo* errorInfo)
{
    if (names == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    names->clear();
    for (const auto& port : m_ports)
    {
        std::vector<CStdStr> portNames;
        // A template that cannot list its ports is passed over and its error dropped. The call
        // still answers true, so an empty list is a valid result and no sign of failure.
        if (port->GetPortNames(&portNames, nullptr))
        {
            AppendUniqueNames(names, &portNames);
        }
    }
    SortNames(*names);
    return true;
}

CStdStr CInterfaceBase::DescribePortSource() const
{
    return CStdStr();
}

void CInterfaceBase::ReportUnlistedPort(const CStdStr& portName)
{
    std::vector<CStdStr> names;
    // No error info is passed because the log line is the report; if the listing fails, the line
    // just shows no ports.
    GetPortNames(&names, nullptr);
    CStdStr text = "Interface \"" + m_interfaceName + "\" offers no port \"" + portName + "\" (its ports: " +
                   QuoteNames(names) + ")";
    const CStdStr source = DescribePortSource();
    if (!source.empty())
    {
        text += "; " + source;
    }
    Log(LogTypeError, CUserDefinedMessageLevel("Interface"), text);
}

bool CInterfaceBase::GetPortModes(std::vector<CStdStr>* modes, CErrorInfo* errorInfo)
{
    if (!m_gateway)
    {
        SetError(ErrorCode::kInternal, errorInfo);
        return false;
    }
    return m_gateway->GetPortModes(modes, errorInfo);
}

bool CInterfaceBase::GetBaudrateSelection(const CStdStr& portName, std::vector<int32_t>* baudrates,
                                          CErrorInfo* errorInfo)
{
    CPortBase* port = nullptr;
    if (!FindPort(m_interfaceName, portName, &port))
    {
        SetError(ErrorCode::kBadPortName, errorInfo);
        return false;
    }
    return port->GetBaudrateSelection(baudrates, errorInfo);
}

bool CInterfaceBase::GetPortSettings(CPortBase* port, uint32_t* baudrate, uint32_t* timeout, CErrorInfo* errorInfo)
{
    if (port == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return port->GetPortSettings(baudrate, timeout, errorInfo);
}

bool CInterfaceBase::SetPortSettings(CPortBase* port, uint32_t baudrate, uint32_t timeout, bool changeOnly,
                                     CErrorInfo* errorInfo)
{
    if (port == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return port->SetPortSettings(baudrate, timeout, changeOnly, errorInfo);
}

// A null pointer is accepted and still answers true, whereas GetInterfaceName answers false for
// one.
bool CInterfaceBase::GetOptionWord(uint16_t* value) const
{
    if (value != nullptr)
    {
        *value = m_optionWord;
    }
    return true;
}

bool CInterfaceBase::SetOptionWord(uint16_t value)
{
    m_optionWord = value;
    return true;
}

bool CInterfaceBase::GetInterfaceName(CStdStr* interfaceName) const
{
    if (interfaceName == nullptr)
    {
        return false;
    }
    *interfaceName = m_interfaceName;
    return true;
}

bool CInterfaceBase::GetPortName(const CPortBase* port, CStdStr* portName) const
{
    return port != nullptr && port->GetPortName(portName);
}

// A null port gives false without an error code, since there is no error info to put one in.
bool CInterfaceBase::ExecuteCommand(CCommandRoot* command, CPortBase* port, uintptr_t transactionHandle)
{
    return port != nullptr && port->ExecuteCommand(command, transactionHandle);
}

// Without a gateway the mode is not kept for later; the call answers false and must be repeated
// once there is one.
bool CInterfaceBase::SetMode(int mode)
{
    return m_gateway && m_gateway->SetMode(mode);
}

bool CInterfaceBase::StartTrace(CPortBase* port, const CStdStr& fileName, CErrorInfo* errorInfo)
{
    if (port == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return port->StartTrace(fileName, errorInfo);
}

bool CInterfaceBase::StopTrace(CPortBase* port, CErrorInfo* errorInfo)
{
    if (port == nullptr)
    {
        SetError(ErrorCode::kNullPointer, errorInfo);
        return false;
    }
    return port->StopTrace(errorInfo);
}

// Replaces and deletes any earlier object, so a pointer taken from GetErrorHandling before this
// call must not be used after it.
bool CInterfaceBase::InitErrorHandling()
{
    m_errorHandling = std::make_unique<CErrorHandling>();
    return true;
}

// GetErrorHandling answers null from here until InitErrorHandling runs again.
bool CInterfaceBase::DeleteErrorHandling()
{
    m_errorHandling.reset();
    return true;
}

bool CInterfaceBase::SetInstanceKey(int32_t instanceKey)
{
    m_instanceKey = instanceKey;
    return true;
}

bool CInterfaceBase::SetDeviceInfoHandling(CDeviceInfoHandlingBase*)
{
    return true;
}

bool CInterfaceBase::GetInterfaceNames(const CStdStr&, std::vector<CStdStr>* names)
{
    if (names == nullptr)
    {
        return false;
    }
    // Appends without clearing, so several interfaces can gather their names in one list; calling
    // twice with the same list enters the name twice. GetPortNames, by contrast, clears its list
    // first.
    names->push_back(m_interfaceName);
    return true;
}

bool CInterfaceBase::GetInterfaceNames(std::vector<CStdStr>* names)
{
    if (names == nullptr)
    {
        return false;
    }
    names->push_back(m_interfaceName);
    return true;
}

// Only the templates present now are told, so one added later needs the journal passed to it
// separately. The journal is not owned; call ResetJournal before it is destroyed.
void CInterfaceBase::SetJournal(CCommandJournal* journal)
{
    m_journal = journal;
    for (const auto& port : m_ports)
    {
        port->SetJournal(journal);
    }
}

void CInterfaceBase::ResetJournal()
{
    m_journal = nullptr;
    for (const auto& port : m_ports)
    {
        port->ResetJournal();
    }
}

// Kept in this object alone; unlike the journal, it is not passed on to the templates.
void CInterfaceBase::SetEventsSource(CInterfaceManagerEvents* eventsSource)
{
    m_eventsSource = eventsSource;
}

// Ends every pointer that FindPort gave out. Look-ups by port name then report kBadPortName, while
// calls that loop over the templates have nothing left to do.
void CInterfaceBase::DeletePorts()
{
    m_ports.clear();
}

bool CInterfaceBase::HasDriverRoute() const
{
    return true;
}

// Uses the error handling made last, so a code carries a leaf's stamp only after that leaf's
// InitErrorHandling has run.
void CInterfaceBase::SetError(uint32_t code, CErrorInfo* errorInfo) const
{
    SetInterfaceError(m_errorHandling.get(), code, errorInfo);
}
