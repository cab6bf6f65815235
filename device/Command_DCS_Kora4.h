// CCommand_DCS_Kora4: the device commands of the Kora4 family and the Quel devices (family
// code 7): object dictionary access, NMT, CAN and LSS frames, EtherCAT slave controller
// registers and state machine, and the file commands, defined by id from the catalogue.
#pragma once

#include "core/command/CommandCatalogue.h"
#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Kora4 : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Kora4(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);

    // The family's catalogue, which the Dekt commands take their definitions from.
    static CommandCatalogue GetCatalogue();
};
