// What the tests of the Kora4 drive gateway's handler groups share: a simulator fixture with a
// gateway and a way to set objects the device keeps read-only, a fixture on the scripted DCS
// layer for exact access sequences and faults, and the KMX command of an id.
#pragma once

#include "core/command/CommandRoot.h"
#include "family_gateways/kora4/GatewayDriveToKora4.h"
#include "tests/family_gateways/FamilyTestSupport.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Kora4HandlerTest
{
constexpr uint32_t kDcsReadObject = 0x70010;

// Codes the handler tests expect.
constexpr uint32_t kErrorFunctionNotSupported = 0x10000010;
constexpr uint32_t kErrorBadParameter = 0x1000000C;
constexpr uint32_t kErrorConfigurationNotSupported = 0x51000009;
constexpr uint32_t kErrorValueRange = 0x06090030;
constexpr uint32_t kErrorSubIndex = 0x06090011;

using namespace FamilyTest;

// An input or a return in the width of its parameter (the low bytes of the value).
inline void SetInputInItsWidth(CCommandRoot& command, int index, uint64_t value)
{
    ASSERT_TRUE(command.SetParameterData(index, &value, command.GetParameterLength(index))) << "input " << index;
}

inline uint64_t ReturnInItsWidth(const CCommandRoot& command, int index)
{
    uint64_t value = 0;
    command.GetReturnParameterData(index, &value, command.GetReturnParameterLength(index));
    return value;
}

}

// The simulated Kora4 device and a drive gateway.
class CKora4HandlerSimulatorTest : public CKora4SimulatorFixture
{
protected:
    int RunCommand(CCommandRoot& command) { return Run(m_gateway, command); }

    // Sets an object whatever its access, through the simulator's own control object.
    bool ForceDeviceValue(uint16_t index, uint8_t subIndex, uint32_t value)
    {
        const uint32_t target = (static_cast<uint32_t>(index) << 16) | (static_cast<uint32_t>(subIndex) << 8);
        return WriteDeviceValue<uint32_t>(0x5F00, 2, target) && WriteDeviceValue<uint32_t>(0x5F00, 3, value);
    }

    CGatewayDriveToKora4 m_gateway;
};

// The scripted DCS layer, which records every access, and a drive gateway.
class CKora4HandlerScriptedTest : public CScriptedGatewayTest<CScriptedKora4Dcs, CGatewayDriveToKora4>
{
protected:
    // Each id with the catalogue's initial inputs reaches its handler: the command is answered
    // (not left Idle, not refused as unsupported) and its first access is to that object.
    struct SFirstAccess
    {
        uint32_t id;
        uint16_t firstIndex;
    };
    void ExpectFirstAccesses(std::initializer_list<SFirstAccess> cases)
    {
        for (const SFirstAccess& entry : cases)
        {
            SCOPED_TRACE(entry.id);
            m_dcs.ClearCalls();
            auto command = Kora4HandlerTest::MakeKmxCommand(entry.id);
            RunCommand(*command);
            EXPECT_NE(command->GetStatus(), CommandStatus::Idle);
            EXPECT_NE(Kora4HandlerTest::ErrorCodeOf(*command), Kora4HandlerTest::kErrorFunctionNotSupported);
            ASSERT_FALSE(m_dcs.Calls().empty());
            EXPECT_EQ(m_dcs.Calls()[0].index, entry.firstIndex);
        }
    }

    // The objects written, in order (index << 8 | subindex) with their values.
    std::vector<std::pair<uint32_t, uint32_t>> Writes() const { return m_dcs.Writes(); }
};
