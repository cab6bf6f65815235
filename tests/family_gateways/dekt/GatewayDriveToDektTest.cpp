// The Dekt drive table on the scripted device command set layer: every id reaches its handler
// through the Drive 2 and Drive 3 gateways, the commands address the objects of the axis that
// "AxisId" names (or exactly the object named, for the shared handlers), and the handler groups
// send what the table rows and the family's mappings say.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/dekt/GatewayDrive2ToDekt.h"
#include "family_gateways/dekt/GatewayDrive3ToDekt.h"
#include "tests/family_gateways/dekt/DektTestSupport.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace
{
constexpr uint32_t kReadObject = 0x70010;
constexpr uint32_t kWriteObject = 0x70013;
constexpr uint32_t kHandle = CScriptedKora4Dcs::kHandle;

// The 169 ids of the drive table.
const std::vector<uint32_t> kTableIds = {
    0x10001, 0x10002, 0x10003, 0x10004, 0x10005, 0x10011, 0x10012, 0x10013, 0x10014, 0x10021, 0x10022,
    0x20031, 0x20032, 0x20033, 0x20034, 0x20035, 0x20036, 0x20041, 0x20042, 0x20053, 0x20054, 0x20055,
    0x20056, 0x20057, 0x20058, 0x20059, 0x2005A, 0x2005B, 0x2005C, 0x20063, 0x20064, 0x20065, 0x20066,
    0x20067, 0x20068, 0x20069, 0x20070, 0x20071, 0x20072, 0x20073, 0x20074, 0x20075, 0x20076, 0x20081,
    0x20082, 0x30001, 0x30002, 0x30003, 0x30004, 0x30005, 0x30006, 0x30007, 0x30008, 0x30009, 0x3000A,
    0x3000B, 0x3000C, 0x3000D, 0x3000E, 0x30011, 0x30012, 0x30013, 0x30014, 0x30015, 0x30016, 0x30017,
    0x30018, 0x30021, 0x30023, 0x30031, 0x40001, 0x40002, 0x50001, 0x50002, 0x50011, 0x50012, 0x50013,
    0x50021, 0x70002, 0x70011, 0x80001, 0x80002, 0x80003, 0x80005, 0x80006, 0x80007, 0x80008, 0x80009,
    0x8000A, 0x80011, 0x80012, 0x80013, 0x80014, 0x80015, 0x80016, 0x80017, 0x90001, 0x90002, 0x90003,
    0x90004, 0x90005, 0x90006, 0x90007, 0x90008, 0xA0001, 0xA0002, 0xA0011, 0xA0012, 0xA0014, 0xA0015,
    0xA0018, 0xA0019, 0xA0031, 0xA0032, 0xA0041, 0xA0042, 0xA0051, 0xA0052, 0xA0081, 0xA0082, 0xA0083,
    0xA0084, 0xA0085, 0xA0086, 0xA0091, 0xA0092, 0xA0093, 0xA0094, 0xA0095, 0xA0096, 0xA0097, 0xA00A1,
    0xA00A2, 0xA00A3, 0xA00A4, 0xA00A5, 0xB0011, 0xB0012, 0xD0001, 0xD0002, 0xD0003, 0xD0004, 0xD0005,
    0xD0006, 0xD0011, 0xD0012, 0xD0013, 0xD0014, 0xD0021, 0xD0022, 0xD0023, 0xD0024, 0xD0025, 0xD0031,
    0xD0032, 0xD0033, 0xD0034, 0xE0001, 0xE0002, 0xE0003, 0xE0004, 0xE0005, 0xE0006, 0xE0007, 0xE0008,
    0xE0009, 0xE000A, 0xF0001, 0xF0002,
};
// 0xF0001 has no command of the KMX catalogue; the shared handlers' test runs it.
constexpr uint32_t kUnnamedId = 0xF0001;

// Runs commands through a gateway straight onto the scripted layer, without a transport or a
// manager. The gateway and the layer live for one test, so recorder channels, triggers and object
// values set by one command are seen by the next one in that test. Tests that count accesses
// therefore clear the call record first.
class GatewayDriveToDektTest : public ::testing::Test
{
protected:
    // The writable objects the tests' commands write, zero, on both axes where they are per axis.
    void SetUp() override
    {
        // These are index offsets, not axis numbers: 0 for axis 0 and 0x800 for axis 1.
        for (uint16_t axis : {0, 0x800})
        {
            // The objects are created with their CiA 402 widths: one byte for the mode and homing
            // method, two for the motor type and target torque, four for positions and units.
            for (uint16_t index : {0x6060, 0x6098})
            {
                m_dcs.SetValue<uint8_t>(static_cast<uint16_t>(index + axis), 0, 0);
            }
            for (uint16_t index : {0x6402, 0x6071})
            {
                m_dcs.SetValue<uint16_t>(static_cast<uint16_t>(index + axis), 0, 0);
            }
            for (uint16_t index : {0x607A, 0x6064, 0x60A9})
            {
                m_dcs.SetValue<uint32_t>(static_cast<uint16_t>(index + axis), 0, 0);
            }
            m_dcs.SetValue<uint32_t>(static_cast<uint16_t>(0x60FE + axis), 1, 0);
        }
        // The objects from here on are created once, without an axis offset. The tests that use
        // them run on axis 0 or address the recorder and identification, which belong to the whole
        // device.
        m_dcs.SetValue<uint8_t>(0x310C, 2, 0);
        m_dcs.SetValue<uint8_t>(0x2EC0, 8, 0);
        m_dcs.SetValue<uint16_t>(0x2701, 1, 0);
        m_dcs.SetValue<uint8_t>(0x2702, 2, 0);
        // The trigger object mixes widths: sub-index 2 has one byte, sub-index 6 two, and these
        // four have four bytes.
        for (uint8_t sub : {1, 3, 4, 5})
        {
            m_dcs.SetValue<uint32_t>(0x2702, sub, 0);
        }
        m_dcs.SetValue<uint16_t>(0x2702, 6, 0);
        for (uint8_t channel = 1; channel <= 20; ++channel)
        {
            m_dcs.SetValue<uint32_t>(0x2700, channel, 0);
        }
    }

    // Runs the command through the gateway as a virtual device does; the inputs are set by the
    // caller beforehand.
    int Run(CCommandRoot& command)
    {
        // The gateway is lent for the run and taken back afterwards, so a command that lives
        // longer keeps no pointer to a gateway the test may replace.
        command.SetGateway(m_gateway.get());
        const int result = command.Execute(&m_dcs, kHandle, 0);
        command.SetGateway(nullptr);
        return result;
    }
    // The default axis of -1 attaches no "AxisId" at all, which is different from axis 0: the
    // gateway must then use the handle's setting, a default, or refuse.
    std::unique_ptr<CCommandRoot> Command(uint32_t commandId, int axis = -1)
    {
        auto command = MakeDektKmxCommand(commandId);
        EXPECT_EQ(command->GetCommandId(), commandId);
        if (axis >= 0)
        {
            SetCommandAxis(*command, static_cast<uint8_t>(axis));
        }
        return command;
    }
    // Gives the values written to one object in order, low byte first. A write of less than two
    // bytes makes at() throw, which fails the test.
    std::vector<uint16_t> WrittenValues16(uint16_t index, uint8_t subIndex) const
    {
        std::vector<uint16_t> values;
        for (const auto& call : m_dcs.WritesTo(index, subIndex))
        {
            values.push_back(static_cast<uint16_t>(call.data.at(0) | (call.data.at(1) << 8)));
        }
        return values;
    }
    // Shorter writes are zero-extended, so objects of one, two and four bytes can be compared
    // alike. A missing write is recorded as a failure, because the returned 0 could otherwise
    // match an expected 0.
    uint32_t LastWritten32(uint16_t index, uint8_t subIndex) const
    {
        const auto writes = m_dcs.WritesTo(index, subIndex);
        if (writes.empty())
        {
            ADD_FAILURE() << std::hex << "no write to 0x" << index << ":" << int(subIndex);
            return 0;
        }
        uint32_t value = 0;
        for (size_t byte = 0; byte < writes.back().data.size() && byte < 4; ++byte)
        {
            value |= static_cast<uint32_t>(writes.back().data[byte]) << (8 * byte);
        }
        return value;
    }
    size_t WriteCount() const { return m_dcs.CallsOf(kWriteObject).size(); }

    // Declared first, so the clock scope is set up before the layer and the gateway and is torn
    // down after them.
    CManualClockScope m_clock;
    CScriptedDektDcs m_dcs;
    std::unique_ptr<CGatewayKMXtoDekt> m_gateway = std::make_unique<CGatewayDrive2ToDekt>();
};

TEST_F(GatewayDriveToDektTest, EveryTableIdReachesAHandlerOnDrive2AndDrive3AndTheAnalogOutputsAreNotServed)
{
    for (int level = 2; level <= 3; ++level)
    {
        // One branch is converted to the base pointer explicitly, since the two unique_ptr types
        // have no common type of their own for the conditional operator.
        m_gateway = level == 2 ? std::unique_ptr<CGatewayKMXtoDekt>(std::make_unique<CGatewayDrive2ToDekt>())
                               : std::make_unique<CGatewayDrive3ToDekt>();
        // The set drops duplicates, so the count is one of distinct ids.
        std::set<uint32_t> ids(kTableIds.begin(), kTableIds.end());
        ASSERT_EQ(ids.size(), 169u);
        for (uint32_t id : kTableIds)
        {
            if (id == kUnnamedId)
            {
                continue;
            }
            // The inputs are left unset, so many commands may fail for their own reasons. What
            // counts is that a handler changed the status and that the refusal for an unknown id
            // did not occur.
            auto command = Command(id, 0);
            Run(*command);
            EXPECT_NE(command->GetStatus(), CommandStatus::Idle) << std::hex << "id 0x" << id;
            EXPECT_NE(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported) << std::hex << "id 0x" << id;
        }
        // The counter-check: these ids are absent from the table and must be refused, which shows
        // that the error tested above does appear when no handler exists.
        for (uint32_t id : {0x80004u, 0x8000Bu, 0x8000Cu, 0x8000Du})
        {
            auto command = Command(id, 0);
            EXPECT_FALSE(Run(*command));
            EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kFunctionNotSupported) << std::hex << "id 0x" << id;
        }
    }
    // The device commands are the family's own.
    EXPECT_TRUE(m_dcs.m_onlyDektCommands);
}

