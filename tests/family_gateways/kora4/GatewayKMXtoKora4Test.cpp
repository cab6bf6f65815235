// The Kora4 family base: object access of any length, the segmented transfers and what they do
// with device byte counts that do not hold, the typed and bit operations, the layer parameter
// hand-down and the process-wide register lock.
#include "family_gateways/kora4/GatewayKMXtoKora4.h"

#include "core/command/CommandRoot.h"
#include "tests/family_gateways/LayerSettingsSteps.h"
#include "tests/family_gateways/kora4/Kora4SimulatorFixture.h"
#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr uint32_t kHandle = CScriptedKora4Dcs::kHandle;
// These ids select recorded calls by kind. Two more appear below as plain numbers: 0x70010 is the
// expedited read and 0x70011 the first step of a segmented read.
constexpr uint32_t kSegmentedWrite = 0x70015;
constexpr uint32_t kSegmentedRead = 0x70012;
constexpr uint32_t kAbort = 0x70016;

// Byte n is (7n + 3) mod 256: 3, 10, 17 and so on. Since 7 is odd, the values repeat only after
// 256 bytes, so a 255-byte segment that is lost, doubled or misplaced shows up in a comparison.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t position = 0; position < size; ++position)
    {
        bytes[position] = static_cast<uint8_t>(position * 7 + 3);
    }
    return bytes;
}

// Joins one gateway to one scripted device that records each command it gets. The tests set up an
// object, optionally bend the answers through the intercept or the queued counts, and then check
// both the result for the caller and the commands that were needed for it.
class GatewayKMXtoKora4Test : public ::testing::Test
{
protected:
    // The size of the buffer is the length asked for, and it picks the way: up to 4 bytes go
    // expedited, longer reads go segmented. Tests choose their buffer sizes with this in mind.
    int Read(uint16_t index, uint8_t subIndex, std::vector<uint8_t>& buffer, uint32_t* bytesRead)
    {
        return m_gateway.ReadObject(&m_dcs, kHandle, 0, index, subIndex, buffer.data(),
                                    static_cast<uint32_t>(buffer.size()), bytesRead, &m_error);
    }

    CScriptedKora4Dcs m_dcs;
    CGatewayKMXtoKora4 m_gateway;
    CErrorInfo m_error;
};
}

TEST(CanBitRateCodes, TranslateTheCodesOfObject0x2001)
{
    const struct
    {
        uint16_t code;
        uint32_t bitRate;
    } table[] = {{0, 1000000}, {1, 800000}, {2, 500000}, {3, 250000}, {4, 125000},
                 {5, 0},       {6, 50000},  {7, 20000},  {8, 1000000}, {9, 0xFFFFFFFF}, {10, 1000000}};
    // Code 5 has no rate and gives 0. The unknown codes 8 and 10 fall back to 1000000, so a rate
    // of 1 Mbit/s does not prove that the device holds code 0.
    for (const auto& row : table)
    {
        EXPECT_EQ(CanBitRateFromCode(row.code), row.bitRate) << "code " << row.code;
    }
    const struct
    {
        uint32_t bitRate;
        uint16_t code;
    } reverse[] = {{1000000, 0}, {800000, 1}, {500000, 2}, {250000, 3}, {125000, 4},
                   {50000, 6},   {20000, 7},  {0xFFFFFFFF, 9}, {100000, 0}, {0, 0}};
    // Rates without a code, 100000 and 0 here, give 0, which is also the code of 1000000. The
    // result cannot signal a failure, so callers have to check the rate first.
    for (const auto& row : reverse)
    {
        EXPECT_EQ(CanBitRateToCode(row.bitRate), row.code) << "rate " << row.bitRate;
    }
}

TEST_F(GatewayKMXtoKora4Test, AnExpeditedReadReportsTheBytesReceivedAndZeroFillsTheRest)
{
    m_dcs.SetObject(0x2000, 0, {0x05});
    // The 0xEE filling makes the zero fill visible: the three bytes behind the received one must
    // be overwritten.
    std::vector<uint8_t> buffer(4, 0xEE);
    uint32_t bytesRead = 0;
    ASSERT_TRUE(Read(0x2000, 0, buffer, &bytesRead));
    EXPECT_EQ(bytesRead, 1u);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0x05, 0, 0, 0}));
    EXPECT_EQ(m_error.GetErrorCode(), 0u);
}

