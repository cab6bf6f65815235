/*
 * Finds the device object that holds a controller gain by a linear search of a constant table,
 * keeping no state between calls.
 */
#include "family_gateways/kora2/ControllerGainsKora2.h"

#include "core/error/ErrorCodes.h"
#include "core/error/ErrorInfo.h"

#include <algorithm>
#include <iterator>

namespace
{
struct SGainRow
{
    uint16_t controller;
    uint16_t gain;
    CControllerGainsKora2::SGainObject object;
};

// Gain codes 10 and 11 sit at subindexes 4 and 5, so the subindex cannot be taken straight from
// the code.
constexpr SGainRow kGainRows[] = {
    {1, 1, {0x60F6, 1}},  {1, 2, {0x60F6, 2}},  {10, 1, {0x60F9, 1}}, {10, 2, {0x60F9, 2}},
    {10, 10, {0x60F9, 4}}, {10, 11, {0x60F9, 5}}, {20, 1, {0x60FB, 1}}, {20, 2, {0x60FB, 2}},
    {20, 3, {0x60FB, 3}},  {20, 10, {0x60FB, 4}}, {20, 11, {0x60FB, 5}},
};
}

CControllerGainsKora2::~CControllerGainsKora2() = default;

bool CControllerGainsKora2::GetGainObject(uint16_t controller, uint16_t gain, SGainObject* object,
                                          CErrorInfo* errorInfo) const
{
    const auto* row = std::find_if(std::begin(kGainRows), std::end(kGainRows), [&](const SGainRow& entry)
                                   { return entry.controller == controller && entry.gain == gain; });
    // Controller 1 with gain 3 has no row, for example, so it ends here with *object left
    // unchanged.
    if (row == std::end(kGainRows))
    {
        if (errorInfo != nullptr)
        {
            errorInfo->SetError(ErrorCode::kControllerGainNotSupported);
        }
        return false;
    }
    if (object != nullptr)
    {
        *object = row->object;
    }
    return true;
}
