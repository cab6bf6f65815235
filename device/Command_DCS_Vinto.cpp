/*
 * Defines Vinto commands by id from the Torv catalogue; construction drops the lookup's result, so
 * an unknown id just leaves the command empty.
 */
#include "device/Command_DCS_Vinto.h"

#include "core/command/CommandCatalogue.h"
#include "device/Command_DCS_Torv.h"

CCommand_DCS_Vinto::CCommand_DCS_Vinto(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Vinto::Clone() const
{
    return CloneAs<CCommand_DCS_Vinto>();
}

bool CCommand_DCS_Vinto::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, CCommand_DCS_Torv::GetCatalogue(), commandId);
}
