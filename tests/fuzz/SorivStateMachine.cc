// Fuzz target: the CiA 402 state machine commands of the Soriv drive gateway on its second axis
// (the profile objects one stride up) against a device whose answers the input damages while the
// sequences run (DriveStateMachineFuzz.h).
#include "core/command/ParameterSet.h"
#include "family_gateways/soriv/GatewayDriveToSoriv.h"
#include "tests/fuzz/DriveStateMachineFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CGatewayDriveToSoriv gateway;
    CParameterSet* settings = gateway.GetParameterSet();
    const uint16_t defaultAxis = 1;
    const uint16_t axis = 2;
    settings->DeleteAllEntries();
    settings->AddEntry("AxisId", &defaultAxis, sizeof(defaultAxis));
    settings->SetValue("AxisId", &axis, sizeof(axis));
    DriveStateMachineFuzz::Run(data, size, gateway, {0x6841, 0x6840}, true);
    return 0;
}
