// What the Kora2 gateway tests share: the KMX command of any id the Kora2 tables serve, and a
// fixture with the scripted DCS layer, a manual clock and a Kora2 gateway that runs commands the
// way a virtual device does.
#pragma once

#include "family_gateways/kora2/GatewayDrive2ToKora2.h"
#include "tests/family_gateways/kora2/ScriptedKora2Dcs.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace Kora2Test
{
using FamilyTest::CommandIds;
using TorvTest::ErrorCodeOf;
using TorvTest::Key;
using TorvTest::Return;
using TorvTest::ReturnBytes;
using TorvTest::SetInput;

constexpr uint32_t kErrorBadDataSize = 0x51000001;
constexpr uint32_t kErrorValueRange = 0x06090030;

// The gateway command without a catalogue name under 0xF0001, else the catalogue's.
inline std::unique_ptr<CCommandRoot> MakeKmxCommand(uint32_t commandId)
{
    if (commandId != 0xF0001)
    {
        return FamilyTest::MakeKmxCommand(commandId);
    }
    auto command = std::make_unique<CCommandRoot>();
    command->SetCommand("", Layer::Application, commandId);
    command->AddReturnParameter(0, "CANBitRate", ParameterType::UInt32);
    return command;
}
}

// The scripted DCS layer under a Kora2 gateway of the given class; waits take no real time.
template <class TGateway>
class CKora2ScriptedTest : public CScriptedGatewayClockTest<CScriptedKora2Dcs, TGateway, Kora2Test::MakeKmxCommand>
{
protected:
    SDcsRoute Route() { return {&this->m_dcs, CScriptedKora2Dcs::kHandle, 0}; }

    static constexpr uint8_t kNodeId = 5;
};
