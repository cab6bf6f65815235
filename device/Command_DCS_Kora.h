// CCommand_DCS_Kora and CCommand_DCS_Kora2: the device commands of the Kora family (family code
// 0: the serial object transfer, object dictionary access, NMT, CAN and LSS frames) and of the
// Kora2 family (family code 2: the same without the serial object transfer), defined by id from
// the family's catalogue. The two families share one definition and differ in their catalogue.
#pragma once

#include "device/Command_DCS.h"
#include "device/DcsCommandTable.h"

#include <cstdint>

template <EDcsFamily Family>
class CCommand_DCS_KoraFamily : public CCommand_DCS
{
public:
    explicit CCommand_DCS_KoraFamily(uint32_t commandId);

    std::unique_ptr<CCommand_DCS> Clone() const override;

    // Resets the command and gives it the definition of the id; false for an id that the
    // catalogue does not hold (the command stays empty, with layer 3).
    bool InitCommand(uint32_t commandId);
};

extern template class CCommand_DCS_KoraFamily<EDcsFamily::Kora>;
extern template class CCommand_DCS_KoraFamily<EDcsFamily::Kora2>;

using CCommand_DCS_Kora = CCommand_DCS_KoraFamily<EDcsFamily::Kora>;
using CCommand_DCS_Kora2 = CCommand_DCS_KoraFamily<EDcsFamily::Kora2>;
