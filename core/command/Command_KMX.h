// CCommand_KMX: a command of the virtual command set layer (layer 4, "Application Layer"); the
// KMX command groups derive from it.
#pragma once

#include "core/command/CommandRoot.h"

class CCommand_KMX : public CCommandRoot
{
public:
    using CCommandRoot::SetCommand;
    // Name, id and layer 4.
    void SetCommand(const CStdStr& name, uint32_t commandId) { CCommandRoot::SetCommand(name, Layer::Application, commandId); }
};
