// The drive configuration commands of the Kora4 drive gateway: limits, motor data, motor type,
// controller gains and the velocity unit, on the simulated device, and the exact accesses on
// the scripted DCS layer where the order or the absence of an access matters.
#include "tests/family_gateways/kora4/Kora4HandlerTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Kora4HandlerTest;

namespace
{
// The answer for a pair of controller and gain that has no object behind it.
constexpr uint32_t kErrorControllerGainNotSupported = 0x5100000B;
}

using GatewayDriveToKora4ConfigurationTest = CKora4HandlerSimulatorTest;
using GatewayDriveToKora4ConfigurationScriptedTest = CKora4HandlerScriptedTest;

// Each value is written by the set command, read directly from the object and then read by the get
// command. The direct read in the middle keeps two matching mistakes in setter and getter from
// cancelling each other.
TEST_F(GatewayDriveToKora4ConfigurationTest, LimitsGoToTheirObjectsAndComeBack)
{
    const struct
    {
        uint32_t setId;
        uint32_t getId;
        uint16_t index;
        // The last row uses all 32 bits, which would show a limit that is cut or treated as signed
        // on its way.
        uint32_t value;
    } cases[] = {
        {0x20031, 0x20032, 0x6065, 2500},
        {0x20033, 0x20034, 0x607F, 12000},
        {0x20035, 0x20036, 0x60C5, 0xFFFFFFFF},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.setId);
        auto set = MakeKmxCommand(entry.setId);
        SetInput<uint32_t>(*set, 0, entry.value);
        // RunCommand gives 1 for a command that succeeded and 0 for one that failed.
        EXPECT_EQ(RunCommand(*set), 1);
        EXPECT_EQ(ReadDeviceValue<uint32_t>(entry.index, 0), entry.value);
        auto get = MakeKmxCommand(entry.getId);
        EXPECT_EQ(RunCommand(*get), 1);
        EXPECT_EQ(Return<uint32_t>(*get, 0), entry.value);
    }
}

// The nominal current goes to subindex 1 of 0x3001, the maximum output current to 2 and the third
// input to 4. Subindex 3, the pole pairs, is written by the EC forms. The getters at the end read
// what the last set command left.
TEST_F(GatewayDriveToKora4ConfigurationTest, MotorDataPassUnchangedInTheWidthOfEachForm)
{
    // The short forms carry the currents in 16 bits and widen them with zeros.
    auto setDc = MakeKmxCommand(0x20055);
    SetInput<uint16_t>(*setDc, 0, 0xFFFF);
    SetInput<uint16_t>(*setDc, 1, 3000);
    SetInput<uint16_t>(*setDc, 2, 41);
    EXPECT_EQ(RunCommand(*setDc), 1);
    // With sign extension 0xFFFF would arrive as 0xFFFFFFFF.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3001, 1), 0x0000FFFFu);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3001, 2), 3000u);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x3001, 4), 41);

    auto setEcEx = MakeKmxCommand(0x2005B);
    SetInput<uint32_t>(*setEcEx, 0, 0x00012345);
    SetInput<uint32_t>(*setEcEx, 1, 0x00020000);
    SetInput<uint16_t>(*setEcEx, 2, 70);
    // The inputs do not follow the subindexes here: input 2 goes to subindex 4, input 3 to
    // subindex 3.
    SetInput<uint8_t>(*setEcEx, 3, 8);
    EXPECT_EQ(RunCommand(*setEcEx), 1);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3001, 2), 0x00020000u);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3001, 3), 8);

    // A current beyond 16 bits keeps its low bits in the short getters, all of them in the Ex ones.
    const struct
    {
        uint32_t id;
        // 0x00012345 keeps 0x2345 in 16 bits, and 0x00020000 keeps nothing but zeros.
        uint32_t nominalCurrent;
        uint32_t maxOutputCurrent;
        bool polePairs;
    } getters[] = {
        {0x20056, 0x2345, 0x0000, false},
        {0x2005A, 0x00012345, 0x00020000, false},
        {0x20058, 0x2345, 0x0000, true},
        {0x2005C, 0x00012345, 0x00020000, true},
    };
    for (const auto& getter : getters)
    {
        SCOPED_TRACE(getter.id);
        auto get = MakeKmxCommand(getter.id);
        EXPECT_EQ(RunCommand(*get), 1);
        EXPECT_EQ(Return<uint32_t>(*get, 0), getter.nominalCurrent);
        EXPECT_EQ(Return<uint32_t>(*get, 1), getter.maxOutputCurrent);
        EXPECT_EQ(Return<uint16_t>(*get, 2), 70);
        // The forms for DC motors have no fourth return value, so it is read for the others alone.
        if (getter.polePairs)
        {
            EXPECT_EQ(Return<uint8_t>(*get, 3), 8);
        }
    }
}

