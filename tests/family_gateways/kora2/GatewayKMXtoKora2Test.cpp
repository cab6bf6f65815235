// The Kora2 family base: the 59-byte segment engine and its guards, the abort request, the state
// wait, store and reset around the protocol-stack time-out, the reboot wait and the transfer rates.
#include "tests/family_gateways/kora2/Kora2TestSupport.h"

#include <numeric>

namespace
{
using namespace Kora2Test;
using D = CScriptedKora2Dcs;

// Calls the gateway's own methods directly with a route and a node instead of going through a
// command, so return value and error info can be checked separately.
class GatewayKMXtoKora2Test : public CKora2ScriptedTest<CGatewayKMXtoKora2>
{
protected:
    static constexpr uint8_t kNode = 5;
    // Gives 1, 2, 3 and so on. Starting at 1 keeps data apart from zero fill, and up to 255 bytes
    // no value repeats, so a lost or shifted segment shows up in the comparison.
    static std::vector<uint8_t> Pattern(size_t length)
    {
        std::vector<uint8_t> bytes(length);
        std::iota(bytes.begin(), bytes.end(), uint8_t{1});
        return bytes;
    }
};

TEST_F(GatewayKMXtoKora2Test, ReadsUpToFourBytesExpeditedAndLongerOnesSegmented)
{
    m_dcs.SetObject(0x2200, 1, {0x11, 0x22, 0x33});
    // Filled with 0xEE so that the 0 expected in the fourth byte must have been written by the
    // read.
    std::vector<uint8_t> buffer(8, 0xEE);
    uint32_t bytesRead = 0;
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_gateway.ReadObject(Route(), kNode, 0x2200, 1, buffer.data(), 4, &bytesRead, &errorInfo));
    EXPECT_EQ(CommandIds(m_dcs.Calls()), std::vector<uint32_t>{D::kReadObject});
    EXPECT_EQ(m_dcs.Calls()[0].nodeId, kNode);
    EXPECT_EQ(m_dcs.Calls()[0].size, 4U);
    // The count is the object's own length, not the four bytes asked for.
    EXPECT_EQ(bytesRead, 3U);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0}));

    // Five bytes of a three-byte object: one segment, zeros after its bytes.
    m_dcs.ClearCalls();
    buffer.assign(5, 0);
    // The size asked for chooses the transfer, not the size of the object: the same three bytes
    // are now fetched by segments because five were requested.
    ASSERT_TRUE(m_gateway.ReadObject(Route(), kNode, 0x2200, 1, buffer.data(), 5, &bytesRead, &errorInfo));
    EXPECT_EQ(CommandIds(m_dcs.Calls()), (std::vector<uint32_t>{D::kInitiateSegmentedRead, D::kSegmentedRead}));
    EXPECT_EQ(m_dcs.Calls()[1].controlByte, 0x00);
    EXPECT_EQ(bytesRead, 3U);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0, 0}));
}

TEST_F(GatewayKMXtoKora2Test, SegmentedReadAlternatesTheToggleAndCountsEverySegment)
{
    m_dcs.SetObject(0x2201, 0, Pattern(130));
    // Larger than the object, so the read has to end on the device's last segment and not because
    // the buffer is full.
    std::vector<uint8_t> buffer(200, 0);
    uint32_t bytesRead = 0;
    // The error info is optional; a null pointer is accepted here.
    ASSERT_TRUE(m_gateway.ReadObject(Route(), kNode, 0x2201, 0, buffer.data(), 200, &bytesRead, nullptr));
    EXPECT_EQ(bytesRead, 130U);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 130), Pattern(130));
    const auto segments = m_dcs.CallsOf(D::kSegmentedRead);
    // 130 bytes arrive as 59 + 59 + 12.
    ASSERT_EQ(segments.size(), 3U);
    EXPECT_EQ(segments[0].controlByte, 0x00);
    // Bit 0x40 is the toggle: it starts clear and flips with each segment, so the third request
    // has it clear again.
    EXPECT_EQ(segments[1].controlByte, 0x40);
    EXPECT_EQ(segments[2].controlByte, 0x00);
}

