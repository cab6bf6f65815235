#include "protocol/ProtocolStack_EtherCAT.h"

#include "protocol/GatewayEtherCATToSocket.h"
#include "protocol/GatewayEtherCATToTwinCAT.h"

namespace
{
constexpr const char* kSocket = "Socket";
constexpr const char* kTwinCAT = "TwinCAT";
}

CProtocolStack_EtherCAT::CProtocolStack_EtherCAT()
{
    m_name = "EtherCAT-CoE";
    CProtocolStack_EtherCAT::InitErrorHandling();
}

CProtocolStack_EtherCAT::CProtocolStack_EtherCAT(const CProtocolStack_EtherCAT& other)
    : CProtocolStackBase(other), m_mailboxStarts(other.m_mailboxStarts), m_mailboxLengths(other.m_mailboxLengths)
{
    CProtocolStack_EtherCAT::InitErrorHandling();
}

CProtocolStack_EtherCAT::~CProtocolStack_EtherCAT() = default;

std::unique_ptr<CProtocolStackBase> CProtocolStack_EtherCAT::Clone() const
{
    return std::unique_ptr<CProtocolStackBase>(new CProtocolStack_EtherCAT(*this));
}

bool CProtocolStack_EtherCAT::InitInterfaces(CErrorInfo*)
{
    const bool socket = InitInterface(kSocket, nullptr);
    const bool twinCat = InitInterface(kTwinCAT, nullptr);
    return socket && twinCat;
}

bool CProtocolStack_EtherCAT::CreateGateway(const CStdStr& interfaceName)
{
    if (interfaceName.CompareNoCase(kTwinCAT) == 0)
    {
        ReplaceGateway(std::make_unique<CGatewayEtherCATToTwinCAT>());
    }
    else
    {
        ReplaceGateway(std::make_unique<CGatewayEtherCATToSocket>());
    }
    return true;
}

bool CProtocolStack_EtherCAT::GetCommandInfo(CStdStr* text)
{
    return WriteCommandInfo(text, false);
}

bool CProtocolStack_EtherCAT::InitErrorHandling()
{
    return StampProducer("ProtocolStack_EtherCAT");
}

bool CProtocolStack_EtherCAT::IsInterfaceSupported(const CStdStr& interfaceName) const
{
    return interfaceName == kSocket || interfaceName == kTwinCAT;
}

void CProtocolStack_EtherCAT::SetMailboxSettings(uint32_t starts, uint32_t lengths)
{
    m_mailboxStarts = starts;
    m_mailboxLengths = lengths;
}
