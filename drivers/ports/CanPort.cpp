/*
 * Prepares the gateway of a CAN port and describes the port's commands. InitGateway hands the
 * stored handling, listener source and interface name to the new gateway, so these must be set
 * before it runs; a later SetDeviceInfoHandling changes only the port's own pointer. The commands
 * are first made in GetCommandInfo with the journal the port holds then, and later journal changes
 * are passed on to them.
 */
#include "drivers/ports/CanPort.h"

#include "drivers/ports/PortCommandInfo.h"
#include "interface/InterfaceManagerEvents.h"

namespace
{
constexpr uint32_t kTransmit = 0x10001;
constexpr uint32_t kReceiveFiltered = 0x10003;
// One id for each slot of m_commands, in the order of the descriptions; both arrays must keep the
// same length.
constexpr uint32_t kCommandIds[] = {kTransmit, kReceiveFiltered, kReceiveFiltered};
}

CCanPort::CCanPort(const char* producerName, std::span<const SDriverGateway> drivers)
    : m_producerName(producerName), m_drivers(drivers)
{
    CCanPort::InitErrorHandling();
}

CCanPort::CCanPort(CCanPort& source)
    : CPortBase(source),
      m_deviceInfoHandling(source.m_deviceInfoHandling),
      m_producerName(source.m_producerName),
      m_drivers(source.m_drivers)
{
    CCanPort::InitErrorHandling();
}

CCanPort::~CCanPort() = default;

void CCanPort::BuildCanCommands()
{
    // One loop makes all three, so the first stands for the rest.
    if (m_commands[0] != nullptr)
    {
        return;
    }
    for (size_t i = 0; i < m_commands.size(); ++i)
    {
        m_commands[i] = std::make_unique<CCommand_I_CAN>(kCommandIds[i]);
        m_commands[i]->SetJournal(m_journal);
    }
}

void CCanPort::SetCommandsJournal(CCommandJournal* journal)
{
    for (const auto& command : m_commands)
    {
        if (command != nullptr)
        {
            command->SetJournal(journal);
        }
    }
}

bool CCanPort::InitGateway(const CStdStr& driverName, CGatewayIToDrv* interfaceGateway)
{
    // The old gateway goes first, so a failed call leaves the port with none.
    m_gateway.reset();
    std::unique_ptr<CGatewayIToDrv> gateway;
    if (interfaceGateway != nullptr)
    {
        gateway = CloneGatewayIToDrv(interfaceGateway);
    }
    else
    {
        for (const SDriverGateway& driver : m_drivers)
        {
            if (driverName == driver.driverName)
            {
                gateway = driver.create();
            }
        }
    }
    if (gateway == nullptr)
    {
        return false;
    }
    // Each setter runs whatever the others answered, and so does ReadPortNames below; a single
    // false among the five drops the new gateway.
    const bool handlingSet = gateway->SetDeviceInfoHandling(m_deviceInfoHandling);
    const bool listenerSet = gateway->SetListenerSource(m_eventsSource);
    const bool filterSet = gateway->SetDeviceFilter(driverName, CStdStr());
    const bool nameSet = gateway->SetInterfaceName(m_interfaceName);
    if (!gateway->ReadPortNames() || !handlingSet || !listenerSet || !filterSet || !nameSet)
    {
        return false;
    }
    if (CParameterSet* settings = gateway->GetParameterSet())
    {
        settings->DeleteAllEntries();
    }
    m_gateway = std::move(gateway);
    return true;
}

bool CCanPort::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling)
{
    m_deviceInfoHandling = IsBusDeviceInfoHandling(handling) ? handling : nullptr;
    return true;
}

bool CCanPort::GetCommandInfo(CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    BuildCanCommands();
    CXXMLFile file;
    return AddPortCommandInfo(file, m_portName, {m_commands[0].get(), m_commands[1].get(), m_commands[2].get()}) &&
           file.WriteText(text);
}

void CCanPort::SetJournal(CCommandJournal* journal)
{
    CPortBase::SetJournal(journal);
    SetCommandsJournal(journal);
}

void CCanPort::ResetJournal()
{
    CPortBase::ResetJournal();
    SetCommandsJournal(nullptr);
}

bool CCanPort::InitErrorHandling()
{
    CPortBase::InitErrorHandling();
    // Reads m_producerName, which the constructors therefore set in their initializer lists before
    // calling this method.
    StampProducer(m_producerName);
    return true;
}