TEST_F(GatewayKMXtoKora2Test, HundredByteWriteSendsSegmentsOfFiftyNineAndTheRest)
{
    m_dcs.SetObject(0x2201, 0, {});
    const std::vector<uint8_t> data = Pattern(100);
    uint32_t written = 0;
    ASSERT_TRUE(m_gateway.WriteObject(Route(), kNode, 0x2201, 0, data.data(), 100, &written, nullptr));
    EXPECT_EQ(written, 100U);
    EXPECT_EQ(m_dcs.BytesOf(0x2201, 0), data);
    const auto calls = m_dcs.Calls();
    ASSERT_EQ(CommandIds(calls),
              (std::vector<uint32_t>{D::kInitiateSegmentedWrite, D::kSegmentedWrite, D::kSegmentedWrite}));
    // The opening command announces the total length, before any data is sent.
    EXPECT_EQ(calls[0].size, 100U);
    // 0x80 says that more segments follow and the low six bits hold the length: 0x80 + 59 = 0xBB.
    EXPECT_EQ(calls[1].controlByte, 0xBB);
    EXPECT_EQ(calls[1].size, 59U);
    // The last segment has the toggle set and no more-follows bit: 0x40 + 41 = 0x69.
    EXPECT_EQ(calls[2].controlByte, 0x69);
    EXPECT_EQ(calls[2].size, 41U);
}

TEST_F(GatewayKMXtoKora2Test, ADeviceTakingLessLimitsTheLaterSegments)
{
    m_dcs.SetObject(0x2201, 0, {});
    // The device takes only 20 bytes of the first segment, although 59 are offered.
    m_dcs.m_segmentAcceptCounts = {20};
    const std::vector<uint8_t> data = Pattern(100);
    uint32_t written = 0;
    ASSERT_TRUE(m_gateway.WriteObject(Route(), kNode, 0x2201, 0, data.data(), 100, &written, nullptr));
    EXPECT_EQ(written, 100U);
    EXPECT_EQ(m_dcs.BytesOf(0x2201, 0), data);
    const auto segments = m_dcs.CallsOf(D::kSegmentedWrite);
    // After 20 bytes taken, 80 remain and go out in pieces of 20, so one segment of 59 and four of
    // 20 are sent. The limit learned from the first answer stays for the rest of the transfer.
    ASSERT_EQ(segments.size(), 5U);
    EXPECT_EQ(segments[0].size, 59U);
    for (size_t position = 1; position < segments.size(); ++position)
    {
        EXPECT_EQ(segments[position].size, 20U) << position;
        // The gateway must go on from the count the device reported and not from the count it
        // offered: segment 1 starts at byte 20, segment 2 at byte 40.
        EXPECT_EQ(segments[position].data[0], data[20 * position]) << "a segment starts after what was taken";
    }
    EXPECT_EQ(segments.back().controlByte & 0x80, 0) << "the last segment says no more follow";
}

// One misbehaviour of the device in a segmented transfer. Only the answers for the chosen
// direction are filled; the other list stays empty.
struct SGuardCase
{
    // Becomes the suffix of the test name, so it must be unique and made of letters, digits or
    // underscores, as GoogleTest demands.
    const char* name;
    bool write;
    // Each answer is a control byte followed by the data really delivered, so the length in the
    // control byte can be made to disagree with the data.
    std::vector<CScriptedKora2Dcs::SSegmentAnswer> readAnswers;
    // How many bytes the device claims to have taken, one entry per segment written.
    std::deque<uint32_t> acceptCounts;
};

class GatewayKMXtoKora2GuardTest : public CKora2ScriptedTest<CGatewayKMXtoKora2>,
                                   public ::testing::WithParamInterface<SGuardCase>
{
};

TEST_P(GatewayKMXtoKora2GuardTest, ADeviceThatMakesNoProgressOrOverstatesFailsAfterAnAbort)
{
    const SGuardCase& entry = GetParam();
    m_dcs.SetObject(0x2201, 0, std::vector<uint8_t>(100, 7));
    m_dcs.m_segmentAnswers.assign(entry.readAnswers.begin(), entry.readAnswers.end());
    m_dcs.m_segmentAcceptCounts = entry.acceptCounts;
    std::vector<uint8_t> buffer(100, 0);
    uint32_t count = 0;
    CErrorInfo errorInfo;
    // Both sizes are above four, so both directions use segments. The read asks for only 10 bytes,
    // which lets a short scripted answer exceed the room left.
    const int ok = entry.write ? m_gateway.WriteObject(Route(), 5, 0x2201, 0, buffer.data(), 100, &count, &errorInfo)
                               : m_gateway.ReadObject(Route(), 5, 0x2201, 0, buffer.data(), 10, &count, &errorInfo);
    EXPECT_FALSE(ok);
    EXPECT_EQ(errorInfo.GetErrorCode(), kErrorBadDataSize);
    // One abort closes the transfer on the device; without it the device would be left in the
    // middle of a segmented transfer.
    EXPECT_EQ(m_dcs.CallsOf(D::kAbortTransfer).size(), 1U);
    // Even on failure the reported count must stay within the caller's buffer.
    EXPECT_LE(count, entry.write ? 100U : 10U);
}