TEST_F(GatewayDriveToDektTest, ProducerAndCloneOfEachLevel)
{
    CStdStr name;
    ASSERT_TRUE(m_gateway->GetProducerName(name));
    EXPECT_EQ(name, "GatewayDrive2ToDekt");
    CGatewayDrive3ToDekt drive3;
    ASSERT_TRUE(drive3.GetProducerName(name));
    EXPECT_EQ(name, "GatewayDrive3ToDekt");
    auto clone = drive3.Clone();
    // The clone is held through a base pointer, so the cast proves that it kept the Drive 3 level.
    ASSERT_NE(dynamic_cast<CGatewayDrive3ToDekt*>(clone.get()), nullptr);
    EXPECT_NE(static_cast<CGatewayDriveToDekt*>(clone.get())->GetRecorderChannelObjects(), nullptr);
    EXPECT_EQ(static_cast<CGatewayDriveToDekt*>(clone.get())->GetRecorderChannelObjects()->GetChannelCount(), 20);
}

// Which object a command's first access reaches, per "AxisId".
struct SAddressCase
{
    // The device command says whether the row looks at reads or at writes, so that preparatory
    // accesses of the other kind are passed over.
    uint32_t commandId;
    int axis;
    uint32_t dcsCommand;
    uint16_t index;
    uint8_t subIndex;
};