TEST_F(GatewayKMXtoKora4Test, AnExpeditedReadRefusedForASegmentedAnswerIsReadSegmented)
{
    // The device holds 6 bytes and answers the 4-byte expedited read with a segmented upload.
    const std::vector<uint8_t> object = Pattern(6);
    m_dcs.SetObject(0x2100, 1, object);
    std::vector<uint8_t> buffer(4);
    uint32_t bytesRead = 0;
    // The buffer is shorter than the object. The read still succeeds and delivers the first 4 of
    // the 6 bytes.
    ASSERT_TRUE(Read(0x2100, 1, buffer, &bytesRead));
    EXPECT_EQ(bytesRead, 4u);
    EXPECT_EQ(buffer, std::vector<uint8_t>(object.begin(), object.begin() + 4));
    EXPECT_EQ(m_error.GetErrorCode(), 0u) << "the refusal does not reach the caller";
    // The segmented read is started once, after the refusal.
    EXPECT_EQ(m_dcs.CallsOf(0x70011).size(), 1u);

    // A 4-byte typed read that the segmented way answers with 2 bytes fails: the bytes are not
    // a value of 4 bytes.
    m_dcs.SetObject(0x2200, 0, {0x34, 0x12});
    m_dcs.Object(0x2200, 0).readError = 0x10000023;
    uint32_t value = 0xFFFFFFFF;
    // The scripted error applies to the expedited read only; the segmented one then delivers the 2
    // bytes. ReadObject would accept fewer bytes, but a typed read needs exactly the size of its
    // value.
    EXPECT_FALSE(m_gateway.ReadObjectUInt32(&m_dcs, kHandle, 0, 0x2200, 0, &value, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x51000001u);

    // Another refusal is the caller's error, without a second try.
    m_dcs.Object(0x2200, 0).readError = 0x06010001;
    // The earlier reads have already recorded segmented starts, which would spoil the check that
    // none follows now.
    m_dcs.ClearCalls();
    EXPECT_FALSE(m_gateway.ReadObjectUInt32(&m_dcs, kHandle, 0, 0x2200, 0, &value, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x06010001u);
    EXPECT_TRUE(m_dcs.CallsOf(0x70011).empty());
}

// Both ways a route says that an object comes only segmented, the CANopen route's refusal and
// the serial drive's own "Segmented Transfer Required", take the read on segmented, once.
TEST_F(GatewayKMXtoKora4Test, EitherSegmentedOnlyAnswerOfAnExpeditedReadIsReadSegmented)
{
    const std::vector<uint8_t> object = Pattern(15);
    for (const uint32_t refusal : {0x10000023u, 0x0F00FFC2u})
    {
        SCOPED_TRACE(::testing::Message() << std::hex << refusal);
        m_dcs.SetObject(0x2100, 2, object);
        m_dcs.Object(0x2100, 2).readError = refusal;
        m_dcs.ClearCalls();
        // Three bytes keep the read on the expedited way at first, so that the refusal can occur
        // at all.
        std::vector<uint8_t> buffer(3, 0xEE);
        uint32_t bytesRead = 0;
        ASSERT_TRUE(Read(0x2100, 2, buffer, &bytesRead)) << std::hex << m_error.GetErrorCode();
        EXPECT_EQ(bytesRead, 3u);
        EXPECT_EQ(buffer, std::vector<uint8_t>(object.begin(), object.begin() + 3));
        EXPECT_EQ(m_error.GetErrorCode(), 0u);
        // One expedited and one segmented attempt: the refusal leads to a change of way, not to a
        // repetition.
        EXPECT_EQ(m_dcs.CallsOf(0x70010).size(), 1u);
        EXPECT_EQ(m_dcs.CallsOf(0x70011).size(), 1u);
    }
}

TEST_F(GatewayKMXtoKora4Test, APendingAbortRefusesSegmentedTransfersOnly)
{
    m_dcs.SetObject(0x2300, 0, Pattern(20));
    m_dcs.SetObject(0x2000, 0, {1, 2, 3, 4});
    // Mode 1 is the request to abort. It stays set for the rest of the test, so the expedited read
    // at the end runs under it too.
    m_gateway.SetMode(1);
    // Five bytes is the shortest length that goes segmented.
    std::vector<uint8_t> buffer(5);
    uint32_t bytesRead = 99;
    EXPECT_FALSE(Read(0x2300, 0, buffer, &bytesRead));
    EXPECT_EQ(m_error.GetErrorCode(), 0x1000000Du);
    // The 99 shows that the count is set to 0 even though nothing was transferred.
    EXPECT_EQ(bytesRead, 0u);
    uint32_t written = 99;
    EXPECT_FALSE(m_gateway.WriteObjectAnySize(&m_dcs, kHandle, 0, 0x2300, 0, buffer.data(), 5, &written, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x1000000Du);
    EXPECT_TRUE(m_dcs.Calls().empty()) << "nothing reaches the device";

    std::vector<uint8_t> small(4);
    // An expedited read is a single exchange with nothing to abort, so it goes through with the
    // request still pending.
    EXPECT_TRUE(Read(0x2000, 0, small, &bytesRead));
    EXPECT_EQ(bytesRead, 4u);
}

TEST_F(GatewayKMXtoKora4Test, ASegmentedReadStopsAtTheEndOfTheBuffer)
{
    // The first answer already holds more than the buffer: cut, aborted, successful.
    const std::vector<uint8_t> object = Pattern(20);
    m_dcs.SetObject(0x2300, 0, object);
    // The first answer carries 12 bytes while the buffer has 8. The read keeps 8 and still has to
    // abort, because the device holds the rest of its 20 bytes ready.
    m_dcs.m_initiateReadBytes = 12;
    std::vector<uint8_t> buffer(8);
    uint32_t bytesRead = 0;
    ASSERT_TRUE(Read(0x2300, 0, buffer, &bytesRead));
    EXPECT_EQ(bytesRead, 8u);
    EXPECT_EQ(buffer, std::vector<uint8_t>(object.begin(), object.begin() + 8));
    EXPECT_EQ(m_dcs.CallsOf(kAbort).size(), 1u);

    // The first answer fits: segments until the buffer is full, then the rest of the transfer
    // is aborted so that the device and the handle are free again.
    m_dcs.ClearCalls();
    m_dcs.m_initiateReadBytes = 3;
    std::vector<uint8_t> part(10);
    // The first answer brings 3 bytes and one segment the other 7. Ten bytes of the object remain
    // unread, hence the abort.
    ASSERT_TRUE(Read(0x2300, 0, part, &bytesRead));
    EXPECT_EQ(bytesRead, 10u);
    EXPECT_EQ(part, std::vector<uint8_t>(object.begin(), object.begin() + 10));
    EXPECT_EQ(m_dcs.CallsOf(kAbort).size(), 1u);
    const auto segments = m_dcs.CallsOf(kSegmentedRead);
    ASSERT_EQ(segments.size(), 1u) << "7 bytes fill the 7 left";
    EXPECT_EQ(segments[0].size, 7u) << "a segment asks for no more than the room left";

    // A read that takes the whole object ends with the device's last segment, without an abort.
    m_dcs.ClearCalls();
    std::vector<uint8_t> whole(20);
    // Now 3 bytes come first and the remaining 17 in segments up to the one marked as last. The
    // device has closed the transfer itself, so an abort would address a transfer that no longer
    // exists.
    ASSERT_TRUE(Read(0x2300, 0, whole, &bytesRead));
    EXPECT_EQ(whole, object);
    EXPECT_TRUE(m_dcs.CallsOf(kAbort).empty());
}

TEST_F(GatewayKMXtoKora4Test, ASegmentedReadWithoutTheSizeRunsToTheLastSegment)
{
    m_dcs.SetObject(0x2300, 0, {});
    // Replaces the first answer by one that gives neither a total size (parameter 1) nor data
    // (parameter 2 is the byte count). The read then has only the last-segment mark to go by.
    m_dcs.m_intercept = [](CCommandRoot& command) {
        if (command.GetCommandId() != 0x70011)
        {
            return false;
        }
        const uint32_t zero = 0;
        command.SetReturnParameterData(1, &zero, sizeof(zero));
        command.SetReturnParameterData(2, &zero, sizeof(zero));
        command.SetResult(1, nullptr);
        return true;
    };
    // A scripted segment is the count it claims, the bytes it carries and the last mark. Here the
    // count and the bytes agree.
    m_dcs.m_segmentAnswers = {{3, {1, 2, 3}, false}, {2, {4, 5}, true}};
    std::vector<uint8_t> buffer(50);
    uint32_t bytesRead = 0;
    // The buffer has room for 45 more bytes when the last mark arrives: the mark ends the read,
    // not the room left.
    ASSERT_TRUE(Read(0x2300, 0, buffer, &bytesRead));
    EXPECT_EQ(bytesRead, 5u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    const auto segments = m_dcs.CallsOf(kSegmentedRead);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].controlByte, 0);
    // The toggle starts at 0 and changes with each segment, which lets the device recognise a
    // repeated one.
    EXPECT_EQ(segments[1].controlByte, 1);
    EXPECT_TRUE(m_dcs.CallsOf(kAbort).empty());
}

TEST_F(GatewayKMXtoKora4Test, DeviceByteCountsThatDoNotHoldFailTheRead)
{
    struct SCase
    {
        const char* what;
        std::deque<CScriptedKora4Dcs::SSegmentAnswer> answers;
        uint32_t initiateBytes;
        size_t segmentsRun;
    };
    const SCase cases[] = {
        // A device that keeps sending empty segments would hold the caller for ever.
        {"empty segment", {{0, {}, false}, {0, {}, false}, {0, {}, false}}, 0, 1},
        // Counts beyond the bytes carried would count bytes never received.
        {"segment over-count", {{200, {1, 2, 3}, false}}, 0, 1},
        {"first answer over-count", {}, 0xFFFF, 0},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        m_dcs.ClearCalls();
        m_dcs.SetObject(0x2300, 0, Pattern(10));
        m_dcs.m_segmentAnswers = test.answers;
        // The fixture is shared by the cases, so an intercept from an earlier case must not stay
        // in place.
        m_dcs.m_intercept = nullptr;
        // A value other than 0 only selects the forged first answer. That answer announces 10
        // bytes in total, claims 9 and carries 2, so the claim fits both the object and the buffer
        // and fails only against the bytes really received.
        if (test.initiateBytes != 0)
        {
            m_dcs.m_intercept = [](CCommandRoot& command) {
                if (command.GetCommandId() != 0x70011)
                {
                    return false;
                }
                const uint32_t size = 10;
                const uint32_t claimed = 9;
                const uint8_t data[2] = {1, 2};
                command.SetReturnParameterData(1, &size, sizeof(size));
                command.SetReturnParameterData(2, &claimed, sizeof(claimed));
                command.SetReturnParameterData(3, data, sizeof(data));
                command.SetResult(1, nullptr);
                return true;
            };
        }
        std::vector<uint8_t> buffer(10);
        uint32_t bytesRead = 0;
        EXPECT_FALSE(Read(0x2300, 0, buffer, &bytesRead));
        EXPECT_EQ(m_error.GetErrorCode(), 0x51000001u);
        // Three empty segments are queued but one is asked for: the first bad answer ends the
        // read.
        EXPECT_EQ(m_dcs.CallsOf(kSegmentedRead).size(), test.segmentsRun);
        EXPECT_EQ(m_dcs.CallsOf(kAbort).size(), 1u) << "the transfer is aborted";
        // The count reported to the caller stays within the buffer even when the device claims 200
        // bytes.
        EXPECT_LE(bytesRead, buffer.size());
    }
}

TEST_F(GatewayKMXtoKora4Test, ASegmentLongerThanTheRoomLeftIsCut)
{
    // 10 bytes carried where 4 are left: the buffer (checked by the address sanitizer) holds.
    m_dcs.SetObject(0x2300, 0, Pattern(30));
    // The first answer fills 4 of the 8 bytes, so the 10-byte segment meets a room of 4.
    m_dcs.m_initiateReadBytes = 4;
    const std::vector<uint8_t> segment = Pattern(10);
    // The count matches the bytes carried, so this answer is long but true. That is the difference
    // from the over-count above: it is cut and the read succeeds.
    m_dcs.m_segmentAnswers = {{10, segment, false}};
    std::vector<uint8_t> buffer(8);
    uint32_t bytesRead = 0;
    ASSERT_TRUE(Read(0x2300, 0, buffer, &bytesRead));
    EXPECT_EQ(bytesRead, 8u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 4, buffer.end()),
              std::vector<uint8_t>(segment.begin(), segment.begin() + 4));
}

TEST_F(GatewayKMXtoKora4Test, LongWritesGoInSegmentsWhoseToggleAlternatesUntilTheLastBit)
{
    // Bit 0 of the control byte is the toggle, alternating from 0; bit 1 marks the last segment.
    const struct
    {
        uint32_t length;
        std::vector<uint32_t> sizes;
        std::vector<uint8_t> controls;
    } cases[] = {
        {600, {255, 255, 90}, {0x00, 0x01, 0x02}},
        {1000, {255, 255, 255, 235}, {0x00, 0x01, 0x00, 0x03}},
    };
    // 600 bytes split into 255 + 255 + 90. The third segment has toggle 0 again plus the last bit,
    // 0x02. With 1000 bytes the last segment is the fourth, so its toggle is 1 and the control
    // byte 0x03.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.length);
        m_dcs.ClearCalls();
        m_dcs.SetObject(0x2300, 0, {});
        const std::vector<uint8_t> data = Pattern(test.length);
        uint32_t written = 0;
        ASSERT_TRUE(m_gateway.WriteObjectAnySize(&m_dcs, kHandle, 0, 0x2300, 0, data.data(), test.length, &written,
                                                 &m_error));
        EXPECT_EQ(written, test.length);
        const auto segments = m_dcs.CallsOf(kSegmentedWrite);
        ASSERT_EQ(segments.size(), test.sizes.size());
        for (size_t segment = 0; segment < segments.size(); ++segment)
        {
            EXPECT_EQ(segments[segment].size, test.sizes[segment]) << "segment " << segment;
            EXPECT_EQ(segments[segment].controlByte, test.controls[segment]) << "segment " << segment;
        }
        // The object started out empty, so equal contents mean that the segments arrived complete
        // and in order.
        EXPECT_EQ(m_dcs.Object(0x2300, 0).value, data);
    }
}

