/*
 * Describes a serial stack with a single RS232 interface through constant tables: the traits go to
 * CProtocolStackSerial, the command ids to the catalogue. Copies come from Clone and add nothing
 * to what the base copies.
 */
#include "protocol/ProtocolStack_ZeltoSerialV1.h"

#include "protocol/Command_PS_ZeltoSerialV1.h"
#include "protocol/GatewayZeltoSerialV1ToRS232.h"

namespace
{
// The pre-built commands of the stack's description.
constexpr uint32_t kCommandIds[] = {
    CCommand_PS_ZeltoSerialV1::kProtocol, CCommand_PS_ZeltoSerialV1::kSendFrame,
    CCommand_PS_ZeltoSerialV1::kAbortProtocol};
// The default rate, 115200, is also the last entry of the list of rates, so a change to one has to
// keep the other in step.
const CProtocolStackBase::SPortDefaults kPortDefaults{{9600, 14400, 19200, 38400, 57600, 115200}, 115200, 500};

const CProtocolStackSerial::SSerialStackTraits kTraits{
    "ZELTO_RS232",
    "ProtocolStack_ZeltoSerialV1",
    {{"RS232", &CProtocolStackSerial::CreateGatewayOf<CGatewayZeltoSerialV1ToRS232>}},
    &kPortDefaults,
    true,
};
}

CProtocolStack_ZeltoSerialV1::CProtocolStack_ZeltoSerialV1()
    : CProtocolStackSerial(kTraits)
{
    SetCommandCatalogue(kCommandIds, MakeCommand<CCommand_PS_ZeltoSerialV1>);
}

CProtocolStack_ZeltoSerialV1::CProtocolStack_ZeltoSerialV1(const CProtocolStack_ZeltoSerialV1& other)
    : CProtocolStackSerial(other)
{
}

CProtocolStack_ZeltoSerialV1::~CProtocolStack_ZeltoSerialV1()
{
    // Done here, before the base destructor runs, while the serial base is still whole.
    DeletePlugInManager();
}

std::unique_ptr<CProtocolStackBase> CProtocolStack_ZeltoSerialV1::Clone() const
{
    return std::unique_ptr<CProtocolStackBase>(new CProtocolStack_ZeltoSerialV1(*this));
}
