// CGatewayKora3ToEtherCAT: carries the device commands of the Kora3 family over "EtherCAT-CoE":
// the object dictionary, register and state-machine commands of its fixed-mailbox base, with
// the Kora3 counters, the Kora3 transition paths and begin lines without a line feed.
#pragma once

#include "device_gateways/ethercat/GatewayEtherCatFixedMailbox.h"

class CGatewayKora3ToEtherCAT : public CGatewayEtherCatFixedMailbox
{
public:
    CGatewayKora3ToEtherCAT();

    // The layer numbers and settings; not the state machine, the mailboxes or a held lock.
    std::unique_ptr<CGateway> Clone() const override;
};
