// CCommand_DCS_Torv: the device commands of the Torv family (family code 8): object
// dictionary access, NMT, CAN and LSS frames, defined by id from the family's catalogue,
// which the Vinto commands share.
#pragma once

#include "core/command/CommandCatalogue.h"
#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Torv : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Torv(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);

    // The family's catalogue, which the Vinto commands share.
    static CommandCatalogue GetCatalogue();
};
