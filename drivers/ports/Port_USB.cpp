#include "drivers/ports/Port_USB.h"

#include "core/xml/XXMLFile.h"
#include "drivers/gateways/GatewayUSBToFtd2xxDrv.h"
#include "drivers/gateways/GatewayUSBWithoutDriver.h"
#include "interface/InterfaceManagerEvents.h"
#include "interface/UsbDeviceInfoHandling.h"

namespace
{
constexpr const char* kProducerName = "Port_USB";
constexpr const char* kUsbDriverNames[] = {"FTD2xx", "HID", "MCP", "CDC"};
constexpr const char* kGatewaySettings[] = {"WriteInhibitTimeInMicroSeconds",
                                            "WaitForOverlappedResultDelayInMilliSeconds"};

std::unique_ptr<CGatewayIToDrv> CreateUsbGateway(const CStdStr& driverName)
{
    if (driverName.CompareNoCase(kUsbDriverNames[0]) == 0)
    {
        return std::make_unique<CGatewayUSBToFtd2xxDrv>();
    }
    for (const char* name : kUsbDriverNames)
    {
        if (driverName.CompareNoCase(name) == 0)
        {
            return std::make_unique<CGatewayUSBWithoutDriver>();
        }
    }
    return nullptr;
}
} // namespace

void GetUsbDriverNames(std::vector<CStdStr>& names)
{
    names.assign(std::begin(kUsbDriverNames), std::end(kUsbDriverNames));
}

CPort_USB::CPort_USB()
    : m_readCommand(std::make_unique<CCommand_I_USB>(CCommand_I_USB::kReadData)),
      m_writeCommand(std::make_unique<CCommand_I_USB>(CCommand_I_USB::kWriteData))
{
    CPort_USB::InitErrorHandling();
}

CPort_USB::CPort_USB(CPort_USB& source)
    : CPortBase(source),
      m_readCommand(std::make_unique<CCommand_I_USB>(CCommand_I_USB::kReadData)),
      m_writeCommand(std::make_unique<CCommand_I_USB>(CCommand_I_USB::kWriteData)),
      m_deviceInfoHandling(source.m_deviceInfoHandling)
{
    CPort_USB::InitErrorHandling();
    m_readCommand->SetJournal(m_journal);
    m_writeCommand->SetJournal(m_journal);
}

CPort_USB::~CPort_USB() = default;

std::unique_ptr<CPortBase> CPort_USB::Clone()
{
    std::unique_ptr<CPortBase> clone(new CPort_USB(*this));
    m_portName.clear();
    return clone;
}

bool CPort_USB::InitGateway(const CStdStr& driverText, CGatewayIToDrv* interfaceGateway)
{
    if (driverText.empty())
    {
        return false;
    }
    CStdStr text = driverText;
    text.Trim();
    const size_t blank = text.find(' ');
    const CStdStr driverName(blank == CStdStr::npos ? text : text.substr(0, blank));
    const CStdStr deviceIds(blank == CStdStr::npos ? CStdStr() : CStdStr(text.substr(blank + 1)));
    m_gateway.reset();
    std::unique_ptr<CGatewayIToDrv> gateway =
        interfaceGateway != nullptr ? CloneGatewayIToDrv(interfaceGateway) : CreateUsbGateway(driverName);
    if (gateway == nullptr || !gateway->SetDeviceInfoHandling(m_deviceInfoHandling) ||
        !gateway->SetListenerSource(m_eventsSource) || !gateway->SetDeviceFilter(driverName, deviceIds) ||
        !gateway->SetInterfaceName(m_interfaceName) || !gateway->ReadPortNames())
    {
        return false;
    }
    if (CParameterSet* settings = gateway->GetParameterSet())
    {
        settings->DeleteAllEntries();
        const uint32_t zero = 0;
        for (const char* setting : kGatewaySettings)
        {
            if (!settings->AddEntry(CStdStr(setting), &zero, sizeof(zero)))
            {
                break;
            }
        }
    }
    m_gateway = std::move(gateway);
    return true;
}

bool CPort_USB::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling)
{
    m_deviceInfoHandling = dynamic_cast<CUsbDeviceInfoHandling*>(handling);
    return true;
}

bool CPort_USB::UpdatePortNames(CErrorInfo*)
{
    return m_gateway != nullptr && m_gateway->ReadPortNames();
}

bool CPort_USB::GetCommandInfo(CStdStr* text)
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

void CPort_USB::SetJournal(CCommandJournal* journal)
{
    CPortBase::SetJournal(journal);
    m_readCommand->SetJournal(journal);
    m_writeCommand->SetJournal(journal);
}

void CPort_USB::ResetJournal()
{
    CPortBase::ResetJournal();
    m_readCommand->SetJournal(nullptr);
    m_writeCommand->SetJournal(nullptr);
}

bool CPort_USB::InitErrorHandling()
{
    CPortBase::InitErrorHandling();
    StampProducer(kProducerName);
    return true;
}
