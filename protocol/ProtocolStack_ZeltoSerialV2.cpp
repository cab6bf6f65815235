#include "protocol/ProtocolStack_ZeltoSerialV2.h"

#include "protocol/Command_PS_ZeltoSerialV2.h"
#include "protocol/GatewayZeltoSerialV2ToRS232.h"
#include "protocol/GatewayZeltoSerialV2ToUSB.h"

namespace
{
const CProtocolStackSerial::SSerialStackTraits kTraits{
    "ZELTO SERIAL V2",
    "ProtocolStack_ZeltoSerialV2",
    {{"RS232", &CProtocolStackSerial::CreateGatewayOf<CGatewayZeltoSerialV2ToRS232>}, {"USB", &CProtocolStackSerial::CreateGatewayOf<CGatewayZeltoSerialV2ToUSB>}, {"IPC", nullptr}},
    nullptr,
    false,
};
}

CProtocolStack_ZeltoSerialV2::CProtocolStack_ZeltoSerialV2()
    : CProtocolStackSerial(kTraits)
{
    InitCommands();
}

CProtocolStack_ZeltoSerialV2::CProtocolStack_ZeltoSerialV2(const CProtocolStack_ZeltoSerialV2& other)
    : CProtocolStackSerial(other)
{
    InitCommands();
}

CProtocolStack_ZeltoSerialV2::~CProtocolStack_ZeltoSerialV2()
{
    DeletePlugInManager();
}

std::unique_ptr<CProtocolStackBase> CProtocolStack_ZeltoSerialV2::Clone() const
{
    return std::unique_ptr<CProtocolStackBase>(new CProtocolStack_ZeltoSerialV2(*this));
}

void CProtocolStack_ZeltoSerialV2::InitCommands()
{
    DeleteCommands();
    for (const uint32_t commandId : {CCommand_PS_ZeltoSerialV2::kProtocol, CCommand_PS_ZeltoSerialV2::kAbortProtocol})
    {
        AddCommand(std::make_unique<CCommand_PS_ZeltoSerialV2>(commandId));
    }
}
