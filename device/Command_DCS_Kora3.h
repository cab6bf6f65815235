// CCommand_DCS_Kora3: the device commands of the Kora3 family (family code 5): object
// dictionary access with toggled segments, the EtherCAT slave controller registers and state
// machine, defined by id from the family's catalogue.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Kora3 : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Kora3(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
