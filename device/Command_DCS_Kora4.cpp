/*
 * Builds Kora4 commands by id from the family's catalogue and hands out that same catalogue, so
 * that both uses see the same definitions.
 */
#include "device/Command_DCS_Kora4.h"

#include "device/DcsCommandTable.h"

CCommand_DCS_Kora4::CCommand_DCS_Kora4(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Kora4::Clone() const
{
    return CloneAs<CCommand_DCS_Kora4>();
}

bool CCommand_DCS_Kora4::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, GetDcsFamilyCatalogue(EDcsFamily::Kora4), commandId);
}

CommandCatalogue CCommand_DCS_Kora4::GetCatalogue()
{
    return GetDcsFamilyCatalogue(EDcsFamily::Kora4);
}