// The type goes to 0x6402. Types 10 and 11 also add 0x00100000 to the slots in 0x3000 subindex 1,
// and the low byte of subindex 3 becomes 0x00, 0x31 or 0x30 depending on the type.
TEST_F(GatewayDriveToKora4ConfigurationTest, MotorTypeSetsTheHallSlotAndTheAxisConfiguration)
{
    const struct
    {
        uint16_t motorType;
        uint32_t slots;
        uint32_t axisConfiguration;
    } cases[] = {
        // A DC motor changes only the low byte of the axis configuration.
        {1, 0x00000001, 0xABCD1200},
        {10, 0x00100001, 0xABCD1231},
        {11, 0x00100001, 0xABCD1230},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.motorType);
        // The slots are set back on each pass, because a pass with type 10 leaves 0x00100001 and
        // would hide a missing write in the next one. The 1 that is already there must survive.
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3000, 1, 0x00000001));
        // The low byte starts as 0xFF, which no type produces, and the upper bytes are a pattern
        // that has to come through unchanged.
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3000, 3, 0xABCD12FF));
        auto command = MakeKmxCommand(0x20053);
        SetInput<uint16_t>(*command, 0, entry.motorType);
        EXPECT_EQ(RunCommand(*command), 1);
        EXPECT_EQ(ReadDeviceValue<uint16_t>(0x6402, 0), entry.motorType);
        EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3000, 1), entry.slots);
        EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3000, 3), entry.axisConfiguration);
    }
}

// The type is checked by the gateway itself, so the drive keeps its former type 10 and its slots.
// The error is the bad parameter code and not an answer of the device.
TEST_F(GatewayDriveToKora4ConfigurationTest, AnUnknownMotorTypeIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x6402, 0, 10));
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3000, 1, 0x00000001));
    auto command = MakeKmxCommand(0x20053);
    SetInput<uint16_t>(*command, 0, 2);
    EXPECT_EQ(RunCommand(*command), 0);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), kErrorBadParameter);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x6402, 0), 10);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x3000, 1), 0x00000001u);
}

// The object is built from the prefix in the top byte and the unit in the middle ones: -3 is 0xFD
// as a byte, which with 0xB447 for revolutions per minute gives 0xFDB44700.
TEST_F(GatewayDriveToKora4ConfigurationTest, VelocityUnitsAreRevolutionsPerMinuteWithAPrefix)
{
    auto set = MakeKmxCommand(0x20041);
    SetInput<uint8_t>(*set, 0, 0xA4);
    SetInput<int8_t>(*set, 1, -3);
    EXPECT_EQ(RunCommand(*set), 1);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x60A9, 0), 0xFDB44700u);
    auto get = MakeKmxCommand(0x20042);
    EXPECT_EQ(RunCommand(*get), 1);
    EXPECT_EQ(Return<uint8_t>(*get, 0), 0xA4);
    // The prefix is signed; read as uint8_t, -3 appears as 0xFD.
    EXPECT_EQ(Return<uint8_t>(*get, 1), 0xFD);

    // Another dimension is not written.
    auto other = MakeKmxCommand(0x20041);
    SetInput<uint8_t>(*other, 0, 0xA5);
    EXPECT_EQ(RunCommand(*other), 0);
    EXPECT_EQ(ErrorCodeOf(*other), kErrorConfigurationNotSupported);
    // The unit of the first command is still in place after the refusal.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x60A9, 0), 0xFDB44700u);

    // A unit that is not per minute cannot be told.
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x60A9, 0, 0x00B44800));
    auto unknown = MakeKmxCommand(0x20042);
    EXPECT_EQ(RunCommand(*unknown), 0);
    EXPECT_EQ(ErrorCodeOf(*unknown), kErrorConfigurationNotSupported);
    // Both return values stay 0 on failure, so the caller gets no half-decoded unit.
    EXPECT_EQ(Return<uint8_t>(*unknown, 0), 0);
    EXPECT_EQ(Return<uint8_t>(*unknown, 1), 0);
}

