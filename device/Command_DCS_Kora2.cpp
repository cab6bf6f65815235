/*
 * Builds Kora2 commands by id from the catalogue of that family, both at construction and on a
 * later InitCommand.
 */
#include "device/Command_DCS_Kora2.h"

#include "device/DcsCommandTable.h"


CCommand_DCS_Kora2::CCommand_DCS_Kora2(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Kora2::Clone() const
{
    return CloneAs<CCommand_DCS_Kora2>();
}

bool CCommand_DCS_Kora2::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, GetDcsFamilyCatalogue(EDcsFamily::Kora2), commandId);
}
