// CKora4EtherCatStateMachine: the state machine of a Kora4 slave: the generic init-command table,
// boot mailboxes from the slave's bootstrap mailbox words.
#pragma once

#include "device_gateways/ethercat/EtherCatStateMachine.h"

class CKora4EtherCatStateMachine : public CEtherCatStateMachine
{
};
