/*
 * Fills a Soriv command by id from the family's catalogue; the constructor uses the same lookup
 * and drops its result.
 */
#include "device/Command_DCS_Soriv.h"

#include "device/DcsCommandTable.h"


CCommand_DCS_Soriv::CCommand_DCS_Soriv(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Soriv::Clone() const
{
    return CloneAs<CCommand_DCS_Soriv>();
}

bool CCommand_DCS_Soriv::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, GetDcsFamilyCatalogue(EDcsFamily::Soriv), commandId);
}
