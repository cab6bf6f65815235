// CCommand_I: a command of the interface layer (layer 1, "Interface Layer"); the interface
// command groups (CAN frames, RS232, USB and the others) derive from it.
#pragma once

#include "core/command/CommandRoot.h"

class CCommand_I : public CCommandRoot
{
public:
    using CCommandRoot::SetCommand;
    // Name, id and layer 1.
    void SetCommand(const CStdStr& name, uint32_t commandId) { CCommandRoot::SetCommand(name, Layer::Interface, commandId); }
};
