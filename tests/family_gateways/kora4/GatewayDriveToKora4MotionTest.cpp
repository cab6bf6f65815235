// The movement commands of the Kora4 drive gateway: profile position and velocity moves with their
// profiles and window, current set-points, analog set-points and homing, on the simulated drive
// and, for exact controlword sequences, the set-point handshake and faults, on the scripted DCS
// layer.
#include "core/command/KmxCommandIds.h"
#include "tests/family_gateways/kora4/Kora4HandlerTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Kora4HandlerTest;

namespace
{

using KmxCommandId::OperationMode::kMoveToPosition;
using KmxCommandId::OperationMode::kMoveWithVelocity;
// A key holds the index above the 8-bit subindex, so this one is 0x604000. The profile test takes
// keys apart again with key >> 8 and key & 0xFF.
constexpr uint32_t kControlword = Key(0x6040, 0);

// MoveToPosition of the target, not run yet.
std::unique_ptr<CCommandRoot> Move(int32_t target, bool absolute, bool immediately)
{
    // The two flags travel as 32-bit numbers, 1 or 0. Relative is the absence of the absolute flag
    // and has no input of its own.
    auto command = MakeKmxCommand(kMoveToPosition);
    SetInput<int32_t>(*command, 0, target);
    SetInput<uint32_t>(*command, 1, absolute ? 1 : 0);
    SetInput<uint32_t>(*command, 2, immediately ? 1 : 0);
    return command;
}
}

// The helpers write the device objects directly instead of sending gateway commands, so a test
// reaches its starting state without depending on the code it is testing.
class GatewayDriveToKora4MotionTest : public CKora4HandlerSimulatorTest
{
protected:
    uint8_t DeviceState() { return CGatewayKMXtoKora4::DecodeCiA402State(ReadDeviceValue<uint16_t>(0x6041, 0)); }

    // In the given operation mode: shutdown, switch on, enable operation.
    void EnableOperation(int8_t mode)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with its
        // next line.
        ASSERT_TRUE(WriteDeviceValue<int8_t>(0x6060, 0, mode));
        // CiA 402 allows one transition at a time: 0x0006 leads to ready to switch on, 0x0007 to
        // switched on and 0x000F to operation enabled. The three writes cannot be merged or
        // reordered.
        for (uint16_t controlword : {0x0006, 0x0007, 0x000F})
        {
            ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x6040, 0, controlword));
        }
        ASSERT_EQ(DeviceState(), CGatewayKMXtoKora4::kStateOperationEnabled);
    }

    // Must follow EnableOperation, because in CiA 402 only an enabled drive enters quick stop
    // active. From the earlier states the same controlword leads to switch on disabled.
    void QuickStop()
    {
        ASSERT_TRUE(WriteDeviceValue<uint16_t>(0x6040, 0, 0x0002));
        ASSERT_EQ(DeviceState(), CGatewayKMXtoKora4::kStateQuickStopActive);
    }

    // Waits, for at most two seconds, until the object holds the value.
    bool WaitForValue(uint16_t index, uint8_t subIndex, int32_t value)
    {
        // One exact match is enough, so a true result shows that the value was reached, not that
        // the axis has come to rest there. The object is read as 32 bits, which suits the actual
        // position and actual velocity.
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            if (ReadDeviceValue<int32_t>(index, subIndex) == value)
            {
                return true;
            }
            CDvxClock::Sleep(10);
        }
        return false;
    }
};

