// CCommand_DCS_Kora2: the device commands of the Kora2 family (family code 2): object
// dictionary access, NMT, CAN and LSS frames, defined by id from the family's catalogue.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Kora2 : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Kora2(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};
