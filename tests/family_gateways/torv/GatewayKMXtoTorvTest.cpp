// The Torv family base as its handlers reach it: object transfers of any size with the segmented
// fall-back, the guards against a device that makes no progress, the abort request, the state
// wait, store, restore, load and reset with their time-outs.
#include "core/command/KmxCommandIds.h"
#include "core/command/LayerParameterStack.h"
#include "core/error/ErrorCodes.h"
#include "tests/family_gateways/LayerSettingsSteps.h"
#include "tests/family_gateways/torv/TorvTestSupport.h"

#include <cstring>
#include <numeric>

namespace
{
using namespace TorvTest;
using KmxCommandId::CanOpen::kGetObject;
using KmxCommandId::CanOpen::kLoad;
using KmxCommandId::CanOpen::kRestore;
using KmxCommandId::CanOpen::kSetObject;
using KmxCommandId::CanOpen::kStore;
using KmxCommandId::CanOpen::kStoreAs;
using KmxCommandId::ErrorHandling::kResetDevice;
using KmxCommandId::StateMachine::kSetEnableState;
using D = CScriptedTorvDcs;

// Shared base of the transfer, state wait and persistence tests. m_dcs plays the device and
// records each command in order, so the tests check both the KMX result and the traffic that led
// to it.
class GatewayKMXtoTorvTest : public CTorvScriptedTest
{
protected:
    // The inputs are index, sub-index and byte count in that order. Return value 0 then holds the
    // data buffer and return value 1 the number of bytes the device really gave.
    std::unique_ptr<CCommandRoot> GetObject(uint16_t index, uint8_t subIndex, uint32_t size)
    {
        return Run(kGetObject, index, subIndex, size);
    }
    // Sizes offered by the gateway in the order sent, not the counts the device accepted; with a
    // device that takes less the two differ.
    std::vector<uint32_t> SegmentSizes() const
    {
        std::vector<uint32_t> sizes;
        for (const D::SCall& call : m_dcs.CallsOf(D::kSegmentedWrite))
        {
            sizes.push_back(call.size);
        }
        return sizes;
    }
};

// The bytes come back in little-endian order, 0xBEEF as EF BE. The journal must hold a single
// read: up to four bytes fit an expedited transfer, so no segmented one is opened.
TEST_F(GatewayKMXtoTorvTest, TwoBytesAreOneExpeditedRead)
{
    m_dcs.SetValue<uint16_t>(0x2200, 2, 0xBEEF);
    const auto command = GetObject(0x2200, 2, 2);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnBytes(*command, 0), (std::vector<uint8_t>{0xEF, 0xBE}));
    EXPECT_EQ(Return<uint32_t>(*command, 1), 2u);
    EXPECT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{D::kReadObject}));
    EXPECT_EQ(m_dcs.Calls()[0].size, 2u);
}

// The buffer keeps the 20 bytes asked for: 12 from the object, then 8 zeros. Only the count of 12
// tells a caller where the data ends. The object ending early is a normal end, so no abort is
// sent.
TEST_F(GatewayKMXtoTorvTest, ShortObjectFillsTheBufferWithZerosAndCountsWhatCame)
{
    m_dcs.SetObject(0x2201, 0, Counting(12));
    const auto command = GetObject(0x2201, 0, 20);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    std::vector<uint8_t> expected = Counting(12);
    expected.resize(20, 0);
    EXPECT_EQ(ReturnBytes(*command, 0), expected);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 12u);
    EXPECT_TRUE(m_dcs.CallsOf(D::kAbortTransfer).empty());
}

TEST_F(GatewayKMXtoTorvTest, SegmentedOnlyAnswerIsReadAgainSegmentedWithoutError)
{
    m_dcs.SetObject(0x2200, 3, {1, 2, 3, 4});
    // This code makes the gateway repeat the read as a segmented one. The first error must not
    // stay on the command, hence the check for error code 0 on a successful command.
    m_dcs.Object(0x2200, 3).readError = 0x10000023;
    const auto command = GetObject(0x2200, 3, 4);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ErrorCodeOf(*command), 0u);
    EXPECT_EQ(ReturnBytes(*command, 0), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{D::kReadObject, D::kInitiateSegmentedRead}));
}