class GatewayDriveToKora4MotionScriptedTest : public CKora4HandlerScriptedTest
{
protected:
    // Starts from an enabled drive: 0x0637 decodes as operation enabled with bit 12 clear, and
    // 0x000F is the controlword that keeps it so. Tests that need quick stop or halt overwrite
    // these two values.
    void SetUp() override
    {
        m_dcs.SetValue<int32_t>(0x607A, 0, 0);
        m_dcs.SetValue<int32_t>(0x60FF, 0, 0);
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0x000F);
        m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0637);
        // The drive acknowledges a new set-point at once.
        m_dcs.m_controlwordEffect = [](uint16_t controlword, uint16_t& statusword) {
            // Bit 4 of the controlword is the new set-point request and bit 12 of the statusword
            // its acknowledge. Writing 0x001F gives 0x1637, and withdrawing the request with
            // 0x000F gives 0x0637 again.
            statusword = (controlword & 0x0010) != 0 ? 0x1637 : 0x0637;
            return true;
        };
    }

    // The timeout test measures elapsed time on this clock.
    CManualClockScope m_clock;
};

TEST_F(GatewayDriveToKora4MotionTest, ProfilesWindowAndHomingParametersGoToTheirObjects)
{
    // Value i of a row is the command's input i and must arrive in object i, so both lists have
    // the same length and order. The second number of an object is its size in bytes, and a getId
    // of 0 means that the row is only written.
    const struct
    {
        uint32_t setId;
        uint32_t getId;
        std::vector<uint32_t> values;
        std::vector<std::pair<uint32_t, uint8_t>> objects;
    } cases[] = {
        {0xA0095, 0xA0091, {1500, 20000, 30000}, {{Key(0x6081, 0), 4}, {Key(0x6083, 0), 4}, {Key(0x6084, 0), 4}}},
        {0xA00A5, 0xA00A2, {4000, 5000}, {{Key(0x6083, 0), 4}, {Key(0x6084, 0), 4}}},
        {0xA0083,
         0xA0082,
         {2000, 300, 30, static_cast<uint32_t>(-50), 750, 1234},
         {{Key(0x609A, 0), 4},
          {Key(0x6099, 1), 4},
          {Key(0x6099, 2), 4},
          {Key(0x30B1, 0), 4},
          {Key(0x30B2, 0), 2},
          {Key(0x30B0, 0), 4}}},
        {0xA0096, 0, {100, 50}, {{Key(0x6067, 0), 4}, {Key(0x6068, 0), 2}}},
        {0xA0052, 0xA0051, {static_cast<uint32_t>(-4096)}, {{Key(0x607A, 0), 4}}},
        {0xA0085, 0, {77}, {{Key(0x30B0, 0), 4}}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.setId);
        auto set = MakeKmxCommand(entry.setId);
        for (size_t index = 0; index < entry.values.size(); ++index)
        {
            SetInputInItsWidth(*set, static_cast<int>(index), entry.values[index]);
        }
        EXPECT_EQ(RunCommand(*set), 1);
        for (size_t index = 0; index < entry.objects.size(); ++index)
        {
            const auto [key, size] = entry.objects[index];
            // A two-byte object can return only the low 16 bits, so the expected value is cut to
            // the same width before comparing.
            const uint32_t mask = size == 4 ? 0xFFFFFFFF : 0xFFFF;
            const uint32_t value = size == 4 ? ReadDeviceValue<uint32_t>(key >> 8, key & 0xFF)
                                             : ReadDeviceValue<uint16_t>(key >> 8, key & 0xFF);
            EXPECT_EQ(value, entry.values[index] & mask) << "object " << std::hex << key;
        }
        if (entry.getId == 0)
        {
            continue;
        }
        // The reading command returns the values in the order in which the writing command takes
        // them, so the same row serves both directions.
        auto get = MakeKmxCommand(entry.getId);
        EXPECT_EQ(RunCommand(*get), 1);
        for (size_t index = 0; index < entry.values.size(); ++index)
        {
            EXPECT_EQ(ReturnInItsWidth(*get, static_cast<int>(index)),
                      entry.values[index] & (entry.objects[index].second == 4 ? 0xFFFFFFFF : 0xFFFF))
                << "return " << index;
        }
    }

    // The row for 0xA0096 left a window of 100 and a time of 50, so both objects have to change
    // here. In CiA 402 a position window of 0xFFFFFFFF switches the window control off.
    auto disable = MakeKmxCommand(0xA0097);
    EXPECT_EQ(RunCommand(*disable), 1);
    EXPECT_EQ(ReadDeviceValue<uint32_t>(0x6067, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x6068, 0), 0);
}