// The offset is 0x800 times the axis: 0x6065 becomes 0x6865 on axis 1, and 0x607A becomes 0x707A
// on axis 2. The last three rows name axis 2 and still expect the index without an offset.
TEST_F(GatewayDriveToDektTest, CommandsAddressTheObjectsOfTheAxis)
{
    const SAddressCase cases[] = {
        {KmxCommandId::Configuration::kGetMaxFollowingError, 1, kReadObject, 0x6865, 0},
        {KmxCommandId::Configuration::kGetMaxFollowingError, 0, kReadObject, 0x6065, 0},
        {KmxCommandId::OperationMode::kSetPositionMust, 2, kWriteObject, 0x707A, 0},
        {KmxCommandId::OperationMode::kGetCurrentMust, 2, kReadObject, 0x7071, 0},
        {KmxCommandId::Configuration::kGetDcMotorParameter, 1, kReadObject, 0x4055, 3},
        {KmxCommandId::Motion::kGetCurrentIs, 1, kReadObject, 0x4054, 1},
        {KmxCommandId::OperationMode::kDefinePosition, 2, kWriteObject, 0x406F, 2},
        // The shared handlers take no axis offset.
        {KmxCommandId::StateMachine::kGetDisableState, 2, kReadObject, 0x6041, 0},
        {KmxCommandId::Device::kGetDeviceType, 2, kReadObject, 0x1000, 0},
        // The recorder is one per device.
        {KmxCommandId::DataRecorder::kGetMaxNumberOfSamples, 2, kReadObject, 0x2701, 4},
    };
    for (const SAddressCase& row : cases)
    {
        // The record is cleared for each row, so the first matching call belongs to this command.
        m_dcs.ClearCalls();
        auto command = Command(row.commandId, row.axis);
        // The result is not checked, because the scripted layer has no statusword or targets for
        // axis 2. The address of the access is recorded and is what the row tests.
        Run(*command);
        const auto calls = m_dcs.CallsOf(row.dcsCommand);
        ASSERT_FALSE(calls.empty()) << std::hex << "id 0x" << row.commandId;
        EXPECT_EQ(calls.front().index, row.index) << std::hex << "id 0x" << row.commandId << " axis " << row.axis;
        EXPECT_EQ(calls.front().subIndex, row.subIndex) << std::hex << "id 0x" << row.commandId;
    }
}

TEST_F(GatewayDriveToDektTest, GetObjectAndSetObjectAddressTheNamedObjectWhateverTheAxis)
{
    // Axis 3 lies beyond the two axes of the scripted device and must make no difference either.
    for (int axis : {0, 1, 3})
    {
        // Set again in each pass, since the previous pass left 0x4321 in the object.
        m_dcs.SetValue<uint16_t>(0x2200, 2, 0x1234);
        m_dcs.ClearCalls();
        auto get = Command(KmxCommandId::CanOpen::kGetObject, axis);
        SetInputValue<uint16_t>(*get, 0, 0x2200);
        SetInputValue<uint8_t>(*get, 1, 2);
        SetInputValue<uint32_t>(*get, 2, 2);
        ASSERT_TRUE(Run(*get));
        EXPECT_EQ(ReturnValue<uint16_t>(*get, 0), 0x1234);
        auto set = Command(KmxCommandId::CanOpen::kSetObject, axis);
        SetInputValue<uint16_t>(*set, 0, 0x2200);
        SetInputValue<uint8_t>(*set, 1, 2);
        SetInputValue<uint16_t>(*set, 2, 0x4321);
        SetInputValue<uint32_t>(*set, 3, 2);
        ASSERT_TRUE(Run(*set));
        // The record was cleared before the read, so this covers the accesses of both the read and
        // the write. With an offset, axis 1 would show 0x2A00 here.
        for (const auto& call : m_dcs.Calls())
        {
            EXPECT_EQ(call.index, 0x2200) << "axis " << axis;
        }
    }
}

TEST_F(GatewayDriveToDektTest, AxisCommandsWithoutAxisIdFailOrUseTheFirstAxisAsTheirRowSays)
{
    // Halting and stopping homing need the axis: without one nothing is written.
    for (uint32_t id : {KmxCommandId::OperationMode::kHaltPositionMovement, KmxCommandId::OperationMode::kStopHoming,
                        KmxCommandId::OperationMode::kHaltVelocityMovement,
                        KmxCommandId::OperationMode::kGetPositionProfile})
    {
        m_dcs.ClearCalls();
        auto command = Command(id);
        EXPECT_FALSE(Run(*command)) << std::hex << id;
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter) << std::hex << id;
        // Not even a read is sent: the missing axis is noticed before the device is addressed.
        EXPECT_TRUE(m_dcs.Calls().empty()) << std::hex << id;
    }
    // The handle's "AxisId" setting serves when the command carries none.
    m_dcs.SetAxisId(1);
    // With axis 1 from the handle the controlword is 0x6840. The single write 0x011F is 0x001F
    // with the halt bit (bit 8) added.
    auto stop = Command(KmxCommandId::OperationMode::kStopHoming);
    ASSERT_TRUE(Run(*stop));
    EXPECT_EQ(WrittenValues16(0x6840, 0), std::vector<uint16_t>{0x011F});
}

// The device keeps the set-point in thousandths of the nominal current. Reading gives -250 x 3000
// / 1000 = -750, and writing gives 1500 x 1000 / 4000 = 375.
TEST_F(GatewayDriveToDektTest, CurrentSetPointsScaleByTheAxisNominalCurrent)
{
    m_dcs.SetValue<int16_t>(0x6071, 0, -250);
    m_dcs.SetValue<uint32_t>(0x4025, 3, 3000);
    auto get = Command(KmxCommandId::OperationMode::kGetCurrentMust, 0);
    ASSERT_TRUE(Run(*get));
    EXPECT_EQ(ReturnValue<int16_t>(*get, 0), -750);
    // The nominal current changes between the two commands. A gateway that kept the first value
    // would write 500 instead of 375.
    m_dcs.SetValue<uint32_t>(0x4025, 3, 4000);
    auto set = Command(KmxCommandId::OperationMode::kSetCurrentMust, 0);
    SetInputValue<int16_t>(*set, 0, 1500);
    ASSERT_TRUE(Run(*set));
    EXPECT_EQ(WrittenValues16(0x6071, 0), std::vector<uint16_t>{375});
}

TEST_F(GatewayDriveToDektTest, OperationModeAndHomingMethodMappings)
{
    // The rows name the object of axis 0, while the commands run on axis 1, so the writes are
    // looked up 0x800 higher, at 0x6860 and 0x6898.
    const struct
    {
        uint32_t commandId;
        int8_t input;
        uint16_t index;
        // Modes -3 and -1 become the CiA 402 modes 10 and 8, and mode 6 passes unchanged. Homing
        // method 35 becomes 37, while -1 stays -1, which is the byte 0xFF.
        uint8_t written;
    } cases[] = {
        {KmxCommandId::OperationMode::kSetOperationMode, -3, 0x6060, 10},
        {KmxCommandId::OperationMode::kSetOperationMode, -1, 0x6060, 8},
        {KmxCommandId::OperationMode::kSetOperationMode, 6, 0x6060, 6},
        {KmxCommandId::OperationMode::kFindHome, 35, 0x6098, 37},
        {KmxCommandId::OperationMode::kFindHome, -1, 0x6098, 0xFF},
    };
    for (const auto& row : cases)
    {
        m_dcs.ClearCalls();
        auto command = Command(row.commandId, 1);
        SetInputValue<int8_t>(*command, 0, row.input);
        ASSERT_TRUE(Run(*command));
        const auto writes = m_dcs.WritesTo(static_cast<uint16_t>(row.index + 0x800), 0);
        // Exactly one write is expected, so neither the mode nor the method is set through an
        // intermediate value.
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].data.at(0), row.written) << int(row.input);
    }
}

