// CSorivEtherCatStateMachine: the state machine of a Soriv slave: the shared-mailbox init-command
// table and the generic transition paths; its boot mailboxes are its standard ones.
#pragma once

#include "device_gateways/ethercat/EtherCatStateMachine.h"

class CSorivEtherCatStateMachine : public CEtherCatStateMachine
{
public:
    CSorivEtherCatStateMachine() : CEtherCatStateMachine(EEtherCatInitTable::SharedMailbox, EBootMailboxes::Standard)
    {
    }
};