TEST_F(GatewayDriveToKora4MotionTest, ProfilePositionMovesReachTheirTargets)
{
    EnableOperation(1);
    auto profile = MakeKmxCommand(0xA0095);
    // Only the velocity is chosen, and the other two profile inputs keep their initial values.
    SetInput<uint32_t>(*profile, 0, 25000);
    ASSERT_EQ(RunCommand(*profile), 1);

    auto absolute = Move(1000, true, true);
    EXPECT_EQ(RunCommand(*absolute), 1);
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x607A, 0), 1000);
    // The start bit has been withdrawn by the time the command ends, which leaves the drive ready
    // for the next request.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x6040, 0), 0x000F);
    // The command ends with the set-point handshake and not with the arrival of the axis, so the
    // actual position has to be polled.
    EXPECT_TRUE(WaitForValue(0x6064, 0, 1000));

    // From quick stop the drive is enabled again, and a relative target counts from where the
    // axis stands.
    QuickStop();
    auto relative = Move(-300, false, false);
    EXPECT_EQ(RunCommand(*relative), 1);
    EXPECT_EQ(DeviceState(), CGatewayKMXtoKora4::kStateOperationEnabled);
    // 1000 - 300 = 700. Taken as absolute, the target would have ended at -300.
    EXPECT_TRUE(WaitForValue(0x6064, 0, 700));
}

TEST_F(GatewayDriveToKora4MotionTest, AProfileVelocityMoveRunsAtItsVelocity)
{
    // Quick stop follows at once, so the move itself has to bring the drive back to operation
    // enabled before it can run.
    EnableOperation(3);
    QuickStop();
    auto move = MakeKmxCommand(kMoveWithVelocity);
    SetInput<int32_t>(*move, 0, -1500);
    EXPECT_EQ(RunCommand(*move), 1);
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x60FF, 0), -1500);
    EXPECT_EQ(DeviceState(), CGatewayKMXtoKora4::kStateOperationEnabled);
    EXPECT_TRUE(WaitForValue(0x606C, 0, -1500));
}

TEST_F(GatewayDriveToKora4MotionTest, HomingEndsAtTheHomePosition)
{
    EnableOperation(6);
    auto define = MakeKmxCommand(0xA0085);
    SetInput<int32_t>(*define, 0, 1234);
    ASSERT_EQ(RunCommand(*define), 1);
    auto before = MakeKmxCommand(0xA0086);
    EXPECT_EQ(RunCommand(*before), 1);
    // Return 0 tells whether homing is attained. Checking it before the run shows that the 1
    // further down comes from the homing and was not there already.
    EXPECT_EQ(Return<uint32_t>(*before, 0), 0u);

    auto findHome = MakeKmxCommand(0xA0081);
    SetInput<int8_t>(*findHome, 0, 35);
    EXPECT_EQ(RunCommand(*findHome), 1);
    // Method 35 is written as 37; both home on the current position in CiA 402. Method 17, sent at
    // the end, passes unchanged.
    EXPECT_EQ(ReadDeviceValue<int8_t>(0x6098, 0), 37);
    // Bit 4, the homing start, stays set after the command, unlike in a position move, where it is
    // withdrawn.
    EXPECT_EQ(ReadDeviceValue<uint16_t>(0x6040, 0), 0x001F);
    auto after = MakeKmxCommand(0xA0086);
    EXPECT_EQ(RunCommand(*after), 1);
    EXPECT_EQ(Return<uint32_t>(*after, 0), 1u);
    EXPECT_EQ(Return<uint32_t>(*after, 1), 0u);
    // The axis takes over the home position defined at the start, 1234, as its actual position.
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x6064, 0), 1234);

    auto other = MakeKmxCommand(0xA0081);
    SetInput<int8_t>(*other, 0, 17);
    EXPECT_EQ(RunCommand(*other), 1);
    EXPECT_EQ(ReadDeviceValue<int8_t>(0x6098, 0), 17);
}

