/*
 * Fills a Kora3 command by id from the family's catalogue, at construction, where a failed lookup
 * goes unreported, or later.
 */
#include "device/Command_DCS_Kora3.h"

#include "device/DcsCommandTable.h"


CCommand_DCS_Kora3::CCommand_DCS_Kora3(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Kora3::Clone() const
{
    return CloneAs<CCommand_DCS_Kora3>();
}

bool CCommand_DCS_Kora3::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, GetDcsFamilyCatalogue(EDcsFamily::Kora3), commandId);
}
