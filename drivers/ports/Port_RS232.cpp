#include "drivers/ports/Port_RS232.h"

#include "core/xml/XXMLFile.h"
#include "drivers/gateways/GatewayRS232ToWin32.h"
#include "drivers/ports/Rs232DeviceInfoHandling.h"
#include "interface/InterfaceManagerEvents.h"

namespace
{
constexpr const char* kProducerName = "Port_RS232";
constexpr const char* kDriverName = "RS232";
}

CPort_RS232::CPort_RS232()
    : m_readCommand(std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kReadData)),
      m_writeCommand(std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kWriteData))
{
    CPort_RS232::InitErrorHandling();
}

CPort_RS232::CPort_RS232(CPort_RS232& source)
    : CPortBase(source),
      m_readCommand(std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kReadData)),
      m_writeCommand(std::make_unique<CCommand_I_RS232>(CCommand_I_RS232::kWriteData)),
      m_deviceInfoHandling(source.m_deviceInfoHandling)
{
    CPort_RS232::InitErrorHandling();
    m_readCommand->SetJournal(m_journal);
    m_writeCommand->SetJournal(m_journal);
}

CPort_RS232::~CPort_RS232() = default;

std::unique_ptr<CPortBase> CPort_RS232::Clone()
{
    std::unique_ptr<CPortBase> clone(new CPort_RS232(*this));
    m_portName.clear();
    return clone;
}

bool CPort_RS232::InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway)
{
    m_gateway.reset();
    std::unique_ptr<CGatewayIToDrv> gateway;
    if (interfaceGateway != nullptr)
    {
        gateway = CloneGatewayIToDrv(interfaceGateway);
    }
    else if (driverText == kDriverName)
    {
        gateway = std::make_unique<CGatewayRS232ToWin32>();
    }
    if (gateway == nullptr || !gateway->SetDeviceInfoHandling(m_deviceInfoHandling) ||
        !gateway->SetListenerSource(m_eventsSource) || !gateway->SetDeviceFilter(driverText, CStdStr()) ||
        !gateway->SetInterfaceName(m_interfaceName) || !gateway->ReadPortNames())
    {
        return false;
    }
    if (gateway->GetParameterSet() != nullptr)
    {
        gateway->GetParameterSet()->DeleteAllEntries();
    }
    m_gateway = std::move(gateway);
    return true;
}

bool CPort_RS232::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling)
{
    m_deviceInfoHandling = dynamic_cast<CRs232DeviceInfoHandling*>(handling);
    return true;
}

bool CPort_RS232::GetCommandInfo(CStdStr* text)
{
    if (text == nullptr)
    {
        return false;
    }
    CXXMLFile file;
    CXXMLFile::CElement* commandInfo = CXXMLFile::CElement::AddChildElement(file.GetRootElement());
    commandInfo->SetName("CommandInfo");
    CXXMLFile::CElement* group = CXXMLFile::CElement::AddChildElement(commandInfo);
    group->SetName("CommandGroup");
    group->SetAttribute("Name", m_portName);
    if (m_readCommand->WriteCommandInfo(&file, group, 0) == nullptr ||
        m_writeCommand->WriteCommandInfo(&file, group, 0) == nullptr)
    {
        return false;
    }
    return file.WriteText(text);
}

void CPort_RS232::SetJournal(CCommandJournal* journal)
{
    CPortBase::SetJournal(journal);
    m_readCommand->SetJournal(journal);
    m_writeCommand->SetJournal(journal);
}

void CPort_RS232::ResetJournal()
{
    CPortBase::ResetJournal();
    m_readCommand->SetJournal(nullptr);
    m_writeCommand->SetJournal(nullptr);
}

bool CPort_RS232::InitErrorHandling()
{
    CPortBase::InitErrorHandling();
    StampProducer(kProducerName);
    return true;
}