TEST_F(GatewayDriveToKora4MotionTest, CurrentSetPointsAreThousandthsOfTheNominalCurrent)
{
    // Current is torque times nominal current divided by 1000: -500 * 2000 / 1000 = -1000. The
    // fraction is dropped, so 1 * 999 / 1000 gives 0.
    const struct
    {
        int16_t targetTorque;
        uint32_t nominalCurrent;
        int16_t current;
    } reads[] = {{-500, 2000, -1000}, {333, 1000, 333}, {1, 999, 0}};
    for (const auto& entry : reads)
    {
        SCOPED_TRACE(entry.targetTorque);
        ASSERT_TRUE(WriteDeviceValue<int16_t>(0x6071, 0, entry.targetTorque));
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3001, 1, entry.nominalCurrent));
        auto get = MakeKmxCommand(0xA0011);
        EXPECT_EQ(RunCommand(*get), 1);
        EXPECT_EQ(Return<int16_t>(*get, 0), entry.current);
        auto getEx = MakeKmxCommand(0xA0018);
        EXPECT_EQ(RunCommand(*getEx), 1);
        EXPECT_EQ(Return<int32_t>(*getEx, 0), entry.current);
    }

    // The reverse conversion is current * 1000 / nominal current: 1500 * 1000 / 3000 = 500. A
    // nominal current of 0 must give torque 0 instead of a division by zero, and the last two rows
    // are the exact limits of the 16-bit object.
    const struct
    {
        uint32_t id;
        int32_t current;
        uint32_t nominalCurrent;
        int16_t targetTorque;
    } writes[] = {
        {0xA0012, 1500, 3000, 500},
        {0xA0012, 1500, 0, 0},
        {0xA0019, -2500, 2000, -1250},
        {0xA0019, 32767, 1000, 32767},
        {0xA0019, -32768, 1000, -32768},
    };
    for (const auto& entry : writes)
    {
        SCOPED_TRACE(entry.current);
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3001, 1, entry.nominalCurrent));
        auto set = MakeKmxCommand(entry.id);
        SetInputInItsWidth(*set, 0, static_cast<uint32_t>(entry.current));
        EXPECT_EQ(RunCommand(*set), 1);
        EXPECT_EQ(ReadDeviceValue<int16_t>(0x6071, 0), entry.targetTorque);
    }
}

TEST_F(GatewayDriveToKora4MotionTest, ACurrentTheTargetTorqueCannotHoldIsRefusedNotReversed)
{
    // A value that no row would produce, so each refused command can be seen to have left the
    // target torque alone.
    ASSERT_TRUE(WriteDeviceValue<int16_t>(0x6071, 0, 100));
    // 32768 is the first value past the upper limit, and -32768 * 1000 / 999 is about -32801, just
    // past the lower one. 0x7FFFFFFF * 1000 does not fit in 32 bits, so the product needs a wider
    // type before the range check.
    const struct
    {
        uint32_t id;
        int32_t current;
        uint32_t nominalCurrent;
    } cases[] = {
        // 40000 per mille would be written as -25536.
        {0xA0019, 40000, 1000},
        {0xA0019, 32768, 1000},
        {0xA0019, 0x7FFFFFFF, 1},
        {0xA0012, 1500, 10},
        {0xA0012, -32768, 999},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.current);
        ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3001, 1, entry.nominalCurrent));
        auto set = MakeKmxCommand(entry.id);
        SetInputInItsWidth(*set, 0, static_cast<uint32_t>(entry.current));
        EXPECT_EQ(RunCommand(*set), 0);
        EXPECT_EQ(ErrorCodeOf(*set), kErrorValueRange);
        EXPECT_EQ(ReadDeviceValue<int16_t>(0x6071, 0), 100);
    }

    // 1000 per mille of 40 A is more than the 16 bits of GetCurrentMust hold; the Ex form tells it.
    ASSERT_TRUE(WriteDeviceValue<int16_t>(0x6071, 0, 1000));
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3001, 1, 40000));
    auto get = MakeKmxCommand(0xA0011);
    EXPECT_EQ(RunCommand(*get), 0);
    EXPECT_EQ(ErrorCodeOf(*get), kErrorValueRange);
    // A refused read leaves the return at 0 rather than handing out the low 16 bits of 40000,
    // which would read as -25536.
    EXPECT_EQ(Return<int16_t>(*get, 0), 0);
    auto getEx = MakeKmxCommand(0xA0018);
    EXPECT_EQ(RunCommand(*getEx), 1);
    EXPECT_EQ(Return<int32_t>(*getEx, 0), 40000);
}

