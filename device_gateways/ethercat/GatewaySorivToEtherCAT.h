// CGatewaySorivToEtherCAT: carries the device commands of the Soriv family over "EtherCAT-CoE":
// the object dictionary, register and state-machine commands of its fixed-mailbox base, with
// complete access on object reads, the file commands over FoE, the Soriv counters, the generic
// transition paths and a journaled unlock-mailbox service.
#pragma once

#include "device_gateways/ethercat/GatewayEtherCatFixedMailbox.h"

class CGatewaySorivToEtherCAT : public CGatewayEtherCatFixedMailbox
{
public:
    CGatewaySorivToEtherCAT();

    // The layer numbers and settings; not the state machine, the mailboxes or a held lock.
    std::unique_ptr<CGateway> Clone() const override;
};
