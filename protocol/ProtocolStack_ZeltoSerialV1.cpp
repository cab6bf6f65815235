#include "protocol/ProtocolStack_ZeltoSerialV1.h"

#include "protocol/Command_PS_ZeltoSerialV1.h"
#include "protocol/GatewayZeltoSerialV1ToRS232.h"

namespace
{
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
    InitCommands();
}

CProtocolStack_ZeltoSerialV1::CProtocolStack_ZeltoSerialV1(const CProtocolStack_ZeltoSerialV1& other)
    : CProtocolStackSerial(other)
{
    InitCommands();
}

CProtocolStack_ZeltoSerialV1::~CProtocolStack_ZeltoSerialV1()
{
    DeletePlugInManager();
}

std::unique_ptr<CProtocolStackBase> CProtocolStack_ZeltoSerialV1::Clone() const
{
    return std::unique_ptr<CProtocolStackBase>(new CProtocolStack_ZeltoSerialV1(*this));
}

void CProtocolStack_ZeltoSerialV1::InitCommands()
{
    DeleteCommands();
    for (const uint32_t commandId : {CCommand_PS_ZeltoSerialV1::kProtocol, CCommand_PS_ZeltoSerialV1::kSendFrame, CCommand_PS_ZeltoSerialV1::kAbortProtocol})
    {
        AddCommand(std::make_unique<CCommand_PS_ZeltoSerialV1>(commandId));
    }
}