// The control bytes follow the layout of the writes. 0x80 promises more but carries nothing, which
// could loop forever. 0x82 then 0x09 gives 2 + 9 = 11 bytes for a room of 10. 0x05 claims five
// bytes but brings two. On the write side, 0 taken makes no progress, and after 59 bytes only 41
// are offered, so 60 taken is impossible.
INSTANTIATE_TEST_SUITE_P(
    Cases, GatewayKMXtoKora2GuardTest,
    ::testing::Values(SGuardCase{"EmptySegmentWithMore", false, {{0x80, {}}}, {}},
                      SGuardCase{"SegmentLongerThanTheRoom", false, {{0x82, {1, 2}}, {0x09, std::vector<uint8_t>(9)}}, {}},
                      SGuardCase{"CountBeyondTheDataCarried", false, {{0x05, {1, 2}}}, {}},
                      SGuardCase{"NothingTaken", true, {}, {0}},
                      SGuardCase{"MoreTakenThanOffered", true, {}, {59, 60}}),
    [](const ::testing::TestParamInfo<SGuardCase>& info) { return std::string(info.param.name); });

TEST_F(GatewayKMXtoKora2Test, AFullBufferEndsTheReadWithoutAnAbort)
{
    m_dcs.SetObject(0x2201, 0, {});
    // Both answers have the more-follows bit 0x80 set, and the second also the toggle 0x40. The
    // read still ends well, since 5 + 5 bytes fill the buffer of 10.
    m_dcs.m_segmentAnswers = {{0x85, {1, 2, 3, 4, 5}}, {0xC5, {6, 7, 8, 9, 10}}};
    std::vector<uint8_t> buffer(10, 0);
    uint32_t bytesRead = 0;
    ASSERT_TRUE(m_gateway.ReadObject(Route(), kNode, 0x2201, 0, buffer.data(), 10, &bytesRead, nullptr));
    EXPECT_EQ(bytesRead, 10U);
    EXPECT_EQ(buffer, Pattern(10));
    EXPECT_TRUE(m_dcs.CallsOf(D::kAbortTransfer).empty());
}

