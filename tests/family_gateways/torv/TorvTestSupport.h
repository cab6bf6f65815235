// What the Torv gateway tests share: the KMX command of any id the Torv drive table serves, reads
// of a command's outcome, and a fixture with the scripted DCS layer and a Torv drive gateway that
// runs commands the way a virtual device does.
#pragma once

#include "family_gateways/torv/GatewayDriveToTorv.h"
#include "tests/family_gateways/FamilyTestSupport.h"
#include "tests/family_gateways/torv/ScriptedTorvDcs.h"

#include <cstdint>

namespace TorvTest
{
constexpr uint32_t kErrorFunctionNotSupported = 0x10000010;
constexpr uint32_t kErrorBadDataSize = 0x51000001;

using namespace FamilyTest;
}

// The scripted DCS layer and a Torv drive gateway.
using CTorvScriptedTest = CScriptedGatewayTest<CScriptedTorvDcs, CGatewayDriveToTorv>;
