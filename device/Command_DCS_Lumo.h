// CCommand_DCS_Lumo: the device commands of the Lumo controllers (family code 1), each routed
// through the controller's port: object dictionary access, NMT, CAN and LSS frames and the
// device control commands, defined by id from the family's catalogue.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Lumo : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Lumo(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
