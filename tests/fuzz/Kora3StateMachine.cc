// Fuzz target: the CiA 402 state machine commands of the Kora3 drive gateway against a device
// whose answers the input damages while the sequences run (DriveStateMachineFuzz.h).
#include "family_gateways/kora3/GatewayDriveToKora3.h"
#include "tests/fuzz/DriveStateMachineFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CGatewayDriveToKora3 gateway;
    DriveStateMachineFuzz::Run(data, size, gateway, {0x6041, 0x6040}, false);
    return 0;
}
