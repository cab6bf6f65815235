// CCommand_PS: a command of the protocol stack layer (layer 2, "Protocol Layer"); the protocol
// stack command groups derive from it.
#pragma once

#include "core/command/CommandRoot.h"

class CCommand_PS : public CCommandRoot
{
public:
    // Name, id and layer 2.
    void SetNameAndId(const CStdStr& name, uint32_t commandId) { SetCommand(name, Layer::Protocol, commandId); }
};