TEST_F(GatewayKMXtoTorvTest, FirstAnswerLongerThanAskedIsAbortedAndCutToTheSize)
{
    m_dcs.SetObject(0x2201, 0, Counting(10));
    // The device puts 10 bytes into the answer to the initiate although 6 were asked for. The
    // gateway has enough, closes the transfer with an abort and returns the first 6 as a success,
    // with a count of 6 and not 10.
    m_dcs.m_initiateReadBytes = 10;
    const auto command = GetObject(0x2201, 0, 6);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnBytes(*command, 0), Counting(6));
    EXPECT_EQ(Return<uint32_t>(*command, 1), 6u);
    EXPECT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{D::kInitiateSegmentedRead, D::kAbortTransfer}));
}

// 300 bytes split into 255 + 45, while the initiate announces the full 300.
TEST_F(GatewayKMXtoTorvTest, LongWriteGoesIn255ByteSegmentsWithTheLastBitOnTheLast)
{
    m_dcs.SetObject(0x2201, 0, {});
    const auto data = Counting(300);
    const auto command = SetObject(0x2201, 0, data);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 300u);
    ASSERT_EQ(m_dcs.CallsOf(D::kInitiateSegmentedWrite).size(), 1u);
    EXPECT_EQ(m_dcs.CallsOf(D::kInitiateSegmentedWrite)[0].size, 300u);
    EXPECT_EQ(SegmentSizes(), (std::vector<uint32_t>{255, 45}));
    const auto segments = m_dcs.CallsOf(D::kSegmentedWrite);
    // Bit 0 of the control byte toggles from segment to segment and bit 1 marks the last one: 0x00
    // for the first, 0x03 for the second and last.
    EXPECT_EQ(segments[0].controlByte, 0x00);
    EXPECT_EQ(segments[1].controlByte, 0x03);
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 255, data.end()), segments[1].data);
}

// The first segment offers 255 bytes and the device takes 100. The gateway goes on from what was
// taken and offers no more than 100 from then on: 100 + 100 + 100 = 300.
TEST_F(GatewayKMXtoTorvTest, DeviceThatTakesLessLimitsTheLaterSegments)
{
    m_dcs.SetObject(0x2201, 0, {});
    m_dcs.m_segmentAcceptCounts = {100};
    const auto command = SetObject(0x2201, 0, Counting(300));
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(SegmentSizes(), (std::vector<uint32_t>{255, 100, 100}));
    // The third segment has the toggle bit back at 0 and the last bit set.
    EXPECT_EQ(m_dcs.CallsOf(D::kSegmentedWrite)[2].controlByte, 0x02);
    // The second segment starts at offset 100, whose byte is 101, so the 155 bytes the device did
    // not take are sent again rather than skipped.
    EXPECT_EQ(m_dcs.CallsOf(D::kSegmentedWrite)[1].data[0], 101);
}

// Five bytes is the smallest size that no longer fits an expedited transfer. One segment is both
// first and last, so the toggle bit is 0 and the last bit is set.
TEST_F(GatewayKMXtoTorvTest, FiveByteWriteIsOneLastSegment)
{
    m_dcs.SetObject(0x2201, 0, {});
    const auto command = SetObject(0x2201, 0, Counting(5));
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(SegmentSizes(), (std::vector<uint32_t>{5}));
    EXPECT_EQ(m_dcs.CallsOf(D::kSegmentedWrite)[0].controlByte, 0x02);
}