TEST_F(GatewayKMXtoKora2Test, AnAbortRequestStopsLongTransfersOnly)
{
    m_dcs.SetValue<uint16_t>(0x2200, 2, 0x1234);
    m_dcs.SetObject(0x2201, 0, Pattern(20));
    // Mode 1 acts as the abort request and stays set for all three transfers below.
    m_gateway.SetMode(1);
    std::vector<uint8_t> buffer(5, 0);
    uint32_t bytesRead = 0;
    CErrorInfo errorInfo;
    // Two bytes go in a single expedited read, which does not look at the request.
    EXPECT_TRUE(m_gateway.ReadObject(Route(), kNode, 0x2200, 2, buffer.data(), 2, &bytesRead, &errorInfo));
    m_dcs.ClearCalls();
    EXPECT_FALSE(m_gateway.ReadObject(Route(), kNode, 0x2201, 0, buffer.data(), 5, &bytesRead, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kCommandAbortedByUser);
    EXPECT_FALSE(m_gateway.WriteObject(Route(), kNode, 0x2201, 0, buffer.data(), 5, &bytesRead, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kCommandAbortedByUser);
    // Covers the read and the write together: both are stopped before the opening command, so
    // there is nothing to abort on the device.
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(GatewayKMXtoKora2Test, DisableSequenceByState)
{
    CErrorInfo errorInfo;
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0008);
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    // With statusword 0x0008 there is nothing to disable, so the call succeeds without writing the
    // controlword.
    EXPECT_TRUE(m_gateway.SetDisableState(Route(), kNode, &errorInfo));
    EXPECT_TRUE(m_dcs.Writes().empty());
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x000F);
    EXPECT_FALSE(m_gateway.SetDisableState(Route(), kNode, &errorInfo));
    // This failure comes without an error code, so a caller has to look at the return value and
    // cannot rely on the error info alone.
    EXPECT_EQ(errorInfo.GetErrorCode(), 0U);
    EXPECT_TRUE(m_dcs.Writes().empty());
}

TEST_F(GatewayKMXtoKora2Test, AStateNeverReachedTimesOutAfterFiveSeconds)
{
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0021);
    CErrorInfo errorInfo;
    const uint64_t start = m_clock.NowMilliseconds();
    // The statusword stays at 0x0021 and no controlword effect is scripted, so 0x27 can never be
    // reached.
    EXPECT_FALSE(m_gateway.WaitForDeviceState(Route(), kNode, 0x27, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kTimeout);
    const uint64_t waited = m_clock.NowMilliseconds() - start;
    EXPECT_GE(waited, 5000U);
    // The upper bound makes sure that the wait ends within 2 ms of its limit and does not run on
    // for another long polling step.
    EXPECT_LE(waited, 5002U);
    // A wanted state 0x00 holds at once, without a read.
    m_dcs.ClearCalls();
    EXPECT_TRUE(m_gateway.WaitForDeviceState(Route(), kNode, 0x00, &errorInfo));
    EXPECT_TRUE(m_dcs.Calls().empty());
}

TEST_F(GatewayKMXtoKora2Test, StoreRaisesTheTimeoutForTheWriteOnlyAndNeedsReadableSettings)
{
    m_dcs.SetValue<uint32_t>(0x1010, 1, 0);
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_gateway.StoreParameters(Route(), kNode, &errorInfo));
    ASSERT_EQ(m_dcs.CallsOf(D::kWriteObject).size(), 1U);
    EXPECT_EQ(m_dcs.CallsOf(D::kWriteObject)[0].stackTimeout, 5000U);
    EXPECT_EQ(m_dcs.ValueOf(0x1010, 1), 0x65766173U);
    // The former time-out is back after the write, so later commands are not slowed down by the
    // store.
    EXPECT_EQ(m_dcs.m_timeout, 500U);

    // Unreadable settings would come back as 0: nothing is changed or written.
    m_dcs.ClearCalls();
    // The old time-out could not be restored if it cannot be read, so the store must refuse before
    // it touches anything.
    m_dcs.m_settingsReadable = false;
    EXPECT_FALSE(m_gateway.StoreParameters(Route(), kNode, &errorInfo));
    EXPECT_NE(errorInfo.GetErrorCode(), 0U);
    EXPECT_TRUE(m_dcs.Calls().empty());
    EXPECT_EQ(m_dcs.m_timeout, 500U);
}

TEST_F(GatewayKMXtoKora2Test, WaitForRebootOnASilentNodeSendsTenPreOperationalsPerFailedRead)
{
    m_dcs.SetValue<uint8_t>(0x1001, 0, 0);
    // Every read of the error register now fails, so the node looks as if it never came back from
    // its reset.
    m_dcs.Object(0x1001, 0).readError = D::kNoAnswer;
    CErrorInfo errorInfo;
    const uint64_t start = m_clock.NowMilliseconds();
    EXPECT_FALSE(m_gateway.WaitForReboot(Route(), kNode, &errorInfo));
    // The error reported is that of the failing read, not a time-out code of the wait itself.
    EXPECT_EQ(errorInfo.GetErrorCode(), D::kNoAnswer);
    EXPECT_GE(m_clock.NowMilliseconds() - start, 8000U);
    const auto reads = m_dcs.CallsOf(D::kReadObject);
    const auto nmts = m_dcs.CallsOf(D::kSendNmtService);
    // Needed because with no reads at all the comparison below would hold as 0 = 10 * 0.
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(nmts.size(), 10 * reads.size());
    for (const auto& nmt : nmts)
    {
        EXPECT_EQ(nmt.value, 0x80U);
        EXPECT_EQ(nmt.nodeId, kNode);
    }

    // The reset with the wait still succeeds: the NMT command was sent.
    m_dcs.ClearCalls();
    // The third argument asks for the wait. Its failure on the silent node is not passed on as the
    // result of the reset.
    EXPECT_TRUE(m_gateway.ResetDevice(Route(), kNode, true, &errorInfo));
    const auto calls = m_dcs.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].commandId, D::kSendNmtService);
    EXPECT_EQ(calls[0].value, 0x81U);
    // The reset command goes out under a time-out shortened to 100, and the former 500 is in force
    // again afterwards.
    EXPECT_EQ(calls[0].stackTimeout, 100U);
    EXPECT_EQ(m_dcs.m_timeout, 500U);
}

