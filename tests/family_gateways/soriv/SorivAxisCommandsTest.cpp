// The Soriv commands of one axis on a scripted DCS layer: the CiA 402 state machine, the moves
// with their set-point handshake, homing, the torque arithmetic, the current pulse, and the
// device errors of the diagnosis history as the Drive, Controller and Axis levels count them.
#include "core/command/KmxCommandIds.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/soriv/GatewayAxisToSoriv.h"
#include "family_gateways/soriv/GatewayControllerToSoriv.h"
#include "family_gateways/soriv/SorivDriveHandlers.h"
#include "tests/family_gateways/soriv/SorivTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace SorivTest;
namespace Ids = KmxCommandId;

namespace
{
// Runs the commands against an in-memory dictionary, mostly on axis 2, so that a handler which
// forgets the axis offset touches axis 1's objects and is noticed.
class SorivAxisTest : public CSorivScriptedTest<CGatewayDrive3ToSoriv>
{
protected:
    // Axis 2's statusword and controlword.
    static constexpr uint16_t kStatusword = 0x6841;
    // The objects of axis 2 lie 0x800 above those of axis 1: 0x6040 becomes 0x6840, and the target
    // position 0x607A becomes 0x687A.
    static constexpr uint16_t kControlword = 0x6840;

    SorivAxisTest()
    {
        m_dcs.SetValue<uint16_t>(kControlword, 0, 0);
        // Axis 1 gets its words as well, so a write that goes astray lands in an existing object
        // where the tests can see it. Its statusword 0x0240 means Switch On Disabled.
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0240);
    }

    // The milliseconds of the journal's writes to the object.
    std::vector<uint64_t> WriteTimes(uint16_t index) const
    {
        // The times keep the order of the journal, so neighbouring entries give the gap between
        // two writes.
        std::vector<uint64_t> times;
        for (const D::SCall& call : m_dcs.CallsOf(D::kWriteObject))
        {
            if (call.index == index)
            {
                times.push_back(call.atMilliseconds);
            }
        }
        return times;
    }
};
}

TEST_F(SorivAxisTest, StateQueriesDecodeTheAxisStatusword)
{
    struct SCase
    {
        uint32_t id;
        uint16_t statusword;
        uint32_t expected;
    };
    // The states follow from masked bits. 0x0237 & 0x6F is 0x27, Operation Enabled; 0x0233 gives
    // 0x23, only Switched On; 0x0217 gives 0x07, Quick Stop Active. For the fault, 0x0028 & 0x4F
    // is 0x08. 0x0060 & 0x4F is 0x40, Switch On Disabled, whereas 0x0221 is Ready to Switch On and
    // does not count as disabled.
    const SCase cases[] = {
        {Ids::StateMachine::kGetFaultState, 0x0028, 1},   {Ids::StateMachine::kGetFaultState, 0x0237, 0},
        {Ids::StateMachine::kGetDisableState, 0x0060, 1}, {Ids::StateMachine::kGetDisableState, 0x0221, 0},
        {Ids::StateMachine::kGetEnableState, 0x0237, 1},  {Ids::StateMachine::kGetEnableState, 0x0233, 0},
        {Ids::StateMachine::kGetQuickStopState, 0x0217, 1}, {Ids::StateMachine::kGetQuickStopState, 0x0237, 0},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.statusword);
        m_dcs.SetValue<uint16_t>(kStatusword, 0, testCase.statusword);
        const auto command = RunOnAxis(2, testCase.id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(Return<uint32_t>(*command, 0), testCase.expected);
    }
}

