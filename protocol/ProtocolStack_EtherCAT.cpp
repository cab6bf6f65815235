/*
 * Sets up an EtherCAT stack on top of CProtocolStackBase: the constructor hands over the name, the
 * command catalogue and the error producer, and CreateGateway later puts in the gateway that fits
 * an interface name. Clone goes through the private copy constructor, which takes over the base
 * state and both mailbox values and stamps the producer again. The mailbox values are only held
 * here; the getters hand them out.
 */
#include "protocol/ProtocolStack_EtherCAT.h"

#include "protocol/Command_PS_EtherCAT.h"
#include "protocol/GatewayEtherCATToSocket.h"
#include "protocol/GatewayEtherCATToTwinCAT.h"

namespace
{
// The pre-built commands that the command description shows: the thirteen CoE SDO telegrams.
constexpr uint32_t kCommandIds[] = {
    CCommand_PS_EtherCAT::kSdoDownloadExpeditedRequest, CCommand_PS_EtherCAT::kSdoDownloadExpeditedResponse,
    CCommand_PS_EtherCAT::kSdoUploadExpeditedRequest, CCommand_PS_EtherCAT::kSdoUploadExpeditedResponse,
    CCommand_PS_EtherCAT::kSdoDownloadNormalRequest, CCommand_PS_EtherCAT::kSdoDownloadNormalResponse,
    CCommand_PS_EtherCAT::kSdoDownloadSegmentRequest, CCommand_PS_EtherCAT::kSdoDownloadSegmentResponse,
    CCommand_PS_EtherCAT::kSdoUploadNormalRequest, CCommand_PS_EtherCAT::kSdoUploadNormalResponse,
    CCommand_PS_EtherCAT::kSdoUploadSegmentRequest, CCommand_PS_EtherCAT::kSdoUploadSegmentResponse,
    CCommand_PS_EtherCAT::kAbortSdoTransferRequest};
constexpr const char* kSocket = "Socket";
constexpr const char* kTwinCAT = "TwinCAT";
}

CProtocolStack_EtherCAT::CProtocolStack_EtherCAT()
{
    m_name = "EtherCAT-CoE";
    SetCommandCatalogue(kCommandIds, MakeCommand<CCommand_PS_EtherCAT>);
    // Called with the class name because a virtual call inside a constructor does not reach an
    // override in a further derived class.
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
    // Both results are taken before they are combined: with the calls written directly around &&,
    // a failing "Socket" would skip "TwinCAT".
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
    // No name is refused here, so a caller that must reject unknown names has to ask
    // IsInterfaceSupported.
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
    // Stored as given, without a range check. Until the first call both members are 0, not the
    // kDefault values of the class.
    m_mailboxStarts = starts;
    m_mailboxLengths = lengths;
}