struct SRateCase
{
    const char* stack;
    const char* interfaceName;
    uint16_t code;
    // Whether object 0x2001 accepts the value 7. The gateway uses this to tell two code tables
    // apart, since the same code can mean two rates.
    bool takesCode7;
    uint32_t rate;
};

class GatewayKMXtoKora2ReadRateTest : public CKora2ScriptedTest<CGatewayKMXtoKora2>,
                                      public ::testing::WithParamInterface<SRateCase>
{
};

TEST_P(GatewayKMXtoKora2ReadRateTest, ReadsTheRateByStackAndProbe)
{
    const SRateCase& entry = GetParam();
    m_dcs.m_stackName = entry.stack;
    m_dcs.m_interfaceName = entry.interfaceName;
    // Both rate objects hold the same code, so differences in the result come from the stack name
    // and the probe alone.
    m_dcs.SetValue<uint16_t>(0x2001, 0, entry.code);
    m_dcs.SetValue<uint16_t>(0x2002, 0, entry.code);
    if (!entry.takesCode7)
    {
        m_dcs.Object(0x2001, 0).writeError = 0x06090030;
        m_dcs.Object(0x2001, 0).refusedValues = {7};
    }
    uint32_t rate = 0;
    CErrorInfo errorInfo;
    ASSERT_TRUE(m_gateway.ReadTransferRate(Route(), 5, &rate, &errorInfo));
    EXPECT_EQ(rate, entry.rate);
    EXPECT_EQ(m_dcs.ValueOf(0x2001, 0), entry.code) << "the probe puts the code back";
}

// On CANopen, code 6 means 50000 if 7 is accepted and 20000 if it is refused, while 5 means 50000
// on a device that refuses 7. The serial stacks have a table of their own, where 3 is 38400 and
// not 250000.
INSTANTIATE_TEST_SUITE_P(Cases, GatewayKMXtoKora2ReadRateTest,
                         ::testing::Values(SRateCase{"CANopen", "CAN", 6, true, 50000},
                                           SRateCase{"CANopen", "CAN", 6, false, 20000},
                                           SRateCase{"CANopen", "CAN", 5, false, 50000},
                                           SRateCase{"CANopen", "CAN", 3, false, 250000},
                                           SRateCase{"ZELTO SERIAL V2", "RS232", 3, true, 38400},
                                           SRateCase{"ZELTO_RS232", "RS232", 9, true, 115200}));

TEST_F(GatewayKMXtoKora2Test, TheProbeOfAReadFailsWhenTheOldCodeCannotBePutBack)
{
    m_dcs.m_stackName = "CANopen";
    m_dcs.SetValue<uint16_t>(0x2001, 0, 6);
    m_dcs.Object(0x2001, 0).writeError = 0x08000020;
    // The probe value 7 is accepted, but writing the old 6 back is refused. The read must then
    // fail with the device's error, because the device is left with a changed code.
    m_dcs.Object(0x2001, 0).refusedValues = {6};
    uint32_t rate = 0;
    CErrorInfo errorInfo;
    EXPECT_FALSE(m_gateway.ReadTransferRate(Route(), 5, &rate, &errorInfo));
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x08000020U);
    // The lower codes need no probe.
    m_dcs.ClearCalls();
    m_dcs.Object(0x2001, 0).writeError = 0;
    m_dcs.SetValue<uint16_t>(0x2001, 0, 2);
    ASSERT_TRUE(m_gateway.ReadTransferRate(Route(), 5, &rate, &errorInfo));
    EXPECT_EQ(rate, 500000U);
    // Code 2 gives 500000 without a probe, so reading it changes nothing on the device.
    EXPECT_TRUE(m_dcs.Writes().empty());
}

