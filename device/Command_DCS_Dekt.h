// CCommand_DCS_Dekt: the device commands of the Dekt family. They have the ids and definitions
// of the Kora4 commands, save one return name; the class tells the two families apart.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Dekt : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Dekt(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