TEST_F(SorivAxisTest, AStatuswordAnsweredWithoutABytePassesNoState)
{
    // The object exists but holds no bytes, so the failure concerns the size of the answer and not
    // a missing object.
    m_dcs.SetObject(kStatusword, 0, {});
    for (const uint32_t id : {Ids::StateMachine::kGetFaultState, Ids::StateMachine::kGetDisableState,
                              Ids::StateMachine::kGetEnableState, Ids::StateMachine::kGetQuickStopState,
                              Ids::StateMachine::kSetEnableState, Ids::StateMachine::kSetDisableState})
    {
        SCOPED_TRACE(id);
        const auto command = RunOnAxis(2, id);
        // The two set commands fail in the same way as the queries, because they need the present
        // state before they can choose a controlword.
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadDataSizeReceived);
        EXPECT_EQ(Return<uint32_t>(*command, 0), 0u);
    }
}

TEST_F(SorivAxisTest, StateChangesWriteTheirControlwordsOrFailWithoutACode)
{
    struct SCase
    {
        const char* name;
        uint32_t id;
        uint16_t statusword;
        // The complete list of expected controlword writes in order; an empty list means that
        // nothing may be written.
        std::vector<uint32_t> controlwords;
        bool ok;
    };
    // Enabling writes only the steps still needed: 0x06 and 0x0F from Switch On Disabled, 0x0F
    // alone from Switched On. Commands whose goal is already met succeed without a write, and a
    // disable in fault counts as such, while one during the fault reaction (0x020F) fails.
    // Clearing a fault writes 0x00 before 0x80 because the reset acts on the rising edge of bit 7.
    const SCase cases[] = {
        {"enable from switch on disabled", Ids::StateMachine::kSetEnableState, 0x0240, {0x06, 0x0F}, true},
        {"enable from switched on", Ids::StateMachine::kSetEnableState, 0x0233, {0x0F}, true},
        {"enable when enabled", Ids::StateMachine::kSetEnableState, 0x0237, {}, true},
        {"enable from fault", Ids::StateMachine::kSetEnableState, 0x0228, {}, false},
        {"disable when enabled", Ids::StateMachine::kSetDisableState, 0x0237, {0x00}, true},
        {"disable in fault", Ids::StateMachine::kSetDisableState, 0x0208, {}, true},
        {"disable in fault reaction", Ids::StateMachine::kSetDisableState, 0x020F, {}, false},
        {"quick stop when switched on", Ids::StateMachine::kSetQuickStopState, 0x0233, {}, true},
        {"quick stop when enabled", Ids::StateMachine::kSetQuickStopState, 0x0237, {0x02}, true},
        {"clear fault in fault", Ids::StateMachine::kClearFault, 0x0208, {0x00, 0x80}, true},
        {"clear fault when enabled", Ids::StateMachine::kClearFault, 0x0237, {}, false},
        {"safe state when enabled", Ids::ErrorHandling::kGotoSafeState, 0x0237, {0x00}, true},
        {"safe state in fault", Ids::ErrorHandling::kGotoSafeState, 0x0208, {}, true},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(kStatusword, 0, testCase.statusword);
        // The statusword has to react to the controlwords here, since enabling waits for each
        // state before its next step. The next test shows what happens when it does not.
        FollowAxisControlwords(m_dcs, kControlword, kStatusword);
        const auto command = RunOnAxis(2, testCase.id);
        EXPECT_EQ(command->GetStatus(), testCase.ok ? CommandStatus::Successful : CommandStatus::Failed);
        // Holds for the failing cases too: a change refused because of the state reports a failed
        // status with error code 0.
        EXPECT_EQ(ErrorCodeOf(*command), 0u);
        EXPECT_EQ(WritesTo(m_dcs, kControlword), testCase.controlwords);
        EXPECT_TRUE(WritesTo(m_dcs, 0x6040).empty()) << "axis 1 untouched";
        EXPECT_TRUE(m_dcs.CallsOf(0x60031).empty()) << "no ESM change over ZELTO SERIAL V2";
    }
}

