// A command journal that records nothing, for tests that only need one handed down.
#pragma once

#include "core/command/CommandJournal.h"

#include <cstdint>

class CNullJournal : public CCommandJournal
{
public:
    void BeginCommand(CJournalTime*) override {}
    void EndCommand(CJournalTime*) override {}
    void RecordApplicationLayerCommand(uintptr_t, CCommandRoot*) override {}
    void RecordDeviceLayerCommand(uintptr_t, CCommandRoot*) override {}
    void RecordProtocolLayerCommand(uintptr_t, CCommandRoot*) override {}
    void RecordInterfaceLayerCommand(uintptr_t, CCommandRoot*) override {}
};
