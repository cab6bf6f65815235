// CCommand_DCS_Prax: the device commands of the Prax family (family code 4), object dictionary
// access only, defined by id from the family's catalogue.
#pragma once

#include "device/Command_DCS.h"

#include <cstdint>

class CCommand_DCS_Prax : public CCommand_DCS
{
public:
    explicit CCommand_DCS_Prax(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Gives the command the definition of the id, replacing the one it held; an id that the
    // catalogue does not hold answers false and leaves the command as it is (the constructor
    // resets the command first).
    bool InitCommand(uint32_t commandId);
};
