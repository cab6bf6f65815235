// CCommand_DCS_Kora: the device commands of the Kora family (family code 0): the serial object
// transfer, object dictionary access, NMT, CAN and LSS frames, defined by id from the family's
// catalogue.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Kora : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Kora(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
