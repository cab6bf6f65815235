// The Kora3 family base through the drive gateway's GetObject and SetObject and its own
// operations: expedited and segmented transfers, the faults of a device that miscounts, the
// state wait on the replaceable clock, the reset and the reboot wait.
#include "core/command/KmxCommandIds.h"
#include "core/command/ParameterSet.h"
#include "core/error/ErrorCodes.h"
#include "family_gateways/kora3/GatewayDriveToKora3.h"
#include "tests/family_gateways/kora3/Kora3TestSupport.h"

#include <gtest/gtest.h>

using namespace Kora3Test;
using D = CScriptedKora3Dcs;
namespace Ids = KmxCommandId;

namespace
{
using Kora3BaseTest = CKora3ScriptedTest<CGatewayDriveToKora3>;

// Every position holds a different value, so a lost, repeated or misplaced byte shows up when
// buffers are compared, and with the default start of 1 the data of these short buffers cannot be
// mistaken for zero fill. Bytes(4, 5) gives 5, 6, 7, 8, which is the tail of Bytes(8). The cast
// makes values wrap after 255.
std::vector<uint8_t> Bytes(size_t count, uint8_t first = 1)
{
    std::vector<uint8_t> bytes(count);
    for (size_t position = 0; position < count; ++position)
    {
        bytes[position] = static_cast<uint8_t>(first + position);
    }
    return bytes;
}

// The clock tests run on; every command moves it on by the given milliseconds.
class CManualClockScope
{
public:
    CManualClockScope() { CDvxClock::Replace(&m_clock); }
    // The destructor body runs before m_clock is destroyed, so CDvxClock lets go of the pointer
    // while the clock still exists. Declare the scope first in a test, so that everything timed on
    // it ends earlier.
    ~CManualClockScope() { CDvxClock::Replace(nullptr); }
    CDvxManualClock m_clock;
};
}

// The object holds 20 bytes in both halves, so it is the count asked for, not the object's size,
// that chooses the transfer: 4 still fits one expedited answer, 5 does not.
TEST_F(Kora3BaseTest, GetObjectOfFourBytesIsOneExpeditedReadAndFiveASegmentedOne)
{
    m_dcs.SetObject(0x2201, 0, Bytes(20));
    auto four = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{4});
    EXPECT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{D::kReadObject}));
    EXPECT_EQ(m_dcs.Calls()[0].size, 4U);
    EXPECT_EQ(ReturnBytes(*four, 0), Bytes(4));
    EXPECT_EQ(Return<uint32_t>(*four, 1), 4U);

    m_dcs.ClearCalls();
    auto five = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{5});
    EXPECT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{D::kInitiateSegmentedRead, D::kSegmentRead}));
    // The initiate step has already delivered 4 of the 5 bytes, which leaves 5 - 4 = 1.
    EXPECT_EQ(m_dcs.Calls()[1].size, 1U) << "the segment asks for the room left";
    EXPECT_EQ(ReturnBytes(*five, 0), Bytes(5));
    EXPECT_EQ(Return<uint32_t>(*five, 1), 5U);
}

// An expedited read counts the bytes the device's answer carried, never more than asked: an
// object smaller than the count comes with its own size, zeros after it.
TEST_F(Kora3BaseTest, ExpeditedGetObjectCountsTheBytesTheAnswerCarried)
{
    // The expected read count is the smaller of size and count. With {2, 3, 2} the device has 2
    // bytes for a request of 3, so the command returns 1, 2, 0 and a count of 2; with {20, 2, 2}
    // the request is the limit.
    const struct
    {
        size_t size;
        uint32_t count;
        uint32_t read;
    } cases[] = {{1, 1, 1}, {1, 4, 1}, {2, 3, 2}, {2, 4, 2}, {4, 3, 3}, {4, 4, 4}, {20, 2, 2}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << entry.size << " bytes, count " << entry.count);
        m_dcs.SetObject(0x2201, 0, Bytes(entry.size));
        auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, entry.count);
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        EXPECT_EQ(Return<uint32_t>(*command, 1), entry.read);
        std::vector<uint8_t> wanted = Bytes(entry.read);
        // The returned buffer is as long as the count asked for, even when fewer bytes were read,
        // so the expected bytes are filled up with zeros to that length.
        wanted.resize(entry.count, 0);
        EXPECT_EQ(ReturnBytes(*command, 0), wanted);
    }
}

