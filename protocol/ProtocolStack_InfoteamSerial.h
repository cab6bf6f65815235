// CProtocolStack_InfoteamSerial: the protocol stack "INFOTEAM SERIAL", the chunked protocol of the
// Lumo family's programmable controllers, over RS232 only; its ports get 115200 baud and 500 ms.
// Every copy of it owns a port-update worker of its own.
#pragma once

#include "protocol/ProtocolStackSerial.h"

class CProtocolStack_InfoteamSerial : public CProtocolStackSerial
{
public:
    // The settle time of the port-update worker of every stack of this class.
    static constexpr uint32_t kPlugInSettleTime = 5000;

    CProtocolStack_InfoteamSerial();
    ~CProtocolStack_InfoteamSerial() override;

    std::unique_ptr<CProtocolStackBase> Clone() const override;

private:
    CProtocolStack_InfoteamSerial(const CProtocolStack_InfoteamSerial& other);
};