TEST_F(SorivAxisTest, EnableWaitsForEachStateAndGivesUpAfterFiveSeconds)
{
    // Nothing makes the statusword follow in this test, so it stays at Switch On Disabled.
    m_dcs.SetValue<uint16_t>(kStatusword, 0, 0x0240);
    // The axis takes the shutdown but never reaches Ready to Switch On.
    m_dcs.m_millisecondsPerCommand = 100;
    // The commands move the same clock that the test reads, so the five seconds pass without real
    // waiting. At 100 ms a command, the upper bound of 5300 leaves room for three commands beyond
    // the limit.
    m_dcs.m_clock = &m_clock;
    const uint64_t start = m_clock.NowMilliseconds();
    const auto command = RunOnAxis(2, Ids::StateMachine::kSetEnableState);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kTimeout);
    // The second step, 0x0F, must not be written as long as the first state has not been reached.
    EXPECT_EQ(WritesTo(m_dcs, kControlword), (std::vector<uint32_t>{0x06}));
    EXPECT_GE(m_clock.NowMilliseconds() - start, 5000u);
    EXPECT_LE(m_clock.NowMilliseconds() - start, 5300u);
}

TEST_F(SorivAxisTest, MoveToPositionClearsTheSetPointThenStartsItAndWaitsForTheAcknowledge)
{
    struct SCase
    {
        uint32_t absolute;
        uint32_t immediately;
        uint16_t controlwordBefore;
        std::vector<uint32_t> controlwords;
    };
    // The start adds bits to 0x0F: 0x10 for the new set-point, 0x20 for an immediate change and
    // 0x40 for a relative move. Absolute and immediate gives 0x3F, relative and not immediate
    // gives 0x5F, and relative with immediate gives 0x7F.
    const SCase cases[] = {
        {1, 1, 0x000F, {0x0F, 0x3F}},
        {1, 0, 0x000F, {0x0F, 0x1F}},
        {0, 1, 0x000F, {0x0F, 0x7F}},
        {0, 0, 0x000F, {0x0F, 0x5F}},
        // A halt the drive holds stays while the set-point bit is cleared, not in the start.
        {1, 1, 0x010F, {0x10F, 0x3F}},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.controlwords.back());
        m_dcs.ClearCalls();
        // The first write is built from the controlword the axis holds, with bit 4 cleared, so the
        // starting value decides it: 0x000F stays 0x0F and 0x010F keeps its halt bit 8.
        m_dcs.SetValue<uint16_t>(kControlword, 0, testCase.controlwordBefore);
        m_dcs.SetValue<uint16_t>(kStatusword, 0, 0x0237);
        m_dcs.SetValue<int32_t>(0x687A, 0, 0);
        // The set-point bit (4) of the controlword shows as the acknowledge (12) in the statusword.
        m_dcs.m_intercept = [this](CCommandRoot&, const D::SCall& call) {
            // Only the low half of the command id is compared, the part that names the object
            // write.
            if ((call.commandId & 0xFFFF) == 0x0011 && call.index == kControlword)
            {
                // Object data is little-endian, so the second byte is the high half of the
                // controlword.
                const uint16_t controlword = static_cast<uint16_t>(call.data[0] | (call.data[1] << 8));
                m_dcs.SetValue<uint16_t>(kStatusword, 0, (controlword & 0x10) != 0 ? 0x1237 : 0x0237);
            }
            // With false the layer still handles the write itself, which is why the target
            // position can be read back below.
            return false;
        };
        const auto command = RunOnAxis(2, Ids::OperationMode::kMoveToPosition, int32_t{4000}, testCase.absolute,
                                       testCase.immediately);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
        EXPECT_EQ(m_dcs.ValueOf(0x687A, 0), 4000u);
        EXPECT_EQ(WritesTo(m_dcs, kControlword), testCase.controlwords);
    }
}

