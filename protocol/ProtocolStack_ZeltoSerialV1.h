// CProtocolStack_ZeltoSerialV1: the protocol stack "ZELTO_RS232", the acknowledged serial protocol of
// the Kora and Kora2 families, over RS232 only; its ports get six baud rates and 115200 baud with
// 500 ms as defaults.
#pragma once

#include "protocol/ProtocolStackSerial.h"

class CProtocolStack_ZeltoSerialV1 : public CProtocolStackSerial
{
public:
    CProtocolStack_ZeltoSerialV1();
    ~CProtocolStack_ZeltoSerialV1() override;

    std::unique_ptr<CProtocolStackBase> Clone() const override;

private:
    CProtocolStack_ZeltoSerialV1(const CProtocolStack_ZeltoSerialV1& other);
};