// A device that makes no progress, or claims more than it sends or was sent, ends the transfer
// with an abort and "Bad data size received" instead of a loop without end or skipped bytes.
TEST_F(GatewayKMXtoTorvTest, DeviceWithoutProgressEndsTheTransfer)
{
    struct SCase
    {
        const char* name;
        bool write;
        D::SSegmentAnswer readAnswer;
        // Used by the write cases only, as readAnswer is by the read cases.
        uint32_t accepted;
    };
    // The write cases sit on both sides of the valid range: the first segment carries 255 bytes,
    // so 0 accepted is no progress and 256 is one more than was sent.
    const SCase cases[] = {
        {"empty read segment, not last", false, {0, {}, false}, 0},
        {"read count beyond the data", false, {7, {1, 2, 3}, false}, 0},
        {"nothing accepted", true, {}, 0},
        {"more accepted than sent", true, {}, 256},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // All cases share one device, so the journal and the scripted answers of the case before
        // must go first, or they would count or play in this one.
        m_dcs.ClearCalls();
        m_dcs.SetObject(0x2201, 0, Counting(40));
        m_dcs.m_segmentAnswers.clear();
        m_dcs.m_segmentAcceptCounts.clear();
        std::unique_ptr<CCommandRoot> command;
        if (entry.write)
        {
            m_dcs.m_segmentAcceptCounts = {entry.accepted};
            command = SetObject(0x2201, 0, Counting(300));
            // Exactly one segment shows that the gateway stops at the first bad answer and does
            // not try again.
            EXPECT_EQ(m_dcs.CallsOf(D::kSegmentedWrite).size(), 1u);
        }
        else
        {
            m_dcs.m_segmentAnswers = {entry.readAnswer};
            command = GetObject(0x2201, 0, 40);
            EXPECT_EQ(m_dcs.CallsOf(D::kSegmentedRead).size(), 1u);
        }
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), kErrorBadDataSize);
        EXPECT_EQ(m_dcs.CallsOf(D::kAbortTransfer).size(), 1u);
    }
}

TEST_F(GatewayKMXtoTorvTest, AbortRequestStopsOnlyLongTransfers)
{
    m_dcs.SetValue<uint16_t>(0x2200, 2, 7);
    m_dcs.SetObject(0x2201, 0, Counting(5));
    // The mode stays set for both reads below, so only their size, two bytes against five, decides
    // which one is stopped.
    m_gateway.SetMode(1);
    EXPECT_EQ(GetObject(0x2200, 2, 2)->GetStatus(), CommandStatus::Successful);
    m_dcs.ClearCalls();
    const auto command = GetObject(0x2201, 0, 5);
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kCommandAbortedByUser);
    // The request is checked before the transfer is opened: neither an initiate nor an abort
    // reaches the device.
    EXPECT_TRUE(m_dcs.Calls().empty());
}

// Counterpart of the segmented fall-back: an ordinary abort code does not start a second read but
// ends the command with that same code, and the count of bytes read is 0.
TEST_F(GatewayKMXtoTorvTest, DeviceErrorOfAReadPassesUnchanged)
{
    m_dcs.SetValue<uint16_t>(0x2200, 2, 7);
    m_dcs.Object(0x2200, 2).readError = 0x06010001;
    const auto command = GetObject(0x2200, 2, 2);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0x06010001u);
    EXPECT_EQ(Return<uint32_t>(*command, 1), 0u);
}

// The gateway hands a KMX command's layer settings down to its pre-built commands only when they
// differ from the ones handed down before: every change (a value, the lock owner, a set more or
// less) must still reach the device layer, and the KMX command's own leading set never does.
TEST_F(GatewayKMXtoTorvTest, EachChangeOfTheLayerSettingsReachesThePreBuiltCommands)
{
    LayerSettingsSteps::SReceived received;
    // Returning false lets the scripted device answer as usual, so the hook only records what each
    // device command carries.
    m_dcs.m_intercept = [&](CCommandRoot& dcsCommand) {
        received.Take(dcsCommand);
        return false;
    };
    m_dcs.SetValue<uint16_t>(0x2200, 2, 0xBEEF);
    int step = 0;
    for (const LayerSettingsSteps::SStep& expected : LayerSettingsSteps::Steps())
    {
        // The KMX command is new in every step, but the gateway and its pre-built commands live
        // on. A change the gateway failed to hand down would therefore show up as the settings of
        // an earlier step.
        auto command = MakeKmxCommand(kGetObject);
        LayerSettingsSteps::GiveStack(*command, expected, 42);
        SetInput<uint16_t>(*command, 0, 0x2200);
        SetInput<uint8_t>(*command, 1, 2);
        SetInput<uint32_t>(*command, 2, 2);
        RunCommand(*command);
        ASSERT_EQ(command->GetStatus(), CommandStatus::Successful) << "step " << step;
        EXPECT_EQ(received.owner, expected.owner) << "step " << step;
        EXPECT_EQ(received.nodeIds, expected.deviceNodeIds) << "step " << step;
        ++step;
    }
}

