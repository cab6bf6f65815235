// CProtocolStack_ZeltoSerialV2: the protocol stack "ZELTO SERIAL V2", the byte-stuffed protocol of most device
// families, over RS232, USB and the simulator pipe.
#pragma once

#include "protocol/ProtocolStackSerial.h"

class CProtocolStack_ZeltoSerialV2 : public CProtocolStackSerial
{
public:
    CProtocolStack_ZeltoSerialV2();
    ~CProtocolStack_ZeltoSerialV2() override;

    std::unique_ptr<CProtocolStackBase> Clone() const override;

private:
    CProtocolStack_ZeltoSerialV2(const CProtocolStack_ZeltoSerialV2& other);
};