TEST_F(Kora3BaseTest, SegmentedReadAlternatesTheToggleAndStopsAtTheObjectsEnd)
{
    // 30 bytes asked of a 12-byte object: 4 in the initiate step, then 7 and 1.
    m_dcs.SetObject(0x2201, 0, Bytes(12));
    auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{30});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    const auto segments = m_dcs.CallsOf(D::kSegmentRead);
    // Stops the test here if the number differs, because the lines below index both segments.
    ASSERT_EQ(segments.size(), 2U);
    EXPECT_FALSE(segments[0].toggle);
    EXPECT_TRUE(segments[1].toggle);
    // Each segment asks for all the room still left, not for what the object still has: 30 - 4 =
    // 26, then 26 - 7 = 19. The device ends the transfer after 4 + 7 + 1 = 12 bytes.
    EXPECT_EQ(segments[0].size, 26U);
    EXPECT_EQ(segments[1].size, 19U);
    std::vector<uint8_t> expected = Bytes(12);
    expected.resize(30, 0);
    EXPECT_EQ(ReturnBytes(*command, 0), expected) << "zeros after the object's bytes";
    EXPECT_EQ(Return<uint32_t>(*command, 1), 12U);
    // An object shorter than the request is a normal end of the transfer, so no abort may be sent
    // for it.
    EXPECT_TRUE(m_dcs.CallsOf(D::kAbortTransfer).empty());
}

TEST_F(Kora3BaseTest, ReadWhoseInitiateDeliversAllBytesMakesNoSegmentRead)
{
    m_dcs.SetObject(0x2201, 0, Bytes(8));
    // The initiate answer now carries the whole object instead of the usual 4 bytes, so the
    // transfer has to be checked for completion before the first segment read, not only after one.
    m_dcs.m_initiateReadBytes = 8;
    auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{8});
    EXPECT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{D::kInitiateSegmentedRead}));
    EXPECT_EQ(ReturnBytes(*command, 0), Bytes(8));
}

TEST_F(Kora3BaseTest, ReadWithoutCompleteSizeStopsWhenNoMoreSegmentsFollow)
{
    m_dcs.SetObject(0x2201, 0, Bytes(4));
    // Without an announced size, the segment's "no more" flag is the only sign of the end. The
    // initiate step gives 4 bytes and the scripted segment 3, so the read ends well at 7 although
    // 13 bytes of room remain.
    m_dcs.m_announceSize = false;
    m_dcs.m_segmentAnswers = {{3, {9, 9, 9}, false}};
    auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{20});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(m_dcs.CallsOf(D::kSegmentRead).size(), 1U);
    EXPECT_TRUE(m_dcs.CallsOf(D::kAbortTransfer).empty());
    EXPECT_EQ(Return<uint32_t>(*command, 1), 7U);
}

// Both rows are answers the read loop must not act on: the first would write past the caller's
// buffer, the second brings no progress and would keep the loop asking. Each has to end in one
// abort and the same error code.
TEST_F(Kora3BaseTest, MiscountingSegmentsAreAbortedAndFailWithBadDataSize)
{
    struct SCase
    {
        const char* name;
        CScriptedKora3Dcs::SSegmentAnswer answer;
    };
    const SCase cases[] = {
        // Room left is 6 bytes: a count of 7 would run past the buffer.
        {"count beyond the room", {7, Bytes(7), false}},
        {"empty segment with more to come", {0, {}, true}},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        m_dcs.SetObject(0x2201, 0, Bytes(40));
        m_dcs.ClearCalls();
        m_dcs.m_segmentAnswers = {testCase.answer};
        auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{10});
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kBadDataSizeReceived);
        EXPECT_EQ(m_dcs.CallsOf(D::kSegmentRead).size(), 1U) << "no second segment";
        EXPECT_EQ(m_dcs.CallsOf(D::kAbortTransfer).size(), 1U);
        // The 4 bytes from the initiate step stay counted although the command fails; nothing of
        // the bad segment is added.
        EXPECT_EQ(Return<uint32_t>(*command, 1), 4U);
    }
}

