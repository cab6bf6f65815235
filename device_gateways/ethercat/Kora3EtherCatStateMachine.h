// CKora3EtherCatStateMachine: the state machine of a Kora3 slave: the shared-mailbox init-command
// table, the Kora3 transition paths, and only the standard mailboxes (no bootstrap ones).
#pragma once

#include "device_gateways/ethercat/EtherCatStateMachine.h"

class CKora3EtherCatStateMachine : public CEtherCatStateMachine
{
public:
    CKora3EtherCatStateMachine()
        : CEtherCatStateMachine(EEtherCatInitTable::SharedMailbox, EBootMailboxes::Standard, EEtherCatPathRules::Kora3)
    {
    }
};