TEST_F(SorivAxisTest, AMoveWithoutAcknowledgeTimesOutAfterFiveSecondsWithTheTargetWritten)
{
    // The axis is enabled, but no intercept raises bit 12, so the acknowledge never comes.
    m_dcs.SetValue<uint16_t>(kStatusword, 0, 0x0237);
    m_dcs.SetValue<int32_t>(0x687A, 0, 0);
    m_dcs.m_millisecondsPerCommand = 50;
    m_dcs.m_clock = &m_clock;
    const uint64_t start = m_clock.NowMilliseconds();
    const auto command = RunOnAxis(2, Ids::OperationMode::kMoveToPosition, int32_t{-300}, uint32_t{1}, uint32_t{1});
    const uint64_t elapsed = m_clock.NowMilliseconds() - start;
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kTimeout);
    // The target is written before the handshake and is not taken back by the timeout. The stored
    // value is read as unsigned, so the cast restores the sign.
    EXPECT_EQ(static_cast<int32_t>(m_dcs.ValueOf(0x687A, 0)), -300);
    EXPECT_GE(elapsed, 5000u);
    EXPECT_LE(elapsed, 5300u);
}

TEST_F(SorivAxisTest, FindHomeAndTheCurrentPulseWriteTheirControlwordsTwoMillisecondsApart)
{
    // The homing method of axis 2, a single byte: 0x6098 of axis 1 plus 0x800.
    m_dcs.SetValue<uint8_t>(0x6898, 0, 0);
    for (uint32_t id : {Ids::OperationMode::kFindHome, Ids::OperationMode::kDoCurrentPulse,
                        Ids::OperationMode::kDoTuning})
    {
        SCOPED_TRACE(id);
        m_dcs.ClearCalls();
        // Only homing takes an input, its method; the pulse and the tuning run without one.
        const auto command = id == Ids::OperationMode::kFindHome ? RunOnAxis(2, id, int8_t{35}) : RunOnAxis(2, id);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
        // All three start in the same way: 0x0F clears bit 4 and 0x1F sets it, which gives the
        // drive a rising edge to act on.
        EXPECT_EQ(WritesTo(m_dcs, kControlword), (std::vector<uint32_t>{0x0F, 0x1F}));
        const auto times = WriteTimes(kControlword);
        ASSERT_EQ(times.size(), 2u);
        EXPECT_GE(times[1] - times[0], 2u);
        if (id == Ids::OperationMode::kFindHome)
        {
            const auto calls = m_dcs.CallsOf(D::kWriteObject);
            // The method must be in place before the start bit rises, so it has to be the very
            // first write, ahead of both controlwords.
            EXPECT_EQ(calls[0].index, 0x6898);
            EXPECT_EQ(calls[0].size, 1u);
            EXPECT_EQ(calls[0].data.at(0), 35);
        }
    }
}

TEST(SorivTorque, PerMilleAndBackAsTheDeviceScalesThem)
{
    struct STorque
    {
        int16_t current;
        int16_t nominal;
        int32_t torque;
    };
    // Torque is current * 1000 / nominal, cut to a whole number: 1 * 1000 / 3 gives 333. Negative
    // results come out one higher than plain truncation, so -1000 of 2000 gives -499 rather than
    // -500, and -1 of 3 gives -332. A nominal current of zero or less gives 0, which also avoids
    // the division by zero.
    const STorque torques[] = {{1000, 2000, 500}, {1, 3, 333}, {1000, 0, 0}, {1000, -5, 0}, {-1000, 2000, -499},
                               {-1, 3, -332}};
    for (const STorque& value : torques)
    {
        SCOPED_TRACE(value.current);
        EXPECT_EQ(CSorivDriveHandlers::TorqueOfCurrent(value.current, value.nominal), value.torque);
    }
    struct SCurrent
    {
        int16_t torque;
        int16_t nominal;
        int16_t current;
    };
    // The way back is torque * nominal / 1000, truncated towards zero: -15 * 100 / 1000 is -1.5
    // and becomes -1. The last case has an intermediate product of 32767000, far beyond 16 bits,
    // and must still return 32767.
    const SCurrent currents[] = {{500, 2000, 1000}, {-15, 100, -1}, {0, 2000, 0}, {1000, 32767, 32767}};
    for (const SCurrent& value : currents)
    {
        SCOPED_TRACE(value.torque);
        EXPECT_EQ(CSorivDriveHandlers::CurrentOfTorque(value.torque, value.nominal), value.current);
    }
}