TEST_F(GatewayKMXtoKora2Test, WritesTheRateCodeAndRefusesRatesWithoutOne)
{
    struct SCase
    {
        const char* stack;
        uint32_t rate;
        bool takesCode7;
        int code;  // -1: refused with 0x1000000C before any write
        // Counts write attempts, refused ones included. For 20000 with code 7 accepted these are
        // the probe 7, the old 2 put back and the final 7; if 7 is refused, just the probe and the
        // final 6. Rates that need no probe take one write.
        size_t writes;
    };
    const SCase cases[] = {
        {"CANopen", 20000, true, 7, 3},   {"CANopen", 20000, false, 6, 2},   {"CANopen", 50000, true, 6, 3},
        {"CANopen", 50000, false, 5, 2},  {"CANopen", 250000, false, 3, 1},  {"CANopen", 1000000, true, 0, 1},
        {"CANopen", 100000, true, -1, 0}, {"CANopen", 10000, true, -1, 0},   {"ZELTO SERIAL V2", 38400, true, 3, 1},
        {"ZELTO SERIAL V2", 9600, true, 0, 1}, {"ZELTO SERIAL V2", 4800, true, -1, 0},
    };
    for (const SCase& entry : cases)
    {
        SCOPED_TRACE(::testing::Message() << entry.stack << " " << entry.rate);
        m_dcs.m_stackName = entry.stack;
        // The start codes 2 and 5 are not the expected result of any case on their stack, so the
        // final value shows that the code was really written.
        m_dcs.SetValue<uint16_t>(0x2001, 0, 2);
        m_dcs.SetValue<uint16_t>(0x2002, 0, 5);
        // With error 0 the refused value below has no effect, so the list can stay the same for
        // all cases.
        m_dcs.Object(0x2001, 0).writeError = entry.takesCode7 ? 0 : 0x06090030;
        m_dcs.Object(0x2001, 0).refusedValues = {7};
        m_dcs.ClearCalls();
        CErrorInfo errorInfo;
        const int ok = m_gateway.WriteTransferRate(Route(), 5, entry.rate, &errorInfo);
        // For a rate without a code this must be 0: not even the probe may be sent.
        EXPECT_EQ(m_dcs.Writes().size(), entry.writes);
        if (entry.code < 0)
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(errorInfo.GetErrorCode(), ErrorCode::kBadParameter);
            continue;
        }
        EXPECT_TRUE(ok);
        // CANopen keeps its code in 0x2001, the serial stack in 0x2002.
        const uint16_t object = std::string(entry.stack) == "CANopen" ? 0x2001 : 0x2002;
        EXPECT_EQ(m_dcs.ValueOf(object, 0), static_cast<uint32_t>(entry.code));
    }
}

TEST_F(GatewayKMXtoKora2Test, AdaptsTheDeviceTimeoutToNinetyFivePercentOfTheHosts)
{
    m_dcs.m_interfaceName = "USB";
    m_dcs.SetValue<uint16_t>(0x2006, 0, 0);
    // 95 percent of 500 is 475. For 40 it would be 38, which is raised to the minimum of 50, and
    // for 100000 it would be 95000, which is cut to the largest 16-bit value.
    const std::pair<uint32_t, uint32_t> cases[] = {{500, 475}, {40, 50}, {100000, 0xFFFF}};
    for (const auto& [timeout, written] : cases)
    {
        m_dcs.m_timeout = timeout;
        m_dcs.ClearCalls();
        ASSERT_TRUE(m_gateway.AdaptDeviceTimeout(Route(), nullptr));
        ASSERT_EQ(m_dcs.CallsOf(D::kWriteObject).size(), 1U);
        // The time-out is written to node 0 and not to the node of a drive.
        EXPECT_EQ(m_dcs.CallsOf(D::kWriteObject)[0].nodeId, 0U);
        EXPECT_EQ(m_dcs.ValueOf(0x2006, 0), written) << timeout;
    }
    m_dcs.m_stackName = "CANopen";
    m_dcs.ClearCalls();
    // On CANopen there is nothing to adapt, and the call reports success without any traffic.
    EXPECT_TRUE(m_gateway.AdaptDeviceTimeout(Route(), nullptr));
    EXPECT_TRUE(m_dcs.Calls().empty());
}
}