// The state wait: the manual clock moves 100 ms on each device command, and the device shows
// "ready to switch on" from a given time after the shutdown command.
class TorvStateWaitTest : public GatewayKMXtoTorvTest
{
protected:
    void SetUp() override
    {
        // The wait reads its time from this clock, so a time-out of seconds passes without real
        // waiting.
        CDvxClock::Replace(&m_clock);
        m_dcs.m_clock = &m_clock;
        // Nothing else moves the manual clock: the polling of the gateway itself brings the wait
        // closer to its limit.
        m_dcs.m_millisecondsPerCommand = 100;
        m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
        m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0040);
    }
    // The clock is a member of the fixture and ends with it, so the global replacement must be
    // taken back before that.
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // The statusword becomes 0x0021 `delay` ms after controlword 0x0006, 0x0027 at once after 0x000F.
    void ReadyAfter(uint64_t delay)
    {
        // Controlword 0x0006 only notes the time at which the device will be ready and leaves the
        // statusword alone. The change itself is played by the intercept, because it has to appear
        // later, between two reads.
        m_dcs.m_controlwordEffect = [this, delay](uint16_t controlword, uint16_t& statusword) {
            if (controlword == 0x0006)
            {
                m_readyAt = m_clock.NowMilliseconds() + delay;
                return false;
            }
            statusword = 0x0027;
            return controlword == 0x000F;
        };
        m_dcs.m_intercept = [this](CCommandRoot& command) {
            uint16_t index = 0;
            command.GetParameterData(0, &index, sizeof(index));
            // Steps in only for a statusword read, once a shutdown was written and its delay has
            // passed, and while 0x0006 is still the last controlword. After 0x000F the read must
            // fall through to the stored 0x0027, or the drive would never appear enabled.
            if (command.GetCommandId() == D::kReadObject && index == 0x6041 && m_readyAt != 0 &&
                m_clock.NowMilliseconds() >= m_readyAt && m_dcs.ValueOf(0x6040, 0) == 0x0006)
            {
                const uint16_t ready = 0x0021;
                // Fills in the answer in place of the device: return value 1 is the data and
                // result 1 means success. Returning true keeps the scripted device from handling
                // the command as well.
                command.SetReturnParameterData(1, &ready, sizeof(ready));
                command.SetResult(1, nullptr);
                return true;
            }
            return false;
        };
    }

    CDvxManualClock m_clock{1000};
    // 0 means that no shutdown was seen yet. The clock starts at 1000, so a real ready time is
    // never 0.
    uint64_t m_readyAt = 0;
};

// The delays lie on either side of the limit of the wait, with room for the 100 ms steps of the
// clock: at 4800 ms the state is seen in time, at 5200 ms the command ends with the time-out code.
TEST_F(TorvStateWaitTest, StateSeenBeforeTheLimitSucceedsAndAfterItTimesOut)
{
    struct SCase
    {
        uint64_t delay;
        uint32_t code;
    };
    for (const SCase& entry : {SCase{4800, 0}, SCase{5200, ErrorCode::kTimeout}})
    {
        SCOPED_TRACE(entry.delay);
        // The case before may have left the drive enabled, and then there would be nothing to wait
        // for.
        m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0040);
        // The clock is not set back between cases, so an old ready time would already be over and
        // could show the ready state too early.
        m_readyAt = 0;
        m_dcs.ClearCalls();
        ReadyAfter(entry.delay);
        const auto command = Run(kSetEnableState);
        EXPECT_EQ(ErrorCodeOf(*command), entry.code);
        EXPECT_EQ(command->GetStatus(), entry.code == 0 ? CommandStatus::Successful : CommandStatus::Failed);
    }
}

