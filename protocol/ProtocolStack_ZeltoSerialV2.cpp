/*
 * Describes a serial stack with three interfaces through a traits table that CProtocolStackSerial
 * works from, and adds a catalogue of two commands. Copies come from Clone and add nothing to what
 * the base copies.
 */
#include "protocol/ProtocolStack_ZeltoSerialV2.h"

#include "protocol/Command_PS_ZeltoSerialV2.h"
#include "protocol/GatewayZeltoSerialV2ToIPC.h"
#include "protocol/GatewayZeltoSerialV2ToRS232.h"
#include "protocol/GatewayZeltoSerialV2ToUSB.h"

namespace
{
// The pre-built commands of the stack's description.
constexpr uint32_t kCommandIds[] = {CCommand_PS_ZeltoSerialV2::kProtocol, CCommand_PS_ZeltoSerialV2::kAbortProtocol};
// Each interface name is paired with the function that creates its gateway, so a new transport
// needs only another pair here. The null pointer stands where other serial stacks give their
// SPortDefaults: this stack brings none.
const CProtocolStackSerial::SSerialStackTraits kTraits{
    "ZELTO SERIAL V2",
    "ProtocolStack_ZeltoSerialV2",
    {{"RS232", &CProtocolStackSerial::CreateGatewayOf<CGatewayZeltoSerialV2ToRS232>}, {"USB", &CProtocolStackSerial::CreateGatewayOf<CGatewayZeltoSerialV2ToUSB>}, {"IPC", &CProtocolStackSerial::CreateGatewayOf<CGatewayZeltoSerialV2ToIPC>}},
    nullptr,
    false,
};
}

CProtocolStack_ZeltoSerialV2::CProtocolStack_ZeltoSerialV2()
    : CProtocolStackSerial(kTraits)
{
    SetCommandCatalogue(kCommandIds, MakeCommand<CCommand_PS_ZeltoSerialV2>);
}

CProtocolStack_ZeltoSerialV2::CProtocolStack_ZeltoSerialV2(const CProtocolStack_ZeltoSerialV2& other)
    : CProtocolStackSerial(other)
{
}

CProtocolStack_ZeltoSerialV2::~CProtocolStack_ZeltoSerialV2()
{
    // Done here, before the base destructor runs, while the serial base is still whole.
    DeletePlugInManager();
}

std::unique_ptr<CProtocolStackBase> CProtocolStack_ZeltoSerialV2::Clone() const
{
    return std::unique_ptr<CProtocolStackBase>(new CProtocolStack_ZeltoSerialV2(*this));
}
