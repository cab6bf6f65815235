// CCommand_DCS_Vinto: the device commands of the Vinto family. They are defined by the Torv
// catalogue and differ from Torv commands only in their class.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Vinto : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Vinto(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