TEST_F(GatewayDriveToDektTest, MoveToPositionOnTwoAxesReachesBothTargetsAndFailsWithoutAcknowledge)
{
    for (uint8_t axis : {0, 1})
    {
        // The axis has to be enabled first: the scripted state machine acknowledges a set-point in
        // operation enabled and in no other state.
        auto enable = Command(KmxCommandId::StateMachine::kSetEnableState, axis);
        ASSERT_TRUE(Run(*enable)) << std::hex << ErrorCodeOf(*enable);
        auto move = Command(KmxCommandId::OperationMode::kMoveToPosition, axis);
        // Axis 0 goes to 1000 and axis 1 to 2000, so swapped axes would be noticed.
        SetInputValue<int32_t>(*move, 0, 1000 * (axis + 1));
        SetInputValue<uint32_t>(*move, 1, 1);
        SetInputValue<uint32_t>(*move, 2, 1);
        ASSERT_TRUE(Run(*move)) << std::hex << ErrorCodeOf(*move);
    }
    EXPECT_EQ(m_dcs.ValueOf(0x6064, 0), 1000u);
    EXPECT_EQ(m_dcs.ValueOf(0x6864, 0), 2000u);
    // The last controlword has bit 4 clear again, which ends the handshake and lets the next
    // set-point raise the bit anew.
    EXPECT_EQ(WrittenValues16(0x6840, 0).back(), 0x000F);

    // A set-point that is never acknowledged is a move not taken: the wait lasts the protocol-stack
    // time-out, the controlword goes back to 0x000F and the command fails.
    m_dcs.m_acknowledgeSetPoints = false;
    // Restores plain operation enabled, without the target-reached bit that the first move left
    // behind.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0027);
    auto move = Command(KmxCommandId::OperationMode::kMoveToPosition, 0);
    SetInputValue<int32_t>(*move, 0, 5);
    // The wait is measured on the test's manual clock, against the time-out the scripted layer is
    // set to.
    const uint64_t start = m_clock.Now();
    EXPECT_FALSE(Run(*move));
    EXPECT_EQ(ErrorCodeOf(*move), ErrorCode::kTimeout);
    EXPECT_GE(m_clock.Now() - start, m_dcs.m_timeout);
    EXPECT_EQ(WrittenValues16(0x6040, 0).back(), 0x000F);
}

TEST_F(GatewayDriveToDektTest, SetEnableStateWalksTheStatesAndFailsFromFault)
{
    auto enable = Command(KmxCommandId::StateMachine::kSetEnableState, 1);
    ASSERT_TRUE(Run(*enable)) << std::hex << ErrorCodeOf(*enable);
    // Two writes are enough: 0x0006 leads from switch on disabled to ready to switch on, and
    // 0x000F from there directly to operation enabled, with no separate 0x0007.
    EXPECT_EQ(WrittenValues16(0x6840, 0), (std::vector<uint16_t>{0x0006, 0x000F}));
    EXPECT_EQ(m_dcs.ValueOf(0x6841, 0) & 0x6F, 0x27u);

    // Enabling does not clear a fault on its own: it fails and leaves the controlword unwritten,
    // so the caller has to clear the fault first.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0008);
    auto fromFault = Command(KmxCommandId::StateMachine::kSetEnableState, 0);
    EXPECT_FALSE(Run(*fromFault));
    EXPECT_EQ(ErrorCodeOf(*fromFault), ErrorCode::kCommandFailed);
    EXPECT_TRUE(WrittenValues16(0x6040, 0).empty());

    // A drive that does not follow: the wait ends with a time-out after its limit.
    m_dcs.m_followControlwords = false;
    // The statusword stays at switch on disabled whatever is written, so the wait can end through
    // its limit alone.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0040);
    auto stuck = Command(KmxCommandId::StateMachine::kSetEnableState, 0);
    const uint64_t start = m_clock.Now();
    EXPECT_FALSE(Run(*stuck));
    EXPECT_EQ(ErrorCodeOf(*stuck), ErrorCode::kTimeout);
    EXPECT_GE(m_clock.Now() - start, 5000u);
    // The upper bound leaves 200 above the limit of 5000 for the last polling step, and still
    // catches a wait that starts over for a further state.
    EXPECT_LE(m_clock.Now() - start, 5200u);
}

// The state comes from the masked statusword: 0x0060 and 0x0021 both count as disabled (1), 0x0027
// is enabled (2), 0x0007 quick stop (3), and fault reaction 0x002F and fault 0x0028 both give 4.
// The unknown pattern 0x0001 gives 0, and the command still succeeds.
TEST_F(GatewayDriveToDektTest, DeviceStateOfTheStatusword)
{
    const struct
    {
        uint16_t statusword;
        int32_t deviceState;
    } cases[] = {{0x0060, 1}, {0x0021, 1}, {0x0027, 2}, {0x0007, 3}, {0x002F, 4}, {0x0028, 4}, {0x0001, 0}};
    for (const auto& row : cases)
    {
        m_dcs.SetValue<uint16_t>(0x6841, 0, row.statusword);
        auto command = Command(KmxCommandId::StateMachine::kGetDeviceState, 1);
        ASSERT_TRUE(Run(*command));
        EXPECT_EQ(ReturnValue<int32_t>(*command, 0), row.deviceState) << std::hex << row.statusword;
    }
    auto unknown = Command(KmxCommandId::StateMachine::kSetDeviceState, 0);
    // State 5 is outside the known states. The command fails with error code 0, so a caller has to
    // look at the result and not just at the code.
    SetInputValue<uint32_t>(*unknown, 0, 5);
    EXPECT_FALSE(Run(*unknown));
    EXPECT_EQ(ErrorCodeOf(*unknown), 0u);
}

