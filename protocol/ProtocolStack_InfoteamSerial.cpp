/*
 * Describes a serial stack with a single RS232 interface through a traits table and leaves the
 * general behaviour to CProtocolStackSerial. The public constructor adds the command catalogue,
 * while the copy constructor behind Clone also sets up the plug-in manager, which the destructor
 * deletes.
 */
#include "protocol/ProtocolStack_InfoteamSerial.h"

#include "protocol/Command_PS_InfoteamSerial.h"
#include "protocol/GatewayInfoteamSerialToRS232.h"

#include "protocol/InterfacePlugInManager.h"

namespace
{
// The pre-built commands of the stack's description.
constexpr uint32_t kCommandIds[] = {
    CCommand_PS_InfoteamSerial::kProtocol, CCommand_PS_InfoteamSerial::kTypedProtocol,
    CCommand_PS_InfoteamSerial::kAbortProtocol, CCommand_PS_InfoteamSerial::kSendChunk,
    CCommand_PS_InfoteamSerial::kReceiveData};
const CProtocolStackBase::SPortDefaults kPortDefaults{{115200}, 115200, 500};

// Holds the address of kPortDefaults, which stays valid because both objects live at namespace
// scope.
const CProtocolStackSerial::SSerialStackTraits kTraits{
    "INFOTEAM SERIAL",
    "ProtocolStack_InfoteamSerial",
    {{"RS232", &CProtocolStackSerial::CreateGatewayOf<CGatewayInfoteamSerialToRS232>}},
    &kPortDefaults,
    true,
};
}

CProtocolStack_InfoteamSerial::CProtocolStack_InfoteamSerial()
    : CProtocolStackSerial(kTraits)
{
    SetCommandCatalogue(kCommandIds, MakeCommand<CCommand_PS_InfoteamSerial>);
}

CProtocolStack_InfoteamSerial::CProtocolStack_InfoteamSerial(const CProtocolStack_InfoteamSerial& other)
    : CProtocolStackSerial(other)
{
    // The manager has to be set up first, since the next line dereferences it to set the settle
    // time.
    InitPlugInManager();
    GetPlugInManager()->SetSettleTime(kPlugInSettleTime);
}

CProtocolStack_InfoteamSerial::~CProtocolStack_InfoteamSerial()
{
    DeletePlugInManager();
}

std::unique_ptr<CProtocolStackBase> CProtocolStack_InfoteamSerial::Clone() const
{
    return std::unique_ptr<CProtocolStackBase>(new CProtocolStack_InfoteamSerial(*this));
}