TEST_F(GatewayKMXtoKora4Test, ASegmentNeverExceedsWhatTheDeviceAcceptedBefore)
{
    m_dcs.SetObject(0x2300, 0, {});
    // The device takes 100 of the 255 bytes offered first and then all 100 of the second segment.
    // The third has no scripted count.
    m_dcs.m_segmentAcceptCounts = {100, 100};
    const std::vector<uint8_t> data = Pattern(300);
    uint32_t written = 0;
    ASSERT_TRUE(m_gateway.WriteObjectAnySize(&m_dcs, kHandle, 0, 0x2300, 0, data.data(), 300, &written, &m_error));
    EXPECT_EQ(written, 300u);
    const auto segments = m_dcs.CallsOf(kSegmentedWrite);
    // The write goes on from what was accepted, at bytes 100 and 200, so the 155 bytes not taken
    // are sent again. The last bit has to be decided from the bytes left after that, 100 at the
    // third segment.
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].size, 255u);
    EXPECT_EQ(segments[1].size, 100u);
    EXPECT_EQ(segments[2].size, 100u);
    EXPECT_EQ(segments[2].controlByte, 0x02) << "toggle 0 again and the last-segment bit";
    EXPECT_EQ(m_dcs.Object(0x2300, 0).value, data);
}