TEST_F(SorivAxisTest, SetTargetTorqueWritesThePerMilleValueOrRefusesOneOutsideInt16)
{
    struct SCase
    {
        int16_t nominal;
        int16_t current;
        bool ok;
        uint16_t written;
    };
    // The nominal current comes from 0x3301 subindex 1. For a nominal of 100, a current of -50
    // gives -499, which is 0xFE0D as 16 bits. A nominal of 0 is no error: the command succeeds and
    // writes 0.
    const SCase cases[] = {{2000, 1000, true, 500}, {3, 1, true, 333}, {0, 1000, true, 0},
                           {100, -50, true, 0xFE0D},
                           // 40000 per mille would be written as -25536.
                           {100, 4000, false, 0}, {1, 32767, false, 0}};
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.current);
        m_dcs.ClearCalls();
        m_dcs.SetValue<int16_t>(0x3301, 1, testCase.nominal);
        m_dcs.SetValue<uint16_t>(0x6871, 0, 0x7777);
        const auto command = RunOnAxis(2, Ids::OperationMode::kSetTargetTorque, testCase.current);
        EXPECT_EQ(command->GetStatus(), testCase.ok ? CommandStatus::Successful : CommandStatus::Failed);
        if (testCase.ok)
        {
            EXPECT_EQ(WritesTo(m_dcs, 0x6871), (std::vector<uint32_t>{testCase.written}));
        }
        else
        {
            EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kSdoValueRangeExceeded);
            // The range is checked before the write, so a refused torque leaves the target object
            // untouched.
            EXPECT_TRUE(WritesTo(m_dcs, 0x6871).empty());
        }
    }
    m_dcs.SetValue<int16_t>(0x3301, 1, 100);
    m_dcs.SetValue<int16_t>(0x6871, 0, -15);
    // The stored -15 per mille of 100 is -1 as a current, which the unsigned return shows as
    // 0xFFFF.
    EXPECT_EQ(Return<uint16_t>(*RunOnAxis(2, Ids::OperationMode::kGetTargetTorque), 0), 0xFFFF);
    m_dcs.SetValue<int16_t>(0x6877, 0, 500);
    m_dcs.SetValue<int16_t>(0x3301, 1, 2000);
    // The actual torque of 500 per mille with a nominal of 2000 goes through the same conversion
    // and gives 1000.
    EXPECT_EQ(Return<uint16_t>(*RunOnAxis(2, Ids::OperationMode::kGetTorqueIs), 0), 1000);
}

// --- Device errors.

namespace
{
// A history of the maximum number of messages with the newest at its subindex; the messages'
// codes (bits 0 to 15) and error codes (bits 16 to 31) in slot order from subindex 6.
void SetHistory(D& dcs, uint8_t maximum, uint8_t newest, const std::vector<uint16_t>& codes,
                const std::vector<uint16_t>& errors)
{
    dcs.SetValue<uint8_t>(0x10F3, 1, maximum);
    dcs.SetValue<uint8_t>(0x10F3, 2, newest);
    dcs.SetValue<uint8_t>(0x10F3, 3, 0);
    // Both lists are indexed by the same slot, so errors needs at least as many entries as codes.
    for (size_t slot = 0; slot < codes.size(); ++slot)
    {
        // Each message has ten bytes, of which only the first four are set, low byte first: the
        // code 0xE001 is stored as 01 E0. The rest stays zero.
        std::vector<uint8_t> message(10, 0);
        message[0] = static_cast<uint8_t>(codes[slot]);
        message[1] = static_cast<uint8_t>(codes[slot] >> 8);
        message[2] = static_cast<uint8_t>(errors[slot]);
        message[3] = static_cast<uint8_t>(errors[slot] >> 8);
        dcs.SetObject(0x10F3, static_cast<uint8_t>(6 + slot), message);
    }
}
}