// The commands carry each gain in 64 bits, while its object has 4 or 2 bytes. Writing keeps the
// low bytes that fit, and reading fills the rest with zeros.
TEST_F(GatewayDriveToKora4ConfigurationTest, ControllerGainsUseTheWidthOfTheirObject)
{
    // Controller 1, gain 1: a 4-byte gain takes the low 32 bits of the value.
    auto set32 = MakeKmxCommand(0x20081);
    SetInput<uint16_t>(*set32, 0, 1);
    SetInput<uint16_t>(*set32, 1, 1);
    SetInput<uint64_t>(*set32, 2, 0x100000005ULL);
    EXPECT_EQ(RunCommand(*set32), 1);
    // 0x100000005 loses bit 32, which leaves 5.
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x30A0, 1), 5u);

    // Controller 21, gain 110: a 2-byte gain.
    auto set16 = MakeKmxCommand(0x20081);
    SetInput<uint16_t>(*set16, 0, 21);
    SetInput<uint16_t>(*set16, 1, 110);
    SetInput<uint64_t>(*set16, 2, 0x12345678ULL);
    EXPECT_EQ(RunCommand(*set16), 1);
    // The low 16 bits of 0x12345678.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x30AE, 3), 0x5678);
    auto get16 = MakeKmxCommand(0x20082);
    SetInput<uint16_t>(*get16, 0, 21);
    SetInput<uint16_t>(*get16, 1, 110);
    EXPECT_EQ(RunCommand(*get16), 1);
    EXPECT_EQ(Return<uint64_t>(*get16, 0), 0x5678u);

    // Controller 1 is known, as the first command shows, but it has no gain 3; the pair as a whole
    // must be found.
    auto refused = MakeKmxCommand(0x20082);
    SetInput<uint16_t>(*refused, 0, 1);
    SetInput<uint16_t>(*refused, 1, 3);
    EXPECT_EQ(RunCommand(*refused), 0);
    EXPECT_EQ(ErrorCodeOf(*refused), kErrorControllerGainNotSupported);
    EXPECT_EQ(Return<uint64_t>(*refused, 0), 0u);
}

// The scripted layer records the accesses, which the simulator test cannot show. Type 11 would go
// on to the slots and the axis configuration if the first write succeeded.
TEST_F(GatewayDriveToKora4ConfigurationScriptedTest, AMotorTypeTheDriveRefusesFailsAndLeavesTheAxisAlone)
{
    m_dcs.SetValue<uint16_t>(0x6402, 0, 10);
    // Lets writes to the motor type fail with the given code, which must reach the caller
    // unchanged.
    m_dcs.Object(0x6402, 0).writeError = kErrorValueRange;
    m_dcs.SetValue<uint32_t>(0x3000, 1, 0);
    m_dcs.SetValue<uint32_t>(0x3000, 3, 0);
    auto command = MakeKmxCommand(0x20053);
    SetInput<uint16_t>(*command, 0, 11);
    EXPECT_EQ(RunCommand(*command), 0);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), kErrorValueRange);
    // One call means that the type is written first, without a read before it, and that nothing
    // follows the refusal. It is an ASSERT because the next line uses the first element.
    ASSERT_EQ(m_dcs.Calls().size(), 1u);
    EXPECT_EQ(m_dcs.Calls()[0].index, 0x6402);
}

// The writes go out in a fixed order and stop at the first failure. What was written before it
// stays on the drive; nothing is rolled back.
TEST_F(GatewayDriveToKora4ConfigurationScriptedTest, AFailedWriteEndsTheMotorData)
{
    for (uint8_t sub : {1, 2, 3, 4})
    {
        m_dcs.SetValue<uint32_t>(0x3001, sub, 0);
    }
    m_dcs.Object(0x3001, 2).writeError = kErrorValueRange;
    auto command = MakeKmxCommand(0x20057);
    SetInput<uint16_t>(*command, 0, 1000);
    SetInput<uint16_t>(*command, 1, 2000);
    EXPECT_EQ(RunCommand(*command), 0);
    EXPECT_EQ(ErrorCodeOf(*command), kErrorValueRange);
    // The refused write of 2000 is in the list too, as it did reach the layer. Nothing follows for
    // subindexes 3 and 4.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{Key(0x3001, 1), 1000}, {Key(0x3001, 2), 2000}};
    EXPECT_EQ(Writes(), expected);
}

// The initial inputs must pass the handlers' own checks to get as far as an access. The motor type
// command, for example, reaches 0x6402 only with a type it knows.
TEST_F(GatewayDriveToKora4ConfigurationScriptedTest, EveryIdReachesItsHandler)
{
    // The first object each handler touches with the catalogue's initial inputs.
    ExpectFirstAccesses({
        {0x20031, 0x6065}, {0x20033, 0x607F}, {0x20035, 0x60C5}, {0x20041, 0x60A9}, {0x20042, 0x60A9},
        {0x20053, 0x6402}, {0x20055, 0x3001}, {0x20056, 0x3001}, {0x20057, 0x3001}, {0x20058, 0x3001},
        {0x20059, 0x3001}, {0x2005A, 0x3001}, {0x2005B, 0x3001}, {0x2005C, 0x3001}, {0x20081, 0x30A0},
        {0x20082, 0x30A0},
    });
}
