/*
 * Stands in for a hardware driver so that the interface layer can be opened, closed and commanded
 * without a device. The interface builds a gateway of its own and one port template, and the
 * template builds a second gateway that offers the port names. Both gateways and their clones
 * share one SFakeDriver through a shared_ptr, so a test sets failures there and reads the counts
 * there, whichever copy did the work. The open flag and the current settings belong to each single
 * gateway instead.
 */
#include "FakeRoute.h"

#include "core/command/ParameterBase.h"
#include "core/error/ErrorCodes.h"
#include "interface/InterfaceErrors.h"
#include "support/StandardOutputLogSettings.h"

#include <gtest/gtest.h>

namespace
{
// The settings store of the whole test program lives in a temporary folder, whose log sends the
// Info lines of the reopen path ("HotPlugIn") to standard output.
testing::Environment* const kSettingsRoot =
    testing::AddGlobalTestEnvironment(new CStandardOutputLogEnvironment("HotPlugIn"));
}

// The parameter has to be declared before SetKeepLock can store a value at index 0.
CFakeCommand::CFakeCommand(uint8_t keepLock, uint32_t owner)
{
    SetCommand("Fake WriteData", kId);
    AddParameter(0, "keepLock", ParameterType::UInt8);
    SetKeepLock(keepLock);
    GetLayerParameterStack()->SetLockOwner(owner);
}

void CFakeCommand::SetKeepLock(uint8_t keepLock)
{
    SetParameterData(0, &keepLock, 1);
}

CFakeGateway::CFakeGateway(std::shared_ptr<SFakeDriver> driver, std::vector<CStdStr> portNames)
    : m_driver(std::move(driver)),
      m_offeredPorts(std::move(portNames))
{
    CFakeGateway::InitErrorHandling();
    InitPortSettings(115200, 500);
}

// Assign comes from the base and cannot reach m_portOpen, so the clone of an open gateway starts
// closed. It still counts into the same driver record.
std::unique_ptr<CGateway> CFakeGateway::Clone() const
{
    auto clone = std::make_unique<CFakeGateway>(m_driver, m_offeredPorts);
    clone->Assign(*this);
    return clone;
}

int CFakeGateway::ProcessCommand(CCommandRoot* command, CLayerManagerBase* lowerLayer, uint32_t, uintptr_t)
{
    // An id other than kId makes the lambda return false before RunFakeCommand is reached. The
    // command then ends as unsupported and the driver's counts stay as they were.
    return RunCommandFrame(command, lowerLayer, "CFakeGateway", [this](CCommandRoot& frameCommand) {
        return frameCommand.GetCommandId() == CFakeCommand::kId && RunFakeCommand(frameCommand);
    });
}

bool CFakeGateway::InitErrorHandling()
{
    StampProducer("GatewayFakeToDriver");
    return true;
}

bool CFakeGateway::ReadPortNames()
{
    // Names that came in through Assign are dropped here, so a read leaves just what this gateway
    // was built to offer.
    m_portNames.clear();
    for (const CStdStr& name : m_offeredPorts)
    {
        AddPortName(name);
    }
    return true;
}

bool CFakeGateway::OpenInterface(const CStdStr&, CErrorInfo* errorInfo)
{
    if (m_driver->failInterfaceOpen)
    {
        SetError(ErrorCode::kOpeningInterface, errorInfo);
        return false;
    }
    ++m_driver->interfaceOpens;
    return true;
}

bool CFakeGateway::CloseInterface(CErrorInfo*)
{
    ++m_driver->interfaceCloses;
    return true;
}

bool CFakeGateway::OpenPort(const CStdStr& portName, CErrorInfo* errorInfo)
{
    // The order of the tests matters: a refusal by the flag or for an unknown name uses up none of
    // the planned failures. fetch_sub returns the old value, so with failingPortOpens at 2 the
    // next two opens see 2 and 1 and fail, and the third sees 0 and succeeds. The counter then
    // goes on below zero, so a test has to store a new number rather than add to it.
    if (m_driver->failPortOpen || !IsPortName(portName) || m_driver->failingPortOpens.fetch_sub(1) > 0)
    {
        SetError(ErrorCode::kOpeningPort, errorInfo);
        return false;
    }
    ++m_driver->portOpens;
    m_portOpen = true;
    return true;
}

bool CFakeGateway::ReloadDevices()
{
    ++m_driver->reloads;
    return m_driver->reloadDevices;
}

// A port that is not open cannot be closed. After a forced failure m_portOpen stays true, so the
// close can be tried again once the flag is cleared.
bool CFakeGateway::ClosePort(CErrorInfo* errorInfo)
{
    if (m_driver->failPortClose || !m_portOpen)
    {
        SetError(ErrorCode::kClosingPort, errorInfo);
        return false;
    }
    ++m_driver->portCloses;
    m_portOpen = false;
    return true;
}