TEST_F(SorivAxisTest, TheDriveCountsErrorMessagesAndFindsTheNthNewest)
{
    // Five messages fill subindexes 6 to 10 as a ring with the newest at 8, so going back in time
    // visits 8, 7, 6, 10 and 9.
    SetHistory(m_dcs, 5, 8, {0xE000, 0xE001, 0xE002, 0xE000, 0xE001}, {0x1006, 0x1007, 0x1008, 0x1009, 0});
    // The code query answers from the history that the count command has read, so on its own it
    // fails. Callers have to ask for the count first.
    EXPECT_EQ(Run(Ids::ErrorHandling::kGetDeviceErrorCode, uint8_t{1})->GetStatus(), CommandStatus::Failed)
        << "nothing read yet";
    const auto count = Run(Ids::ErrorHandling::kGetNbOfDeviceErrors);
    EXPECT_EQ(count->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint8_t>(*count, 0), 4) << "the message without an error code is not counted";
    struct SCase
    {
        uint8_t number;
        bool ok;
        uint32_t code;
    };
    // 1: subindex 8, 3: subindex 6, 4: wraps to subindex 10.
    const SCase cases[] = {{1, true, 0x1008}, {3, true, 0x1006}, {4, true, 0}, {5, true, 0x1009}, {0, false, 0},
                           {11, false, 0}};
    // Numbers address message slots and not counted errors. Number 4 therefore succeeds with code
    // 0 for the message left out of the count, and number 5 is valid although the count is 4.
    // Numbers start at 1, so 0 is refused, as is 11, which lies beyond the five messages.
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.number);
        const auto command = Run(Ids::ErrorHandling::kGetDeviceErrorCode, testCase.number);
        EXPECT_EQ(command->GetStatus(), testCase.ok ? CommandStatus::Successful : CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), 0u);
        EXPECT_EQ(Return<uint32_t>(*command, 0), testCase.code);
    }
    // No messages kept: only the three counters are read.
    SetHistory(m_dcs, 0, 5, {}, {});
    m_dcs.ClearCalls();
    const auto empty = Run(Ids::ErrorHandling::kGetNbOfDeviceErrors);
    EXPECT_EQ(empty->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint8_t>(*empty, 0), 0);
    EXPECT_EQ(m_dcs.Calls().size(), 3u);
}

