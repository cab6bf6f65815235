// CCommand_DCS_Lumo2: the device commands of the Lumo2 controllers (family code 3), each routed
// by network id and node id: object dictionary access, NMT, CAN and LSS frames and the history
// commands, defined by id from the family's catalogue.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Lumo2 : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Lumo2(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
