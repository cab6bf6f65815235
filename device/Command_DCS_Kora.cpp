#include "device/Command_DCS_Kora.h"

#include "device/DcsCommandTable.h"


CCommand_DCS_Kora::CCommand_DCS_Kora(uint32_t commandId)
{
    InitCommand(commandId);
}

std::unique_ptr<CCommand_DCS> CCommand_DCS_Kora::Clone() const
{
    return CloneAs<CCommand_DCS_Kora>();
}

bool CCommand_DCS_Kora::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, GetDcsFamilyCatalogue(EDcsFamily::Kora), commandId);
}