TEST_F(Kora3BaseTest, SetObjectOfThreeBytesIsOneWriteAndOfEightASegmentedWriteCarryingAll)
{
    // The object starts empty, so the value compared at the end can only have come from the
    // writes.
    m_dcs.SetObject(0x2201, 0, {});
    const std::vector<uint8_t> three = Bytes(3);
    auto command = Kora3Test::MakeKmxCommand(Ids::CanOpen::kSetObject);
    SetInput(*command, 0, uint16_t{0x2201});
    SetInput(*command, 1, uint8_t{0});
    command->SetParameterData(2, three.data(), 3);
    SetInput(*command, 3, uint32_t{3});
    RunCommand(*command);
    ASSERT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{D::kWriteObject}));
    EXPECT_EQ(m_dcs.Calls()[0].size, 3U);
    EXPECT_EQ(Return<uint32_t>(*command, 0), 3U);

    m_dcs.ClearCalls();
    const std::vector<uint8_t> eight = Bytes(8);
    command->SetParameterData(2, eight.data(), 8);
    SetInput(*command, 3, uint32_t{8});
    // The same command object runs a second time, so the status of its first run is cleared
    // beforehand.
    command->ResetStatus();
    RunCommand(*command);
    const auto calls = m_dcs.Calls();
    ASSERT_EQ(CommandIds(calls), (std::vector<uint32_t>{D::kInitiateSegmentedWrite, D::kSegmentWrite}));
    // The initiate step offers all 8 bytes and announces the full size, but the device takes only
    // 4 of them. The gateway must go on from the accepted count, not from the offered one.
    EXPECT_EQ(calls[0].data, eight);
    EXPECT_EQ(calls[0].completeSize, 8U);
    EXPECT_EQ(calls[0].size, 8U);
    EXPECT_EQ(calls[1].data, Bytes(4, 5)) << "the rest after the 4 bytes the initiate step took";
    EXPECT_FALSE(calls[1].toggle);
    EXPECT_FALSE(calls[1].moreSegments) << "4 bytes fit a segment of 7";
    EXPECT_EQ(Return<uint32_t>(*command, 0), 8U);
    EXPECT_EQ(m_dcs.Object(0x2201, 0).value, eight);
}

TEST_F(Kora3BaseTest, SegmentsKeepToTheLimitOfTheInitiateStepWhenLaterStepsReportNone)
{
    m_dcs.SetObject(0x2201, 0, {});
    // The initiate step takes no data but reports a segment limit of 7, and the segment answers
    // then report no limit. The gateway has to keep the first limit for the whole transfer, which
    // splits 20 bytes into 7 + 7 + 6, with only the last segment marked as final.
    m_dcs.m_initiateWriteBytes = 0;
    m_dcs.m_writeSegmentMax = 7;
    m_dcs.m_segmentReportsSizeMax = false;
    const std::vector<uint8_t> data = Bytes(20);
    CErrorInfo errorInfo;
    uint32_t written = 0;
    EXPECT_EQ(m_gateway.WriteObjectAnySize({&m_dcs, D::kHandle, 0}, 0x2201, 0, data.data(), 20, &written,
                                           &errorInfo),
              1);
    EXPECT_EQ(written, 20U);
    const auto segments = m_dcs.CallsOf(D::kSegmentWrite);
    ASSERT_EQ(segments.size(), 3U);
    EXPECT_EQ(segments[0].size, 7U);
    EXPECT_EQ(segments[1].size, 7U);
    EXPECT_EQ(segments[2].size, 6U);
    EXPECT_TRUE(segments[0].moreSegments);
    EXPECT_TRUE(segments[1].moreSegments);
    EXPECT_FALSE(segments[2].moreSegments);
    EXPECT_EQ(m_dcs.Object(0x2201, 0).value, data);
}