// Without an axis the command goes through the axes in turn and resets those in fault. Axis 0 is
// not in fault and gets no write. Axis 1 gets 0x0000 and then 0x0080, which gives bit 7 the rising
// edge that a CiA 402 fault reset needs.
TEST_F(GatewayDriveToDektTest, ClearFaultWithoutAxisSweepsTheAxesUpToTheFirstMissingOne)
{
    m_dcs.SetValue<uint32_t>(0x1018, 2, 0x02000001);
    m_dcs.SetValue<uint16_t>(0x6841, 0, 0x0008);
    auto clear = Command(KmxCommandId::StateMachine::kClearFault);
    ASSERT_TRUE(Run(*clear)) << std::hex << ErrorCodeOf(*clear);
    // The failed read that ends the sweep is not passed on as an error of the command.
    EXPECT_EQ(ErrorCodeOf(*clear), 0u);
    EXPECT_TRUE(WrittenValues16(0x6040, 0).empty());
    EXPECT_EQ(WrittenValues16(0x6840, 0), (std::vector<uint16_t>{0x0000, 0x0080}));
    // The sweep ended at axis 2, which does not exist.
    bool readAxis2 = false;
    bool readAxis3 = false;
    for (const auto& call : m_dcs.CallsOf(kReadObject))
    {
        // The statusword of axis 2 is 0x6041 + 2 x 0x800 = 0x7041, that of axis 3 is 0x7841.
        readAxis2 = readAxis2 || call.index == 0x7041;
        readAxis3 = readAxis3 || call.index == 0x7841;
    }
    EXPECT_TRUE(readAxis2);
    EXPECT_FALSE(readAxis3);
}

TEST_F(GatewayDriveToDektTest, DigitalWordsAndVelocityUnitsMapAsTheDeviceKeepsThem)
{
    // Bits 2, 16, 23 and 24 are set on the device and come back as bits 0, 2, 8 and 15. The bits
    // are rearranged one by one: taking either half of the word would give 0x0004 or 0x0181.
    m_dcs.SetValue<uint32_t>(0x60FD, 0, 0x01810004);
    auto inputs = Command(KmxCommandId::InputsOutputs::kGetAllDigitalInputs, 0);
    ASSERT_TRUE(Run(*inputs));
    EXPECT_EQ(ReturnValue<uint16_t>(*inputs, 0), 0x8105);

    auto outputs = Command(KmxCommandId::InputsOutputs::kSetAllDigitalOutputs, 0);
    // Bits 0 and 15 end up as bits 16 and 25. A plain shift by 16 would give 0x80010000 instead.
    SetInputValue<uint16_t>(*outputs, 0, 0x8001);
    ASSERT_TRUE(Run(*outputs));
    EXPECT_EQ(LastWritten32(0x60FE, 1), 0x02010000u);

    auto setUnits = Command(KmxCommandId::Configuration::kSetVelocityUnits, 1);
    // The device packs the units into one value: the exponent -3 is the top byte 0xFD, followed by
    // 0xB4 for revolutions and 0x47 for minutes, which the unit 0xA4 stands for.
    SetInputValue<uint8_t>(*setUnits, 0, 0xA4);
    SetInputValue<int8_t>(*setUnits, 1, -3);
    ASSERT_TRUE(Run(*setUnits));
    EXPECT_EQ(LastWritten32(0x68A9, 0), 0xFDB44700u);

    // Here the time byte is 0x48 instead of 0x47. That unit has no counterpart for the caller, so
    // the read is refused rather than answered with a wrong unit.
    m_dcs.SetValue<uint32_t>(0x60A9, 0, 0x00B44800);
    auto getUnits = Command(KmxCommandId::Configuration::kGetVelocityUnits, 0);
    EXPECT_FALSE(Run(*getUnits));
    EXPECT_EQ(ErrorCodeOf(*getUnits), ErrorCode::kConfigurationNotSupported);
}

TEST_F(GatewayDriveToDektTest, ChannelNumbersOutsideOneToSixteenAreRefusedBeforeAnyWrite)
{
    for (uint32_t id : {KmxCommandId::InputsOutputs::kDigitalInputConfiguration,
                        KmxCommandId::InputsOutputs::kDigitalOutputConfiguration,
                        KmxCommandId::InputsOutputs::kActivatePositionMarker})
    {
        // 0 and 17 are the neighbours of the valid range, and 0xFFFF is the largest value the
        // input can hold.
        for (uint16_t channel : {0, 17, 0xFFFF})
        {
            m_dcs.ClearCalls();
            auto command = Command(id, 0);
            SetInputValue<uint16_t>(*command, 0, channel);
            SetInputValue<uint16_t>(*command, 1, 0);
            SetInputValue<uint32_t>(*command, 2, 1);
            EXPECT_FALSE(Run(*command));
            EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter) << std::hex << id << " " << channel;
            EXPECT_EQ(WriteCount(), 0u);
        }
    }
    // Channel 3, configuration 0, mask 1, polarity 1, execution mask 0: bit 2 and code 24.
    auto input = Command(KmxCommandId::InputsOutputs::kDigitalInputConfiguration, 0);
    SetInputValue<uint16_t>(*input, 0, 3);
    SetInputValue<uint16_t>(*input, 1, 0);
    SetInputValue<uint32_t>(*input, 2, 1);
    SetInputValue<uint32_t>(*input, 3, 1);
    SetInputValue<uint32_t>(*input, 4, 0);
    // Cleared beforehand, so that bit 2 (1 shifted by channel 3 - 1) comes from this command
    // alone.
    m_dcs.SetValue<uint16_t>(0x310C, 1, 0);
    ASSERT_TRUE(Run(*input)) << std::hex << ErrorCodeOf(*input);
    EXPECT_EQ(m_dcs.ValueOf(0x310C, 1), 0x0004u);
    EXPECT_EQ(m_dcs.ValueOf(0x310C, 2), 24u);
}

