// CCommand_DCS_Brel: the device commands of the Brel family and the Prax2 devices (family
// code 9): object dictionary access, NMT, CAN and LSS frames, defined by id from the
// family's catalogue.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Brel : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Brel(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
