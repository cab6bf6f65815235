// What the Kora3 gateway tests share: the KMX command of any id the Kora3 tables serve, reads of a
// command's outcome, and a fixture with the scripted DCS layer and a Kora3 gateway that runs
// commands the way a virtual device does.
#pragma once

#include "tests/family_gateways/FamilyTestSupport.h"
#include "tests/family_gateways/kora3/ScriptedKora3Dcs.h"

#include <cstdint>

namespace Kora3Test
{
using namespace FamilyTest;

// A CiA 402 device as the statusword shows it: shutdown to Ready, switch on and enable to
// Operation Enabled, disable voltage to Switch On Disabled, quick stop to Quick Stop Active.
inline bool FollowControlword(uint16_t controlword, uint16_t& statusword)
{
    switch (controlword)
    {
    case 0x0006:
        statusword = 0x0221;
        return true;
    case 0x000F:
        statusword = 0x0237;
        return true;
    case 0x0000:
        statusword = 0x0240;
        return true;
    case 0x0002:
        statusword = 0x0217;
        return true;
    default:
        return false;
    }
}
}

// The scripted DCS layer and a Kora3 gateway of the class under test.
template <class TGateway>
using CKora3ScriptedTest = CScriptedGatewayTest<CScriptedKora3Dcs, TGateway>;