TEST_F(GatewayDriveToDektTest, SensorTypesGoThereAndBack)
{
    // The set-up leaves the motor type at 0. The sensor types are tried on motor type 10, the
    // sinusoidal EC motor.
    m_dcs.SetValue<uint16_t>(0x6402, 0, 10);
    for (uint16_t type = 1; type <= 9; ++type)
    {
        // The sensor objects go back to zero before each type, so the type read back cannot come
        // from bits that the previous type left. The third value is the width in bytes, which
        // selects the call below.
        for (const auto& [index, sub, size] : std::vector<std::tuple<uint16_t, uint8_t, int>>{
                 {0x4008, 0, 4}, {0x4008, 9, 4}, {0x4008, 11, 4}, {0x3002, 2, 2}, {0x3003, 1, 2}, {0x3004, 3, 2},
                 {0x3020, 2, 2}})
        {
            if (size == 4)
            {
                m_dcs.SetValue<uint32_t>(index, sub, 0);
            }
            else
            {
                m_dcs.SetValue<uint16_t>(index, sub, 0);
            }
        }
        auto set = Command(KmxCommandId::Configuration::kSetSensorType, 0);
        SetInputValue<uint16_t>(*set, 0, type);
        ASSERT_TRUE(Run(*set)) << type << std::hex << " " << ErrorCodeOf(*set);
        // The type is decoded again from the objects just written, so the two directions have to
        // agree for each of the nine types.
        auto get = Command(KmxCommandId::Configuration::kGetSensorType, 0);
        ASSERT_TRUE(Run(*get)) << type;
        EXPECT_EQ(ReturnValue<uint16_t>(*get, 0), type);
    }
    // Type 5 on a sinusoidal EC motor: sub-kind 3 in bits 8-9, kind 2 in bits 16-19, commutation 2.
    EXPECT_EQ(m_dcs.ValueOf(0x4008, 9) & 0x000F0000u, 0x00020000u);
    m_dcs.ClearCalls();
    auto unsupported = Command(KmxCommandId::Configuration::kSetSensorType, 0);
    // Type 10 is the first one above the supported range and has to be refused while the
    // configuration is still untouched.
    SetInputValue<uint16_t>(*unsupported, 0, 10);
    EXPECT_FALSE(Run(*unsupported));
    EXPECT_EQ(ErrorCodeOf(*unsupported), ErrorCode::kSensorConfigurationNotSupported);
    EXPECT_EQ(WriteCount(), 0u);
}

TEST_F(GatewayDriveToDektTest, SensorResolutionsAndUnknownGains)
{
    const struct
    {
        uint32_t kinds;
        uint32_t subKinds;
        uint32_t resolution;
    } cases[] = {
        {0x00030000, 0x00100000, 24},   // Hall sensor, 4 pole pairs x 6
        {0x00020000, 0x00000300, 8192}, // SSI encoder of 13 single-turn bits
        {0x00010000, 0x00000001, 2000}, // incremental encoder of 500 lines x 4
    };
    // The data of the three sensor kinds are present at once, so the resolution depends solely on
    // which kind the row selects as main sensor.
    m_dcs.SetValue<uint8_t>(0x4025, 5, 4);
    // Bits 8 to 15 hold the single-turn bits: 0x0D is 13, and 2 to the power of 13 is 8192.
    m_dcs.SetValue<uint32_t>(0x3004, 2, 0x00000D00);
    m_dcs.SetValue<uint32_t>(0x3002, 1, 500);
    m_dcs.SetValue<uint16_t>(0x3002, 2, 1);
    m_dcs.SetValue<uint16_t>(0x3004, 3, 0);
    for (const auto& row : cases)
    {
        m_dcs.SetValue<uint32_t>(0x4008, 9, row.kinds);
        m_dcs.SetValue<uint32_t>(0x4008, 0, row.subKinds);
        // Without sub 13 the resolution is computed from the main sensor.
        auto command = Command(KmxCommandId::Configuration::kGetMainSensorResolution, 0);
        ASSERT_TRUE(Run(*command)) << std::hex << row.kinds;
        EXPECT_EQ(ReturnValue<uint32_t>(*command, 0), row.resolution);
    }
    m_dcs.ClearCalls();
    auto gain = Command(KmxCommandId::Configuration::kSetControllerGain, 0);
    SetInputValue<uint16_t>(*gain, 0, 1);
    // Gain 99 does not exist for this controller; it is refused with its own error code, before
    // any part of the value is written.
    SetInputValue<uint16_t>(*gain, 1, 99);
    SetInputValue<uint64_t>(*gain, 2, 5);
    EXPECT_FALSE(Run(*gain));
    EXPECT_EQ(ErrorCodeOf(*gain), ErrorCode::kControllerGainNotSupported);
    EXPECT_EQ(WriteCount(), 0u);
}

TEST_F(GatewayDriveToDektTest, MotorTypeIsCheckedBeforeAnyWrite)
{
    m_dcs.SetValue<uint32_t>(0x4008, 0, 0);
    // The upper byte 0xAB is a marker for bits that do not belong to the motor type. It must
    // survive: the result is 0xAB31, with just the low byte replaced.
    m_dcs.SetValue<uint32_t>(0x4008, 11, 0xAB00);
    auto bad = Command(KmxCommandId::Configuration::kSetMotorType, 0);
    // Motor type 2 is not accepted. The check has to come before the first write, or the motor
    // type and the sensor settings could end up not matching.
    SetInputValue<uint16_t>(*bad, 0, 2);
    EXPECT_FALSE(Run(*bad));
    EXPECT_EQ(ErrorCodeOf(*bad), ErrorCode::kBadParameter);
    EXPECT_EQ(WriteCount(), 0u);
    auto ec = Command(KmxCommandId::Configuration::kSetMotorType, 0);
    // Type 10 changes three objects together: the motor type itself, the sensor sub-kinds and the
    // low byte of sub-index 11.
    SetInputValue<uint16_t>(*ec, 0, 10);
    ASSERT_TRUE(Run(*ec));
    EXPECT_EQ(m_dcs.ValueOf(0x6402, 0), 10u);
    EXPECT_EQ(m_dcs.ValueOf(0x4008, 0), 0x00100000u);
    EXPECT_EQ(m_dcs.ValueOf(0x4008, 11), 0xAB31u);
}