TEST_F(GatewayKMXtoKora4Test, AcceptedCountsThatDoNotHoldFailTheWrite)
{
    const struct
    {
        const char* what;
        uint32_t accepted;
    } cases[] = {{"nothing accepted", 0}, {"more than offered", 300}};
    // A count of 0 would repeat the same segment without end. A count of 300 for 255 bytes offered
    // would skip 45 bytes that the device has not received.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        m_dcs.ClearCalls();
        m_dcs.SetObject(0x2300, 0, {});
        // Three equal answers are queued so that a write that carried on would meet them; the
        // single segment expected below shows that it stops at the first.
        m_dcs.m_segmentAcceptCounts = {test.accepted, test.accepted, test.accepted};
        const std::vector<uint8_t> data = Pattern(600);
        uint32_t written = 99;
        EXPECT_FALSE(
            m_gateway.WriteObjectAnySize(&m_dcs, kHandle, 0, 0x2300, 0, data.data(), 600, &written, &m_error));
        EXPECT_EQ(m_error.GetErrorCode(), 0x51000001u);
        // A count that does not hold adds nothing to the total, not even the 255 bytes that were
        // offered.
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(m_dcs.CallsOf(kSegmentedWrite).size(), 1u);
        EXPECT_EQ(m_dcs.CallsOf(kAbort).size(), 1u);
    }
}

