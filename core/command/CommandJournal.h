// CCommandJournal: an observer that the layer managers may hand down; the executing objects
// attach it to a command for one execution, and the command reports that execution to it.
// The library itself supplies no journal.
#pragma once

#include <cstdint>

class CCommandRoot;
class CJournalTime;

class CCommandJournal
{
public:
    virtual ~CCommandJournal() = default;

    // Execution of a command is about to start, or has ended.
    virtual void BeginCommand(CJournalTime* journalTime) = 0;
    virtual void EndCommand(CJournalTime* journalTime) = 0;

    // After an execution under a transaction: one record per layer of the command.
    virtual void RecordApplicationLayerCommand(uintptr_t transactionHandle, CCommandRoot* command) = 0;
    virtual void RecordDeviceLayerCommand(uintptr_t transactionHandle, CCommandRoot* command) = 0;
    virtual void RecordProtocolLayerCommand(uintptr_t transactionHandle, CCommandRoot* command) = 0;
    virtual void RecordInterfaceLayerCommand(uintptr_t transactionHandle, CCommandRoot* command) = 0;
};