TEST_F(GatewayDriveToKora4MotionTest, AnalogSetPointsSelectTheInputsFunction)
{
    ASSERT_TRUE(WriteDeviceValue<uint32_t>(0x3001, 2, 4000));
    auto current = MakeKmxCommand(0xA0014);
    SetInput<uint16_t>(*current, 0, 1);
    // 100 mA per volt: 1 A at 10 V.
    SetInput<float>(*current, 1, 100.0F);
    SetInput<int16_t>(*current, 2, 0);
    EXPECT_EQ(RunCommand(*current), 1) << std::hex << ErrorCodeOf(*current);
    // Function 8 makes the input a current set-point and 9, checked below for input 2, a velocity
    // set-point.
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3161, 1), 8);
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x3170, 3), 10000);
    // The scaling is stored as a point: 10000 mV in subindex 3 and the current there in subindex
    // 4, 10 V * 100 mA per volt = 1000 mA.
    EXPECT_EQ(ReadDeviceValue<int32_t>(0x3170, 4), 1000);

    auto velocity = MakeKmxCommand(0xA0041);
    SetInput<uint16_t>(*velocity, 0, 2);
    SetInput<float>(*velocity, 1, 500.0F);
    SetInput<int32_t>(*velocity, 2, 0);
    EXPECT_EQ(RunCommand(*velocity), 1) << std::hex << ErrorCodeOf(*velocity);
    EXPECT_EQ(ReadDeviceValue<uint8_t>(0x3161, 2), 9);
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, MoveToPositionWritesTheTargetStartsAndEnds)
{
    // The start word is 0x000F plus bit 4 for the request, bit 5 for immediately and bit 6 for
    // relative: a relative, immediate move gives 0x0F + 0x10 + 0x20 + 0x40 = 0x7F.
    const struct
    {
        bool absolute;
        bool immediately;
        uint32_t start;
    } cases[] = {{true, false, 0x001F}, {true, true, 0x003F}, {false, false, 0x005F}, {false, true, 0x007F}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.start);
        m_dcs.ClearCalls();
        auto move = Move(1000, entry.absolute, entry.immediately);
        EXPECT_EQ(RunCommand(*move), 1);
        // The target has to be written before the start bit, since the drive takes it over when
        // bit 4 rises. The closing 0x000F lowers the bit so that the next move can raise it again.
        const std::vector<std::pair<uint32_t, uint32_t>> expected = {
            {Key(0x607A, 0), 1000}, {kControlword, entry.start}, {kControlword, 0x000F}};
        EXPECT_EQ(Writes(), expected);
    }
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, MoveToPositionLeavesQuickStopAndHaltFirst)
{
    // 0x0617 decodes as quick stop active, and bit 8 in 0x010F is halt. Without a controlword
    // effect the statusword stays as set here, whatever the move writes.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0617);
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0x010F);
    m_dcs.m_controlwordEffect = nullptr;
    m_dcs.m_intercept = [](CCommandRoot& command) {
        // The controlword read still shows the halt bit after the first write.
        uint16_t index = 0;
        command.GetParameterData(0, &index, sizeof(index));
        if (command.GetCommandId() == kDcsReadObject && index == 0x6040)
        {
            const uint16_t halted = 0x010F;
            command.SetReturnParameterData(1, &halted, sizeof(halted));
            command.SetResult(1, nullptr);
            // True tells the scripted layer that the command has been answered here; false leaves
            // it to the normal handling, as for writes and other objects.
            return true;
        }
        return false;
    };
    auto move = Move(-20, false, false);
    EXPECT_EQ(RunCommand(*move), 1);
    // The first 0x000F leaves quick stop and the second clears the halt bit, both before the
    // start. The start word is 0x005F because the move is relative and not immediate.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {Key(0x607A, 0), static_cast<uint32_t>(-20)},
        {kControlword, 0x000F},
        {kControlword, 0x000F},
        {kControlword, 0x005F},
        {kControlword, 0x000F}};
    EXPECT_EQ(Writes(), expected);
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, WithoutAcknowledgeTheMoveEndsAfterTheStacksTimeout)
{
    m_dcs.m_controlwordEffect = nullptr;
    m_dcs.m_timeout = 300;
    // The move still succeeds without an acknowledge, but only after waiting out the full 300. The
    // upper limit of 400 shows that the timeout is spent once, not once for each edge of the
    // handshake.
    const uint64_t start = m_clock.Now();
    auto move = Move(1000, true, false);
    EXPECT_EQ(RunCommand(*move), 1);
    EXPECT_GE(m_clock.Now() - start, 300u);
    EXPECT_LT(m_clock.Now() - start, 400u);
    ASSERT_FALSE(Writes().empty());
    // The start bit is withdrawn after a timeout too, otherwise the next move would have no rising
    // edge.
    EXPECT_EQ(Writes().back(), std::make_pair(kControlword, 0x000Fu));
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, MoveToPositionStopsAtTheFirstFailedStep)
{
    m_dcs.Object(0x607A, 0).writeError = kErrorValueRange;
    auto move = Move(1000, true, false);
    EXPECT_EQ(RunCommand(*move), 0);
    EXPECT_EQ(ErrorCodeOf(*move), kErrorValueRange);
    // The failed target write is the single access, so not even the controlword or statusword is
    // read after it.
    EXPECT_EQ(m_dcs.Calls().size(), 1u);
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, MoveWithVelocityStartsOnlyWithTheNewVelocity)
{
    // From quick stop the drive is enabled again before the start.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0617);
    m_dcs.m_controlwordEffect = nullptr;
    auto move = MakeKmxCommand(kMoveWithVelocity);
    SetInput<int32_t>(*move, 0, 500);
    EXPECT_EQ(RunCommand(*move), 1);
    // Velocity mode has no start bit, so enabling from quick stop and starting the move both write
    // 0x000F. The new velocity comes before either of them.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {Key(0x60FF, 0), 500}, {kControlword, 0x000F}, {kControlword, 0x000F}};
    EXPECT_EQ(Writes(), expected);

    // A velocity the drive refuses does not start the drive at the velocity it held.
    m_dcs.ClearCalls();
    m_dcs.Object(0x60FF, 0).writeError = kErrorValueRange;
    auto refused = MakeKmxCommand(kMoveWithVelocity);
    SetInput<int32_t>(*refused, 0, 900000);
    EXPECT_EQ(RunCommand(*refused), 0);
    EXPECT_EQ(ErrorCodeOf(*refused), kErrorValueRange);
    // The refused write is itself recorded, so one entry means that no controlword followed it.
    EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, HomingParametersWithoutACurrentThreshold)
{
    // 0x30B2, the current threshold, is left out on purpose: the drive modelled here lacks that
    // object. Reading must then return 0 for it and still succeed, and writing must pass over it
    // and reach 0x30B0.
    const struct
    {
        uint16_t index;
        uint8_t subIndex;
        uint32_t value;
    } objects[] = {{0x609A, 0, 1000}, {0x6099, 1, 100}, {0x6099, 2, 10}, {0x30B1, 0, 5}, {0x30B0, 0, 42}};
    for (const auto& object : objects)
    {
        m_dcs.SetValue<uint32_t>(object.index, object.subIndex, object.value);
    }
    auto get = MakeKmxCommand(0xA0082);
    EXPECT_EQ(RunCommand(*get), 1);
    EXPECT_EQ(ErrorCodeOf(*get), 0u);
    EXPECT_EQ(Return<uint16_t>(*get, 4), 0);
    EXPECT_EQ(Return<int32_t>(*get, 5), 42);

    auto set = MakeKmxCommand(0xA0083);
    SetInput<int32_t>(*set, 5, 99);
    EXPECT_EQ(RunCommand(*set), 1);
    EXPECT_EQ(ErrorCodeOf(*set), 0u);
    EXPECT_EQ(m_dcs.ValueOf(0x30B0, 0), 99u);

    // Another refusal of the threshold ends the command.
    m_dcs.SetValue<uint16_t>(0x30B2, 0, 0);
    m_dcs.Object(0x30B2, 0).readError = kErrorSubIndex;
    auto refused = MakeKmxCommand(0xA0082);
    EXPECT_EQ(RunCommand(*refused), 0);
    EXPECT_EQ(ErrorCodeOf(*refused), kErrorSubIndex);
    // The home position still holds 99 from the write above, so a 0 here shows that the command
    // ended before returning it.
    EXPECT_EQ(Return<int32_t>(*refused, 5), 0);
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, HomingStateIsBitTwelve)
{
    for (const auto& [statusword, attained] : {std::pair<uint16_t, uint32_t>{0x1637, 1}, {0x0637, 0}})
    {
        m_dcs.SetValue<uint16_t>(0x6041, 0, statusword);
        auto state = MakeKmxCommand(0xA0086);
        EXPECT_EQ(RunCommand(*state), 1);
        EXPECT_EQ(Return<uint32_t>(*state, 0), attained);
        // Neither statusword carries bit 13, the homing error of CiA 402, so the second return is
        // 0 in both cases.
        EXPECT_EQ(Return<uint32_t>(*state, 1), 0u);
    }
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, AnAnalogInputBeyondTheSubindexRangeIsRefused)
{
    // 257 cut to eight bits would be 1, and this input exists in the script. The refusal must
    // therefore come from the range check and not from a missing object.
    m_dcs.SetValue<uint8_t>(0x3161, 1, 0xFF);
    auto command = MakeKmxCommand(0xA0014);
    SetInput<uint16_t>(*command, 0, 257);
    EXPECT_EQ(RunCommand(*command), 0);
    EXPECT_EQ(ErrorCodeOf(*command), kErrorSubIndex);
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(GatewayDriveToKora4MotionScriptedTest, EveryIdReachesItsHandler)
{
    // Both commands that write a current start at 0x3001, because the nominal current is needed
    // for the conversion before 0x6071 can be written. The two moves start at their target
    // objects, 0x607A and 0x60FF, ahead of any controlword access.
    ExpectFirstAccesses({
        {0xA0011, 0x6071}, {0xA0012, 0x3001}, {0xA0014, 0x3161}, {0xA0018, 0x6071}, {0xA0019, 0x3001},
        {0xA0041, 0x3161}, {0xA0052, 0x607A}, {0xA0081, 0x6098}, {0xA0082, 0x609A}, {0xA0083, 0x609A},
        {0xA0085, 0x30B0}, {0xA0086, 0x6041}, {0xA0091, 0x6081}, {0xA0094, 0x607A}, {0xA0095, 0x6081},
        {0xA0096, 0x6067}, {0xA0097, 0x6067}, {0xA00A2, 0x6083}, {0xA00A4, 0x60FF}, {0xA00A5, 0x6083},
    });
}