TEST_F(GatewayDriveToDektTest, RecorderParametersTriggersAndChannels)
{
    auto parameters = Command(KmxCommandId::DataRecorder::kSetRecorderParameter);
    // The inputs 5 and 100 arrive as 50 in 0x2701 and 100 in 0x2702, so the values are not both
    // passed on as given.
    SetInputValue<uint16_t>(*parameters, 0, 5);
    SetInputValue<uint16_t>(*parameters, 1, 100);
    ASSERT_TRUE(Run(*parameters));
    EXPECT_EQ(WrittenValues16(0x2701, 1), std::vector<uint16_t>{50});
    EXPECT_EQ(WrittenValues16(0x2702, 6), std::vector<uint16_t>{100});

    // The trigger command carries no axis of its own, so the handle's setting decides which axis's
    // statusword is watched.
    m_dcs.SetAxisId(1);
    auto trigger = Command(KmxCommandId::DataRecorder::kEnableTrigger);
    SetInputValue<uint8_t>(*trigger, 0, 8);
    ASSERT_TRUE(Run(*trigger));
    // The first value holds the object index in its upper half: 0x6841 is the statusword of axis
    // 1. 0x400 is its bit 10, target reached.
    const uint32_t expected[] = {0x68410000, 9, 0x400, 0, 0x400};
    for (uint8_t sub = 1; sub <= 5; ++sub)
    {
        EXPECT_EQ(LastWritten32(0x2702, sub), expected[sub - 1]) << int(sub);
    }
    // The gateway also remembers the trigger type, beside what it wrote to the device.
    EXPECT_EQ(m_gateway->GetRecorderChannelObjects()->GetTriggerType(), 8);
    m_dcs.ClearCalls();
    auto unknownTrigger = Command(KmxCommandId::DataRecorder::kEnableTrigger);
    // Trigger type 3 is not known. As with an unknown device state, the command fails with error
    // code 0, and the trigger already set on the device stays as it was.
    SetInputValue<uint8_t>(*unknownTrigger, 0, 3);
    EXPECT_FALSE(Run(*unknownTrigger));
    EXPECT_EQ(ErrorCodeOf(*unknownTrigger), 0u);
    EXPECT_EQ(WriteCount(), 0u);

    // This has to run before a channel is activated below: without an active channel there is
    // nothing to read, and the command reports that the recorder is not configured.
    auto buffer = Command(KmxCommandId::DataRecorder::kReadDataBuffer);
    SetInputValue<uint32_t>(*buffer, 0, 100);
    EXPECT_FALSE(Run(*buffer));
    EXPECT_EQ(ErrorCodeOf(*buffer), ErrorCode::kDataRecorderNotConfigured);

    auto activate = Command(KmxCommandId::DataRecorder::kActivateChannel);
    // Channels are counted from 1 for the caller and as sub-index, but from 0 in the gateway's own
    // record: channel 3 is written to 0x2700:3 and is active there as number 2.
    SetInputValue<uint16_t>(*activate, 0, 3);
    SetInputValue<uint16_t>(*activate, 1, 0x6064);
    SetInputValue<uint8_t>(*activate, 2, 0);
    SetInputValue<uint8_t>(*activate, 3, 4);
    ASSERT_TRUE(Run(*activate));
    EXPECT_EQ(LastWritten32(0x2700, 3), 0x60640000u);
    EXPECT_TRUE(m_gateway->GetRecorderChannelObjects()->IsChannelActive(2));

    auto deactivate = Command(KmxCommandId::DataRecorder::kDeactivateAllChannels);
    ASSERT_TRUE(Run(*deactivate));
    for (uint8_t channel = 1; channel <= 20; ++channel)
    {
        // The record still holds the activation of channel 3, so the last write is the one that
        // counts. Channels that were never active are written as well.
        const auto writes = m_dcs.WritesTo(0x2700, channel);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back().data.size(), 4u) << int(channel);
    }
    EXPECT_EQ(m_gateway->GetRecorderChannelObjects()->GetNbOfActiveChannels(), 0);
}

TEST_F(GatewayDriveToDektTest, IdentifyByObjectOrLss)
{
    m_dcs.m_stackName = "CANopen";
    const struct
    {
        uint8_t mode;
        uint32_t revision;
        // Two separate answers: whether the command itself succeeded, and whether identification
        // is supported. An old revision gives a successful command with the answer 0, an unknown
        // mode a failed one.
        bool ok;
        // Mode 2 is supported from revision 0x01600000 on, and one below that it is not. Mode 3 is
        // still unsupported at 0x016FFFFF. Mode 5 does not exist.
        uint8_t supported;
    } cases[] = {{2, 0x01600000, true, 1}, {2, 0x015FFFFF, true, 0}, {3, 0x016FFFFF, true, 0}, {5, 0x01700000, false, 0}};
    for (const auto& row : cases)
    {
        auto command = Command(KmxCommandId::Scanning::kIsIdentifySupported);
        SetInputValue<uint8_t>(*command, 0, row.mode);
        SetInputValue<uint32_t>(*command, 1, row.revision);
        EXPECT_EQ(Run(*command) != 0, row.ok) << int(row.mode);
        EXPECT_EQ(ReturnValue<uint8_t>(*command, 0), row.supported) << int(row.mode) << std::hex << row.revision;
        if (!row.ok)
        {
            EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadParameter);
        }
    }
    m_dcs.ClearCalls();
    auto start = Command(KmxCommandId::Scanning::kStartIdentify);
    SetInputValue<uint8_t>(*start, 0, 1);
    // With this revision the identification is started by writing one byte to the object, and the
    // device command 0x70040 is not used.
    SetInputValue<uint32_t>(*start, 3, 0x01700000);
    ASSERT_TRUE(Run(*start));
    const auto writes = m_dcs.WritesTo(0x2EC0, 8);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].data, std::vector<uint8_t>{1});
    EXPECT_TRUE(m_dcs.CallsOf(0x70040).empty());
}

TEST_F(GatewayDriveToDektTest, GatewaySettingThatHoldsAlreadyWritesNothing)
{
    m_dcs.SetValue<uint8_t>(0x2001, 0, 2);
    // The gateway's time-out is expected at 95 percent of the stack's, so a time-out of 500 would
    // give 475. With the 2 above, which matches the bit rate of 500000, both settings already
    // hold; a difference in either would cause a write.
    m_dcs.SetValue<uint16_t>(0x2005, 0, static_cast<uint16_t>(m_dcs.m_timeout * 95 / 100));
    auto command = Command(KmxCommandId::Gateway::kSetGatewaySetting);
    SetInputValue<uint32_t>(*command, 0, 500000);
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCodeOf(*command);
    EXPECT_EQ(WriteCount(), 0u);
}