// Store, restore, load and reset: the journal's protocol-stack time-out of each write, and what
// is written.
class TorvPersistenceTest : public GatewayKMXtoTorvTest
{
protected:
    void SetUp() override
    {
        CDvxClock::Replace(&m_clock);
        m_dcs.SetValue<uint32_t>(0x1010, 1, 0);
        m_dcs.SetValue<uint32_t>(0x1011, 1, 0);
        m_dcs.SetValue<uint32_t>(0x1011, 4, 0);
        // Starts at 9 so that a write of set 0 is a visible change and not the value already
        // there.
        m_dcs.SetValue<uint8_t>(0x2110, 3, 9);
        m_dcs.SetValue<uint32_t>(0x2110, 1, 0);
        m_dcs.SetValue<uint32_t>(0x2110, 2, 0);
        m_dcs.SetValue<uint32_t>(0x1F51, 1, 0);
        m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
        m_dcs.SetValue<uint16_t>(0x2005, 0, 300);
    }
    void TearDown() override { CDvxClock::Replace(nullptr); }

    // The stack time-out in force when the object was written (0 when it was not).
    uint32_t TimeoutOfWrite(uint16_t index, uint8_t subIndex) const
    {
        for (const D::SCall& call : m_dcs.CallsOf(D::kWriteObject))
        {
            if (call.index == index && call.subIndex == subIndex)
            {
                return call.stackTimeout;
            }
        }
        return 0;
    }

    CDvxManualClock m_clock{1000};
};

// A refusal of 0 is the plain success; the other code makes the device reject the signature. In
// both runs the write goes out under 5000 ms and the stack is back at 500 afterwards, so the
// time-out is put back on the error path too.
TEST_F(TorvPersistenceTest, StoreRaisesTheTimeoutAndPutsItBackAlsoWhenRefused)
{
    for (const uint32_t refusal : {0u, 0x08000020u})
    {
        SCOPED_TRACE(refusal);
        m_dcs.ClearCalls();
        m_dcs.Object(0x1010, 1).writeError = refusal;
        const auto command = Run(kStore);
        EXPECT_EQ(ErrorCodeOf(*command), refusal);
        EXPECT_EQ(TimeoutOfWrite(0x1010, 1), 5000u);
        EXPECT_EQ(m_dcs.m_timeout, 500u);
        // Store leaves the device's own time-out alone.
        EXPECT_EQ(m_dcs.Writes(), (std::vector<std::pair<uint32_t, uint32_t>>{{Key(0x1010, 1), 0x65766173}}));
    }
}

TEST_F(TorvPersistenceTest, RefusedRestorePutsBothTimeoutsBackAndDoesNotReset)
{
    m_dcs.Object(0x1011, 1).writeError = 0x08000020;
    const auto command = Run(kRestore);
    // The device time-out is written back after the refusal, and that later success must not
    // replace the error reported.
    EXPECT_EQ(ErrorCodeOf(*command), 0x08000020u);
    EXPECT_EQ(TimeoutOfWrite(0x1011, 1), 5000u);
    EXPECT_EQ(m_dcs.m_timeout, 500u);
    EXPECT_EQ(m_dcs.ValueOf(0x2005, 0), 300u);
    // The reset is a write to 0x1F51 sub 1; after a refused restore it must not be sent.
    for (const auto& write : m_dcs.Writes())
    {
        EXPECT_NE(write.first, Key(0x1F51, 1));
    }
}

TEST_F(TorvPersistenceTest, RestoreLoadsTheDefaultsAndResetsTheDevice)
{
    const auto command = Run(kRestore);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    // Two brackets around 0x2005: 5000 for the restore and 300 back, then 100 for the reset and
    // 300 back. The restore is complete, with its time-out put back, before the reset begins.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {Key(0x2005, 0), 5000}, {Key(0x1011, 1), 0x64616F6C}, {Key(0x2005, 0), 300},
        {Key(0x2005, 0), 100},  {Key(0x1F51, 1), 2},          {Key(0x2005, 0), 300},
    };
    EXPECT_EQ(m_dcs.Writes(), expected);
    EXPECT_EQ(TimeoutOfWrite(0x1011, 1), 5000u);
    EXPECT_EQ(TimeoutOfWrite(0x1F51, 1), 100u);
    // Entry 4, counted from zero, is the reset: the value 2 goes out as four bytes.
    EXPECT_EQ(m_dcs.CallsOf(D::kWriteObject)[4].size, 4u);
    EXPECT_EQ(m_dcs.m_timeout, 500u);
    // The reboot wait reads the error register once the reset is written.
    const auto calls = m_dcs.Calls();
    // The search for the error register read starts at the reset, so an earlier read does not
    // count. Without a reset the range is empty and any_of gives false, which fails the test as
    // well.
    const auto reset = std::find_if(calls.begin(), calls.end(),
                                    [](const D::SCall& call) { return call.index == 0x1F51; });
    EXPECT_TRUE(std::any_of(reset, calls.end(), [](const D::SCall& call) {
        return call.commandId == D::kReadObject && call.index == 0x1001;
    }));
}