// The name is ignored because a gateway tracks a single port with one flag.
bool CFakeGateway::IsPortOpen(const CStdStr&)
{
    return m_portOpen;
}

bool CFakeGateway::GetPortSettings(uint32_t* baudrate, uint32_t* timeout, CErrorInfo*)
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

bool CFakeGateway::SetPortSettings(uint32_t baudrate, uint32_t timeout, bool, CErrorInfo*)
{
    m_currentBaudrate = baudrate;
    m_currentTimeout = timeout;
    return true;
}

bool CFakeGateway::RunFakeCommand(CCommandRoot& command)
{
    if (!Lock(&command))
    {
        return false;
    }
    // The increment returns the new value, so a command that enters while another is still inside
    // sees 2 and records an overlap.
    if (++m_driver->running > 1)
    {
        ++m_driver->overlaps;
    }
    ++m_driver->commands;
    // Zero is the value that releases the lock, so it also applies if the read below stores
    // nothing.
    uint8_t keepLock = 0;
    command.GetParameterData(0, &keepLock, 1);
    // The count must fall before Unlock. Otherwise the next owner could take the lock, still find
    // the count raised and record an overlap that did not happen.
    --m_driver->running;
    command.SetResult(1, nullptr);
    if (keepLock == 0)
    {
        Unlock(&command);
    }
    return true;
}

CFakePort::CFakePort(std::shared_ptr<SFakeDriver> driver, std::vector<CStdStr> portNames)
    : m_driver(std::move(driver)),
      m_portNames(std::move(portNames))
{
    CFakePort::InitErrorHandling();
}

CFakePort::CFakePort(CFakePort& source)
    : CPortBase(source),
      m_driver(source.m_driver),
      m_portNames(source.m_portNames)
{
    CFakePort::InitErrorHandling();
    // Clearing comes after the base has been built from the source, which needs the name until
    // then. This is why the constructor takes a non-const reference.
    source.m_portName.clear();
}

std::unique_ptr<CPortBase> CFakePort::Clone()
{
    // The copying constructor is private, so make_unique could not call it.
    return std::unique_ptr<CPortBase>(new CFakePort(*this));
}

bool CFakePort::InitGateway(const CStdStr&, CGatewayIToDrv*)
{
    auto gateway = std::make_unique<CFakeGateway>(m_driver, m_portNames);
    gateway->SetInterfaceName(m_interfaceName);
    if (!gateway->ReadPortNames())
    {
        return false;
    }
    // The new gateway replaces the old one after its names were read, so a failed read leaves the
    // port with the gateway it had.
    m_gateway = std::move(gateway);
    return true;
}

bool CFakePort::GetCommandInfo(CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    *text = "Fake command info of " + m_portName;
    return true;
}

bool CFakePort::InitErrorHandling()
{
    StampProducer("Port_Fake");
    return true;
}

CFakeInterface::CFakeInterface(const CStdStr& name, std::shared_ptr<SFakeDriver> driver,
                               std::vector<CStdStr> portNames)
    : m_driver(std::move(driver)),
      m_portNames(std::move(portNames))
{
    CFakeInterface::InitClassName();
    CFakeInterface::InitErrorHandling();
    SetInterfaceName(name);
}

void CFakeInterface::InitClassName()
{
    m_className = "CInterface_Fake";
}

std::unique_ptr<CInterfaceBase> CFakeInterface::Clone() const
{
    std::unique_ptr<CFakeInterface> copy(new CFakeInterface(*this));
    copy->InitErrorHandling();
    return copy;
}

// The events source is passed on to the port here, so it must be set on the interface beforehand.
// Each call appends another port template, since m_ports is not cleared.
bool CFakeInterface::InitPorts(CErrorInfo*)
{
    m_gateway = std::make_unique<CFakeGateway>(m_driver, m_portNames);
    m_gateway->SetInterfaceObjectName(m_interfaceName);
    auto port = std::make_unique<CFakePort>(m_driver, m_portNames);
    port->SetInterfaceName(m_interfaceName);
    port->SetEventsSource(m_eventsSource);
    if (!port->InitGateway("Fake", m_gateway.get()))
    {
        return false;
    }
    m_ports.push_back(std::move(port));
    return true;
}

bool CFakeInterface::InitErrorHandling()
{
    StampProducer(m_errorHandling, 1, "Interface_Fake");
    return true;
}

void CTestInterfaceManager::AddFakeInterface(const CStdStr& name, std::shared_ptr<SFakeDriver> driver,
                                             std::vector<CStdStr> portNames)
{
    auto fake = std::make_unique<CFakeInterface>(name, std::move(driver), std::move(portNames));
    fake->SetInstanceKey(m_instanceKey);
    fake->SetEventsSource(GetEventsSource());
    fake->InitPorts(nullptr);
    m_interfaces.push_back(std::move(fake));
}