TEST_F(GatewayDriveToDektTest, WriteIfDifferentTalksToTheGatewayNodeAndLeavesTheHandleNode)
{
    // The handle talks to node 5, which is reached through gateway node 1. The scripted layer has
    // one object store for all nodes, so the recorded node ids are what shows where a command
    // went.
    m_dcs.SetHandleSetting("GatewayNodeId", {1});
    m_dcs.SetHandleSetting("NodeId", {5});
    m_dcs.SetValue<uint16_t>(0x2005, 0, 100);
    m_dcs.m_commandNodeIds.clear();
    EXPECT_TRUE(m_gateway->WriteIfDifferent(&m_dcs, kHandle, 0, 300));
    EXPECT_EQ(WrittenValues16(0x2005, 0), std::vector<uint16_t>{300});
    // Without this check the loop below would pass on an empty record.
    ASSERT_FALSE(m_dcs.m_commandNodeIds.empty());
    for (uint16_t node : m_dcs.m_commandNodeIds)
    {
        EXPECT_EQ(node, 1);
    }
    // The gateway node is addressed through the commands themselves. Changing the handle's
    // "NodeId" for a while would be counted here, and could misdirect later commands if it were
    // not put back.
    EXPECT_EQ(m_dcs.m_settingWrites, 0);
    // The next command addresses its own node again.
    m_dcs.m_commandNodeIds.clear();
    auto command = Command(KmxCommandId::Device::kGetDeviceType, 0);
    Run(*command);
    ASSERT_FALSE(m_dcs.m_commandNodeIds.empty());
    EXPECT_NE(m_dcs.m_commandNodeIds.back(), 1);

    // A node reached directly needs nothing.
    m_dcs.SetHandleSetting("GatewayNodeId", {5});
    // The gateway node is now the handle's own node. The call succeeds without even reading the
    // time-out, although 400 differs from the stored 300.
    m_dcs.ClearCalls();
    EXPECT_TRUE(m_gateway->WriteIfDifferent(&m_dcs, kHandle, 0, 400));
    EXPECT_TRUE(m_dcs.Calls().empty());
}
}

// The sample size follows from the channels activated through this same gateway, so the
// activations have to come before the read.
TEST_F(GatewayDriveToDektTest, ReadDataBufferReadsTheRecordedSamplesOfTheActiveChannels)
{
    const struct
    {
        uint16_t channel;
        uint16_t index;
        uint8_t size;
    } channels[] = {{1, 0x6064, 4}, {2, 0x6041, 2}};
    for (const auto& channel : channels)
    {
        auto activate = Command(KmxCommandId::DataRecorder::kActivateChannel);
        SetInputValue<uint16_t>(*activate, 0, channel.channel);
        SetInputValue<uint16_t>(*activate, 1, channel.index);
        SetInputValue<uint8_t>(*activate, 2, 0);
        SetInputValue<uint8_t>(*activate, 3, channel.size);
        ASSERT_TRUE(Run(*activate));
    }
    // Three samples of 6 bytes (a 4-byte and a 2-byte channel).
    std::vector<uint8_t> memory(18);
    // The bytes run from 1 to 18 without repeats, so a shifted, swapped or missing part would be
    // noticed.
    for (size_t byte = 0; byte < memory.size(); ++byte)
    {
        memory[byte] = static_cast<uint8_t>(byte + 1);
    }
    m_dcs.SetObject(0x2706, 1, memory);
    m_dcs.SetValue<uint16_t>(0x2701, 4, 256);
    // Three recorded samples of 4 + 2 bytes make 18 bytes, far less than the maximum of 256
    // samples would take.
    m_dcs.SetValue<uint16_t>(0x2705, 1, 3);

    auto read = Command(KmxCommandId::DataRecorder::kReadDataBuffer);
    // The caller's buffer is larger than needed; the second return value tells how many of the 100
    // bytes were used.
    SetInputValue<uint32_t>(*read, 0, 100);
    ASSERT_TRUE(Run(*read)) << std::hex << ErrorCodeOf(*read);
    std::vector<uint8_t> data(18);
    read->GetReturnParameterData(0, data.data(), 18);
    EXPECT_EQ(data, memory);
    EXPECT_EQ(ReturnValue<uint32_t>(*read, 1), 18u);
    EXPECT_EQ(ReturnValue<uint16_t>(*read, 3), 256);
    EXPECT_EQ(ReturnValue<uint16_t>(*read, 4), 3);

    auto small = Command(KmxCommandId::DataRecorder::kReadDataBuffer);
    // One byte less than the 18 needed: the read is refused as a whole instead of returning a cut
    // last sample.
    SetInputValue<uint32_t>(*small, 0, 17);
    EXPECT_FALSE(Run(*small));
    EXPECT_EQ(ErrorCodeOf(*small), ErrorCode::kBufferTooSmall);
}

TEST_F(GatewayDriveToDektTest, CleanupThroughAGatewayAddressesTheGatewayNodeOnlyForItsOwnTransfers)
{
    m_dcs.SetHandleSetting("GatewayNodeId", {1});
    m_dcs.SetHandleSetting("NodeId", {5});
    m_dcs.SetValue<uint8_t>(0x1003, 0, 1);
    // 0x8120 is the CiA 301 error code for CAN in error passive mode, here as the single entry of
    // the error history.
    m_dcs.SetValue<uint32_t>(0x1003, 1, 0x8120);
    // The statusword shows a fault, so there is something to reset.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0008);
    m_dcs.m_commandNodeIds.clear();
    auto cleanup = Command(KmxCommandId::Firmware::kCleanupCommunication, 0);
    SetInputValue<uint32_t>(*cleanup, 0, 1);
    ASSERT_TRUE(Run(*cleanup)) << std::hex << ErrorCodeOf(*cleanup);
    ASSERT_FALSE(m_dcs.m_commandNodeIds.empty());
    // Reading the history and resetting the fault both concern the gateway, so node 5 must not
    // appear among the addressed nodes.
    for (uint16_t node : m_dcs.m_commandNodeIds)
    {
        EXPECT_EQ(node, 1);
    }
    // The gateway's CAN controller was error passive: its fault is reset.
    EXPECT_EQ(WrittenValues16(0x6040, 0), (std::vector<uint16_t>{0x0000, 0x0080}));
    // As above, the handle's settings stay untouched, so the command that follows is not sent to
    // the gateway node.
    EXPECT_EQ(m_dcs.m_settingWrites, 0);
    m_dcs.m_commandNodeIds.clear();
    auto next = Command(KmxCommandId::Device::kGetDeviceType, 0);
    Run(*next);
    ASSERT_FALSE(m_dcs.m_commandNodeIds.empty());
    EXPECT_NE(m_dcs.m_commandNodeIds.back(), 1);
}