TEST_F(GatewayKMXtoKora4Test, AnAbortRequestStopsATransferBetweenSegments)
{
    m_dcs.SetObject(0x2300, 0, {});
    // The request arrives while the first segment is under way. Returning false lets the device
    // still accept it, so the abort can take effect only before the second.
    m_dcs.m_intercept = [this](CCommandRoot& command) {
        if (command.GetCommandId() == kSegmentedWrite)
        {
            m_gateway.SetMode(1);
        }
        return false;
    };
    const std::vector<uint8_t> data = Pattern(600);
    uint32_t written = 0;
    EXPECT_FALSE(m_gateway.WriteObjectAnySize(&m_dcs, kHandle, 0, 0x2300, 0, data.data(), 600, &written, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x1000000Du);
    // The caller learns how much the device has taken: the first segment counts although the write
    // as a whole failed.
    EXPECT_EQ(written, 255u);
    EXPECT_EQ(m_dcs.CallsOf(kSegmentedWrite).size(), 1u);
    EXPECT_EQ(m_dcs.CallsOf(kAbort).size(), 1u);
}

TEST_F(GatewayKMXtoKora4Test, ModifyObjectBitsKeepsTheOtherBits)
{
    m_dcs.SetValue<uint16_t>(0x301A, 1, 0xFFFE);
    // The value comes before the mask. Bit 0 is set in 0xFFFE, which gives 0xFFFF.
    ASSERT_TRUE(m_gateway.ModifyObjectBitsUInt16(&m_dcs, kHandle, 0, 0x301A, 1, 1, 1, &m_error));
    EXPECT_EQ(m_dcs.ValueOf(0x301A, 1), 0xFFFFu);
    m_dcs.SetValue<uint32_t>(0x3000, 1, 0x12345678);
    // Only the bits of the mask are replaced: (0x12345678 & ~0xFF00) | 0xAB00 is 0x1234AB78.
    ASSERT_TRUE(m_gateway.ModifyObjectBitsUInt32(&m_dcs, kHandle, 0, 0x3000, 1, 0x0000AB00, 0x0000FF00, &m_error));
    EXPECT_EQ(m_dcs.ValueOf(0x3000, 1), 0x1234AB78u);

    m_dcs.Object(0x301A, 1).readError = 0x06010001;
    m_dcs.ClearCalls();
    // Without the old value the other bits are unknown, so the change must stop before its write.
    EXPECT_FALSE(m_gateway.ModifyObjectBitsUInt16(&m_dcs, kHandle, 0, 0x301A, 1, 0, 1, &m_error));
    EXPECT_TRUE(m_dcs.WritesTo(0x301A, 1).empty()) << "a failed read writes nothing";
}

TEST_F(GatewayKMXtoKora4Test, ATypedReadAnsweredWithAnotherSizeFailsAndWritesNothing)
{
    // Each typed read of an object the device sends with one byte fewer than the value has.
    const struct
    {
        uint16_t index;
        std::vector<uint8_t> object;
    } cases[] = {{0x2400, {0x01, 0x02, 0x03}}, {0x2401, {0x01}}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.index);
        m_dcs.SetObject(test.index, 0, test.object);
        m_dcs.ClearCalls();
        uint32_t value32 = 0;
        uint16_t value16 = 0;
        // The size of the object picks the access: 3 bytes are read as a 32-bit value and 1 byte
        // as a 16-bit value, so each is one byte short.
        const int read = test.object.size() == 3
                             ? m_gateway.ReadObjectUInt32(&m_dcs, kHandle, 0, test.index, 0, &value32, &m_error)
                             : m_gateway.ReadObjectUInt16(&m_dcs, kHandle, 0, test.index, 0, &value16, &m_error);
        EXPECT_FALSE(read);
        EXPECT_EQ(m_error.GetErrorCode(), 0x51000001u);
        // A change of some bits would write the missing byte as 0.
        const int modified =
            test.object.size() == 3
                ? m_gateway.ModifyObjectBitsUInt32(&m_dcs, kHandle, 0, test.index, 0, 1, 1, &m_error)
                : m_gateway.ModifyObjectBitsUInt16(&m_dcs, kHandle, 0, test.index, 0, 1, 1, &m_error);
        EXPECT_FALSE(modified);
        // The change starts with the same typed read, so the short answer stops it before the
        // write and the object keeps its bytes.
        EXPECT_TRUE(m_dcs.WritesTo(test.index, 0).empty());
    }
}