TEST_F(SorivAxisTest, TheControllerAndEachAxisCountOnlyTheirOwnMessages)
{
    CGatewayControllerToSoriv controller;
    CGatewayAxisToSoriv axis;
    // The axis gateway stands for axis 1 unless the command itself names another axis.
    SetHandleAxis(axis, 1);
    // The last digit of the code tells the owner. 0xE000 at subindexes 6 and 9 belongs to the
    // controller, 0xE001 at 10 to axis 1, and 0xE002 at 7 and 8 to axis 2. With 10 as the newest,
    // the latest codes are 0x2004, 0x2005 and 0x2003 in that order.
    SetHistory(m_dcs, 5, 10, {0xE000, 0xE002, 0xE002, 0xE000, 0xE001}, {0x2001, 0x2002, 0x2003, 0x2004, 0x2005});
    struct SCase
    {
        const char* name;
        CGateway* gateway;
        // A value of -1 leaves the command without an axis, so the gateway's own level or axis
        // applies.
        int commandAxis;
        uint8_t count;
        uint32_t newestCode;
    };
    const SCase cases[] = {
        {"controller", &controller, -1, 2, 0x2004},
        {"axis 1", &axis, -1, 1, 0x2005},
        {"axis 2", &axis, 2, 2, 0x2003},
        {"axis 3", &axis, 3, 0, 0},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The count has to come first, because the code query uses the history it read. Number 1
        // then means the newest message of that owner, not of the whole history.
        for (uint32_t id : {Ids::ErrorHandling::kGetNbOfDeviceErrors, Ids::ErrorHandling::kGetDeviceErrorCode})
        {
            auto command = MakeKmxCommand(id);
            if (id == Ids::ErrorHandling::kGetDeviceErrorCode)
            {
                SetInput(*command, 0, uint8_t{1});
            }
            if (testCase.commandAxis >= 0)
            {
                SetCommandAxis(*command, static_cast<uint16_t>(testCase.commandAxis));
            }
            command->SetGateway(testCase.gateway);
            command->Execute(&m_dcs, D::kHandle, 0);
            if (id == Ids::ErrorHandling::kGetNbOfDeviceErrors)
            {
                EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
                EXPECT_EQ(Return<uint8_t>(*command, 0), testCase.count);
            }
            else
            {
                // An owner without messages has no newest one: the count succeeds with 0, but the
                // code query fails, again without an error code.
                EXPECT_EQ(command->GetStatus(),
                          testCase.count != 0 ? CommandStatus::Successful : CommandStatus::Failed);
                EXPECT_EQ(ErrorCodeOf(*command), 0u);
                EXPECT_EQ(Return<uint32_t>(*command, 0), testCase.newestCode);
            }
        }
    }
}

TEST_F(SorivAxisTest, ClearDeviceErrorsAcknowledgesOnTheControllerAndResetsAFaultedAxis)
{
    CGatewayControllerToSoriv controller;
    CGatewayAxisToSoriv axis;
    SetHandleAxis(axis, 2);
    // Subindex 3 starts at a value other than 0; the acknowledgement shows as a write to it.
    m_dcs.SetValue<uint8_t>(0x10F3, 3, 7);
    struct SCase
    {
        const char* name;
        CGateway* gateway;
        uint16_t statusword;
        bool acknowledges;
        uint16_t controlword;
        std::vector<uint32_t> written;
    };
    // The controller acknowledges the history and resets a fault on axis 1, while an axis gateway
    // resets only its own axis and leaves the history alone. The drive level does both, for the
    // axis that the command names. An axis that is not in fault gets no controlword at all.
    const SCase cases[] = {
        {"controller, axis 1 in fault", &controller, 0x0208, true, 0x6040, {0x00, 0x80}},
        {"controller, axis 1 disabled", &controller, 0x0240, true, 0x6040, {}},
        {"axis 2 in fault", &axis, 0x0208, false, kControlword, {0x00, 0x80}},
        {"axis 2 enabled", &axis, 0x0237, false, kControlword, {}},
        {"drive level, axis 2 in fault", &m_gateway, 0x0208, true, kControlword, {0x00, 0x80}},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        m_dcs.ClearCalls();
        // The statusword index directly follows the controlword index: 0x6040 and 0x6041, 0x6840
        // and 0x6841.
        m_dcs.SetValue<uint16_t>(testCase.controlword + 1, 0, testCase.statusword);
        auto command = MakeKmxCommand(Ids::ErrorHandling::kClearDeviceErrors);
        // Only the drive gateway needs the axis on the command; the axis gateway already had its
        // own set above.
        if (testCase.gateway == &m_gateway)
        {
            SetCommandAxis(*command, 2);
        }
        command->SetGateway(testCase.gateway);
        command->Execute(&m_dcs, D::kHandle, 0);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful) << std::hex << ErrorCodeOf(*command);
        // Exactly one acknowledging write is expected, or none, so a repeated acknowledgement
        // would fail as well.
        EXPECT_EQ(WritesTo(m_dcs, 0x10F3, 3).size(), testCase.acknowledges ? 1u : 0u);
        EXPECT_EQ(WritesTo(m_dcs, testCase.controlword), testCase.written);
    }
}