TEST_F(Kora3BaseTest, SegmentWriteThatTakesNothingIsAbortedInsteadOfRepeated)
{
    m_dcs.SetObject(0x2201, 0, {});
    // The first segment write is answered with an accepted count of 0. Sending the same bytes
    // again could go on forever, so the transfer is aborted after one try, and the written count
    // stays at the 4 bytes of the initiate step.
    m_dcs.m_segmentWriteCounts = {0};
    const std::vector<uint8_t> data = Bytes(20);
    CErrorInfo errorInfo;
    uint32_t written = 0;
    const SDcsRoute route{&m_dcs, D::kHandle, 0};
    EXPECT_EQ(m_gateway.WriteObjectAnySize(route, 0x2201, 0, data.data(), 20, &written, &errorInfo), 0);
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadDataSizeReceived);
    EXPECT_EQ(written, 4U);
    EXPECT_EQ(m_dcs.CallsOf(D::kSegmentWrite).size(), 1U);
    EXPECT_EQ(m_dcs.CallsOf(D::kAbortTransfer).size(), 1U);
}

TEST_F(Kora3BaseTest, SegmentedTransfersAreRefusedWhileAnAbortIsPending)
{
    m_dcs.SetObject(0x2201, 0, Bytes(20));
    // Mode 1 is the pending abort here. The refusal comes before the initiate step, so the device
    // sees no command at all and no transfer is left open on it.
    m_gateway.SetMode(1);
    auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{10});
    EXPECT_EQ(ErrorCodeOf(*command), ErrorCode::kCommandAbortedByUser);
    EXPECT_TRUE(m_dcs.Calls().empty());
    // An expedited read still runs.
    auto expedited = Run(Ids::CanOpen::kGetObject, uint16_t{0x2201}, uint8_t{0}, uint32_t{2});
    EXPECT_EQ(expedited->GetStatus(), CommandStatus::Successful);
}

TEST_F(Kora3BaseTest, DeviceAbortCodeReachesTheCommand)
{
    m_dcs.SetObject(0x2200, 1, {0});
    // The scripted read error has to arrive in the command unchanged, not replaced by a general
    // gateway error.
    m_dcs.Object(0x2200, 1).readError = 0x06010000;
    auto command = Run(Ids::CanOpen::kGetObject, uint16_t{0x2200}, uint8_t{1}, uint32_t{1});
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ErrorCodeOf(*command), 0x06010000U);
}

TEST_F(Kora3BaseTest, StateWaitEndsWithTimeoutOnceFiveSecondsHavePassed)
{
    CManualClockScope clock;
    m_dcs.m_clock = &clock.m_clock;
    // Each exchange costs a full second of manual time, so the number of reads and the elapsed
    // time can be checked exactly. The statusword stays at 0x0221, which decodes to 0x21 and never
    // to the awaited state.
    m_dcs.m_millisecondsPerCommand = 1000;
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0221);
    CErrorInfo errorInfo;
    const uint64_t start = CDvxClock::NowMilliseconds();
    EXPECT_EQ(m_gateway.WaitForDeviceState({&m_dcs, D::kHandle, 0}, CGatewayKMXtoKora3::kStateOperationEnabled,
                                           &errorInfo),
              0);
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kTimeout);
    // Reads at 1000 ... 5000 ms: the one at exactly 5000 ms without the state ends the wait.
    EXPECT_EQ(CDvxClock::NowMilliseconds() - start, 5000U);
    EXPECT_EQ(m_dcs.CallsOf(D::kReadObject).size(), 5U);
}

TEST_F(Kora3BaseTest, StatesAsTheStatuswordShowsThem)
{
    struct SCase
    {
        uint16_t statusword;
        uint8_t state;
    };
    // Bits outside the state must not matter. 0x0237 and 0x0217 lose 0x10 and give 0x27 and 0x07.
    // Bit 0x20 counts in 0x0221, which stays 0x21, but is dropped in 0x0260 and 0x0228, which give
    // 0x40 and 0x08. One fixed mask therefore cannot serve all rows.
    const SCase cases[] = {{0x0260, 0x40}, {0x0237, 0x27}, {0x0221, 0x21}, {0x0208, 0x08}, {0x0217, 0x07},
                           {0x0228, 0x08}};
    for (const SCase& testCase : cases)
    {
        EXPECT_EQ(CGatewayKMXtoKora3::DecodeState(testCase.statusword), testCase.state) << testCase.statusword;
    }
    // The same statusword goes through the command as well: state 0x40 has to be reported as
    // disabled.
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0260);
    auto disabled = Run(Ids::StateMachine::kGetDisableState);
    EXPECT_EQ(Return<uint32_t>(*disabled, 0), 1U);
}
