/*
 * Defines the template's members out of line, with the family argument choosing the catalogue.
 */
#include "device/Command_DCS_Kora.h"

template <EDcsFamily Family>
CCommand_DCS_KoraFamily<Family>::CCommand_DCS_KoraFamily(uint32_t commandId)
{
    InitCommand(commandId);
}

template <EDcsFamily Family>
std::unique_ptr<CCommand_DCS> CCommand_DCS_KoraFamily<Family>::Clone() const
{
    return CloneAs<CCommand_DCS_KoraFamily<Family>>();
}

template <EDcsFamily Family>
bool CCommand_DCS_KoraFamily<Family>::InitCommand(uint32_t commandId)
{
    return InitCommandFromCatalogue(*this, Layer::Device, GetDcsFamilyCatalogue(Family), commandId);
}

// Users see only declarations in the header, so a further family needs its instantiation here or
// its users fail to link.
template class CCommand_DCS_KoraFamily<EDcsFamily::Kora>;
template class CCommand_DCS_KoraFamily<EDcsFamily::Kora2>;
