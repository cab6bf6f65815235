// CCommand_DCS_Soriv: the device commands of the Soriv family (family code 6): those of Kora3
// with complete access, and the file commands, defined by id from the family's catalogue.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Soriv : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Soriv(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