TEST_F(GatewayKMXtoKora4Test, TypedAccessWithoutManagerOrBufferIsAnInternalError)
{
    uint16_t value = 0;
    EXPECT_FALSE(m_gateway.ReadObjectUInt16(nullptr, kHandle, 0, 0x6041, 0, &value, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x10000001u);
    // The error is cleared before each call; otherwise the code from the call before would satisfy
    // the next check.
    m_error = CErrorInfo();
    EXPECT_FALSE(m_gateway.ReadObjectUInt16(&m_dcs, kHandle, 0, 0x6041, 0, nullptr, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x10000001u);
    m_error = CErrorInfo();
    // A write takes its value directly and not through a pointer, so the missing manager is the
    // only case to test.
    EXPECT_FALSE(m_gateway.WriteObjectUInt32(nullptr, kHandle, 0, 0x6041, 0, 1, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x10000001u);
}

TEST_F(GatewayKMXtoKora4Test, TheCommandsLayerSettingsReachThePreBuiltCommandsWithoutTheKmxSet)
{
    CCommandRoot command;
    CLayerParameterStack stack;
    stack.SetLockOwner(4711);
    // The first application set belongs to the KMX layer and must be taken off on the way down.
    // The second one, with node 9, must stay, so removing all application sets would be wrong.
    LayerSettingsSteps::AddNodeSet(stack, Layer::Application, 1);
    LayerSettingsSteps::AddNodeSet(stack, Layer::Device, 7);
    LayerSettingsSteps::AddNodeSet(stack, Layer::Application, 9);
    command.SetLayerParameterStack(stack);
    ASSERT_TRUE(m_gateway.SetLayerParameterStack(&command));

    std::vector<std::pair<int, uint8_t>> seen;
    uint32_t owner = 0;
    // Looks at the stack inside the gateway's own command at the moment it reaches the manager,
    // which is what the device side will work with.
    m_dcs.m_intercept = [&](CCommandRoot& dcsCommand) {
        const CLayerParameterStack* received = dcsCommand.GetLayerParameterStack();
        owner = received->GetLockOwner();
        for (size_t position = 0; position < received->GetSetCount(); ++position)
        {
            uint8_t nodeId = 0;
            received->GetSet(position)->GetValue("NodeId", &nodeId, 1);
            seen.emplace_back(received->GetSet(position)->GetLayer(), nodeId);
        }
        return false;
    };
    m_dcs.SetObject(0x2000, 0, {1});
    uint8_t value = 0;
    ASSERT_TRUE(m_gateway.ReadObjectUInt8(&m_dcs, kHandle, 0, 0x2000, 0, &value, &m_error));
    EXPECT_EQ(owner, 4711u);
    // The remaining sets keep their order, and the lock owner survives the removal of the first
    // set.
    EXPECT_EQ(seen, (std::vector<std::pair<int, uint8_t>>{{Layer::Device, 7}, {Layer::Application, 9}}));

    // A missing command is refused, not treated as an empty stack.
    EXPECT_FALSE(m_gateway.SetLayerParameterStack(nullptr));
}

// The gateway copies a stack into its commands only when it differs from the one handed down
// before: every change (a value, the lock owner, a set more or less) must still reach them.
TEST_F(GatewayKMXtoKora4Test, EachChangeOfTheLayerSettingsReachesThePreBuiltCommands)
{
    LayerSettingsSteps::SReceived received;
    // Takes down what each command carries and returns false, so the read is answered as usual.
    m_dcs.m_intercept = [&](CCommandRoot& dcsCommand) {
        received.Take(dcsCommand);
        return false;
    };
    m_dcs.SetObject(0x2000, 0, {1});
    int step = 0;
    // One gateway goes through all steps, because the comparison with the stack handed down before
    // needs that earlier stack. A new gateway per step would not exercise it.
    for (const LayerSettingsSteps::SStep& expected : LayerSettingsSteps::Steps())
    {
        CCommandRoot command;
        LayerSettingsSteps::GiveStack(command, expected);
        ASSERT_TRUE(m_gateway.SetLayerParameterStack(&command));
        uint8_t value = 0;
        ASSERT_TRUE(m_gateway.ReadObjectUInt8(&m_dcs, kHandle, 0, 0x2000, 0, &value, &m_error)) << "step " << step;
        // Owner and sets are checked separately, so a comparison that overlooks one of them fails
        // at the step that changes it.
        EXPECT_EQ(received.owner, expected.owner) << "step " << step;
        EXPECT_EQ(received.nodeIds, expected.deviceNodeIds) << "step " << step;
        ++step;
    }
}

// The two gateways and their managers share no object, so only a lock that spans the process can
// keep their register accesses apart.
TEST(GatewayKMXtoKora4Concurrency, RegisterAccessOfTwoGatewaysRunsOneAfterTheOther)
{
    CScriptedKora4Dcs first;
    CScriptedKora4Dcs second;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    const auto slowRegister = [&](CCommandRoot& command) {
        // fetch_add returns the number before the increase, so anything but 0 means that another
        // access is still running. The id is tested first, so other commands do not touch the
        // counter that they would not decrease again.
        if (command.GetCommandId() == 0x70050 && inside.fetch_add(1) != 0)
        {
            ++overlaps;
        }
        if (command.GetCommandId() == 0x70050)
        {
            // Holds each access open for a millisecond, so that two unlocked threads would very
            // likely meet in it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --inside;
        }
        return false;
    };
    // Both intercepts share the same counters and are set before the threads start, so the threads
    // only read them.
    first.m_intercept = slowRegister;
    second.m_intercept = slowRegister;
    CGatewayKMXtoKora4 gatewayA;
    CGatewayKMXtoKora4 gatewayB;
    const auto reader = [](CGatewayKMXtoKora4& gateway, CScriptedKora4Dcs& dcs) {
        for (int round = 0; round < 20; ++round)
        {
            uint8_t data[2] = {};
            uint16_t lengthRead = 0;
            gateway.DcsReadRegister(&dcs, kHandle, 0, 0x0134, 2, data, &lengthRead, nullptr);
        }
    };
    // std::thread copies its arguments; std::ref makes each thread work on the gateway and the
    // device declared above.
    std::thread a(reader, std::ref(gatewayA), std::ref(first));
    std::thread b(reader, std::ref(gatewayB), std::ref(second));
    // Both threads must have ended before the counters and the recorded calls are read.
    a.join();
    b.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Two threads of 20 rounds give 40. Without this check, a gateway that sent no register access
    // at all would pass as free of overlaps.
    EXPECT_EQ(first.CallsOf(0x70050).size() + second.CallsOf(0x70050).size(), 40u);
}

// The same against the simulated device, over the serial protocol.
class GatewayKMXtoKora4SimulatorTest : public CKora4SimulatorFixture
{
protected:
    std::string ExtraModelLines() const override
    {
        // The domain object takes data of varying length up to 1000 bytes. The typed objects are
        // 1, 2 and 4 bytes long, one for each expedited size used below.
        return "Object 0x2300 0 Domain rw hex: size=1000\n"
               "Object 0x2301 0 UInt8 rw 0\n"
               "Object 0x2302 0 UInt16 rw 0\n"
               "Object 0x2303 0 UInt32 rw 0\n";
    }

    CGatewayKMXtoKora4 m_gateway;
};

TEST_F(GatewayKMXtoKora4SimulatorTest, ObjectsOfOneTo1000BytesAreWrittenAndReadBack)
{
    // The small objects go expedited.
    const struct
    {
        uint16_t index;
        uint32_t size;
    } expedited[] = {{0x2301, 1}, {0x2302, 2}, {0x2303, 4}};
    for (const auto& object : expedited)
    {
        SCOPED_TRACE(object.size);
        const std::vector<uint8_t> data = Pattern(object.size);
        CErrorInfo errorInfo;
        uint32_t count = 0;
        ASSERT_TRUE(m_gateway.WriteObjectAnySize(GetManager(), GetHandle(), 0, object.index, 0, data.data(),
                                                 object.size, &count, &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        EXPECT_EQ(count, object.size);
        std::vector<uint8_t> back(object.size);
        ASSERT_TRUE(m_gateway.ReadObject(GetManager(), GetHandle(), 0, object.index, 0, back.data(), object.size,
                                         &count, &errorInfo));
        EXPECT_EQ(back, data);
    }
    // Longer ones in segments, across the 255-byte segment limit.
    for (const uint32_t size : {5u, 7u, 254u, 255u, 256u, 511u, 600u, 1000u})
    {
        // The sizes lie around the limits: 5 is the shortest segmented transfer, 254 to 256
        // surround one full segment, 511 needs 255 + 255 + 1, and 1000 fills the object.
        SCOPED_TRACE(size);
        const std::vector<uint8_t> data = Pattern(size);
        CErrorInfo errorInfo;
        uint32_t count = 0;
        ASSERT_TRUE(m_gateway.WriteObjectAnySize(GetManager(), GetHandle(), 0, 0x2300, 0, data.data(), size, &count,
                                                 &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        EXPECT_EQ(count, size);
        // The buffer always has 1000 bytes, so the length read has to come from the device and
        // cannot be an echo of the length asked for.
        std::vector<uint8_t> back(1000, 0xEE);
        ASSERT_TRUE(m_gateway.ReadObject(GetManager(), GetHandle(), 0, 0x2300, 0, back.data(), 1000, &count,
                                         &errorInfo))
            << std::hex << errorInfo.GetErrorCode();
        EXPECT_EQ(count, size) << "the device's object size ends the read";
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + size), data);
    }
}

TEST_F(GatewayKMXtoKora4SimulatorTest, AReadIntoAShortBufferDeliversTheBufferFull)
{
    const std::vector<uint8_t> data = Pattern(600);
    CErrorInfo errorInfo;
    uint32_t count = 0;
    ASSERT_TRUE(m_gateway.WriteObjectAnySize(GetManager(), GetHandle(), 0, 0x2300, 0, data.data(), 600, &count,
                                             &errorInfo));
    // Two of the device's 255-byte segments fill the buffer; the rest of the transfer is aborted.
    std::vector<uint8_t> part(510);
    // 255 + 255 fills the 510 bytes exactly at a segment boundary, with 90 bytes still waiting in
    // the device.
    ASSERT_TRUE(m_gateway.ReadObject(GetManager(), GetHandle(), 0, 0x2300, 0, part.data(), 510, &count, &errorInfo))
        << std::hex << errorInfo.GetErrorCode();
    EXPECT_EQ(count, 510u);
    EXPECT_EQ(part, std::vector<uint8_t>(data.begin(), data.begin() + 510));
    // The device is free for the next request.
    uint32_t deviceType = 0;
    EXPECT_TRUE(m_gateway.ReadObjectUInt32(GetManager(), GetHandle(), 0, 0x1000, 0, &deviceType, &errorInfo));
    // The low half of the device type, 0x0192, is 402, the number of the drive profile. A reply
    // left over from the aborted transfer would not give this value.
    EXPECT_EQ(deviceType, 0x00020192u);
}

TEST_F(GatewayKMXtoKora4SimulatorTest, DeviceRefusalsPassThroughUnchanged)
{
    CErrorInfo errorInfo;
    uint32_t value = 0;
    EXPECT_FALSE(m_gateway.ReadObjectUInt32(GetManager(), GetHandle(), 0, 0x5FFF, 0, &value, &errorInfo));
    // Object 0x5FFF is not in the model, and the abort code for a missing object comes through as
    // the device sent it.
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x06020000u);
    EXPECT_FALSE(m_gateway.WriteObjectUInt32(GetManager(), GetHandle(), 0, 0x1000, 0, 1, &errorInfo));
    // The device type can only be read, so the device answers the write with its own abort code.
    EXPECT_EQ(errorInfo.GetErrorCode(), 0x06010002u);
}

TEST_F(GatewayKMXtoKora4Test, ASegmentThatEndedInAnSdoAbortCodeIsNotAbortedAgain)
{
    // A segment that got no answer in time is aborted as timed out, once; another failure is
    // ended by the read with 0xFFFFFFFF.
    const struct
    {
        uint32_t code;
        size_t aborts;
        uint32_t abortCode;
    } cases[] = {{0x05030000, 0, 0},          {0x06070010, 0, 0},          {0x08000000, 0, 0},
                 {0x1000000B, 1, 0x05040000}, {0x22000001, 1, 0x05040000}, {0x32000001, 1, 0x05040000},
                 {0x35000003, 1, 0xFFFFFFFF}, {0x51000001, 1, 0xFFFFFFFF}};
    // The first three codes are SDO aborts, so the transfer has already ended and needs no further
    // abort. The next three mean that no answer came and are passed to the device as 0x05040000.
    // The caller gets the original code in each case.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.code);
        m_dcs.ClearCalls();
        m_dcs.SetObject(0x2300, 0, Pattern(10));
        // Lets the first step of the read through and fails the segment itself, so a transfer is
        // open when the error occurs.
        m_dcs.m_intercept = [&test](CCommandRoot& command) {
            if (command.GetCommandId() != kSegmentedRead)
            {
                return false;
            }
            CErrorInfo errorInfo;
            errorInfo.SetError(test.code);
            command.SetResult(0, &errorInfo);
            return true;
        };
        std::vector<uint8_t> buffer(10);
        uint32_t bytesRead = 0;
        EXPECT_FALSE(Read(0x2300, 0, buffer, &bytesRead));
        EXPECT_EQ(m_error.GetErrorCode(), test.code);
        const auto aborts = m_dcs.CallsOf(kAbort);
        ASSERT_EQ(aborts.size(), test.aborts);
        if (!aborts.empty())
        {
            // For an abort command the recorded size is the abort code that was sent.
            EXPECT_EQ(aborts[0].size, test.abortCode) << std::hex << aborts[0].size;
        }
    }
    // The intercept refers to the local table of cases, which ends with this test, while the
    // scripted device lives on until the fixture is destroyed.
    m_dcs.m_intercept = nullptr;
}