// If the old value is unknown it could not be put back, so the gateway leaves 0x2005 alone. The
// load still runs and succeeds, with only the time-out of the stack raised.
TEST_F(TorvPersistenceTest, DeviceTimeoutThatCannotBeReadIsNeverWritten)
{
    m_dcs.Object(0x2005, 0).readError = 0x06020000;
    EXPECT_EQ(Run(kLoad)->GetStatus(), CommandStatus::Successful);
    for (const auto& write : m_dcs.Writes())
    {
        EXPECT_NE(write.first, Key(0x2005, 0));
    }
    EXPECT_EQ(TimeoutOfWrite(0x2110, 2), 5000u);
}

TEST_F(TorvPersistenceTest, CanOpenRestoreTouchesNoDeviceTimeoutButRaisesTheStacks)
{
    m_dcs.m_stackName = "CANopen";
    EXPECT_EQ(Run(kRestore)->GetStatus(), CommandStatus::Successful);
    // Goes over all calls and not just the writes: on this stack the time-out objects must not
    // even be read.
    for (const D::SCall& call : m_dcs.Calls())
    {
        EXPECT_NE(call.index, 0x2005);
        EXPECT_NE(call.index, 0x2006);
    }
    EXPECT_EQ(TimeoutOfWrite(0x1011, 1), 5000u);
    EXPECT_EQ(m_dcs.m_timeout, 500u);
}

TEST_F(TorvPersistenceTest, StoreAsAndLoadWithoutParameterSetIdUseSetZero)
{
    // Neither command gets an input. Store-as writes the set and then its signature without
    // touching 0x2005, while load raises the device time-out before choosing the set and puts it
    // back last. The set goes first both times because the signature acts on the set chosen.
    Run(kStoreAs);
    Run(kLoad);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {Key(0x2110, 3), 0}, {Key(0x2110, 1), 0x65766173}, {Key(0x2005, 0), 5000},
        {Key(0x2110, 3), 0}, {Key(0x2110, 2), 0x64616F6C}, {Key(0x2005, 0), 300},
    };
    EXPECT_EQ(m_dcs.Writes(), expected);
}

// A reset whose write the restart cut off succeeds; a refusal, or a failure before the device,
// fails with its code.
TEST_F(TorvPersistenceTest, ResetSucceedsOnlyWhenTheDeviceMayHaveRestarted)
{
    struct SCase
    {
        uint32_t answer;
        bool succeeds;
    };
    // The time-out codes and the missing frame leave open whether the write arrived, which is what
    // a restarting device looks like, so they count as success. 0x06010002 is an answer from a
    // device that is still running and has refused.
    const SCase cases[] = {
        {0, true},
        {ErrorCode::kTimeout, true},
        {ErrorCode::kV2FrameNotReceived, true},
        {0x05040000, true},
        {0x06010002, false},
        {0x10000003, false},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(entry.answer);
        m_dcs.ClearCalls();
        m_dcs.Object(0x1F51, 1).writeError = entry.answer;
        const auto command = Run(kResetDevice, int32_t{0});
        EXPECT_EQ(command->GetStatus(), entry.succeeds ? CommandStatus::Successful : CommandStatus::Failed);
        // On success the code of the failed write is cleared to 0; otherwise it is passed on
        // unchanged.
        EXPECT_EQ(ErrorCodeOf(*command), entry.succeeds ? 0u : entry.answer);
        EXPECT_EQ(m_dcs.m_timeout, 500u);
        // Both time-outs are put back whatever the outcome, also when the reset was refused and
        // the device keeps running.
        EXPECT_EQ(m_dcs.ValueOf(0x2005, 0), 300u);
    }
}
}
