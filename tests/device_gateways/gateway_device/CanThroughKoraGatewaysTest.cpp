// The gateways through a Kora2, Kora or Kora4 gateway device against a scripted device layer: the
// remote node from the COB-ID, expedited byte counts, the segment engine (forwarding as soon as a
// device segment can be formed, shrinking to what the device accepts, slicing uploads into CAN
// segments), the Kora4 node id and segment protocol, Cleanup Communication and SetTimeout.
#include "core/error/ErrorCodes.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora2.h"
#include "device_gateways/gateway_device/GatewayCANopenToKora4.h"
#include "protocol/ProtocolStack_CANopen.h"
#include "tests/device_gateways/gateway_device/GatewayDeviceDriver.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
using namespace GatewayDeviceTests;
using C = CCommand_PS_CANopen;

// Kora2 device commands.
constexpr uint32_t kNmt = 0x2000E;
constexpr uint32_t kReadObject = 0x20010;
constexpr uint32_t kWriteObject = 0x20011;
// A segmented transfer runs in a fixed order: one initiate command, then segment commands until
// one is marked as the last, or an abort in between. An upload on the CAN side tries kReadObject
// first and turns to this command when that read fails.
constexpr uint32_t kInitiateRead = 0x20012;
constexpr uint32_t kInitiateWrite = 0x20013;
constexpr uint32_t kSegmentRead = 0x20014;
constexpr uint32_t kSegmentWrite = 0x20015;
constexpr uint32_t kAbort = 0x20016;
// Kora4 device commands.
constexpr uint32_t kKora4ReadObject = 0x70010;
constexpr uint32_t kKora4InitiateRead = 0x70011;
// The Kora4 commands carry the remote node in their layer settings and not as an input, so their
// inputs sit at other positions than those of the Kora2 commands: the total size is input 2 here
// and input 3 of kInitiateWrite.
constexpr uint32_t kKora4InitiateWrite = 0x70014;
constexpr uint32_t kKora4SegmentedWrite = 0x70015;
constexpr uint32_t kKora4Nmt = 0x70020;

// The COB-ID on which an SDO client sends to node 5, 0x600 + 5. The tests pass it as the address
// of the CAN side and expect node 5 on the device side.
constexpr uint32_t kNode5 = 0x605;
// The CANopen abort code for an object that does not exist in the object dictionary. It stands for
// a failure of the object itself, in contrast to the 0x0503 and 0x0504 codes, which report trouble
// in the SDO protocol.
constexpr uint32_t kObjectMissing = 0x06020000;

class CanThroughKora2Test : public ::testing::Test
{
protected:
    CGatewayCANopenToKora2 m_gateway;
    // Records in m_sent what the gateway sends down and answers through m_answer. A test that sets
    // no m_answer gets a successful answer to its commands. The driver below is built from the
    // gateway and this layer, so both have to be declared before it.
    CScriptedDeviceLayer m_layer;
    CGatewayDeviceDriver m_driver{m_gateway, m_layer};
};

// The node is the offset from 0x600 as long as the COB-ID lies in 0x600 to 0x67F; outside that
// range it is 0. So 0x67F gives 127, while its neighbour 0x680 gives 0 and not 128, and 0x5FF
// gives 0 and does not wrap below zero. The table takes both edges of the range from inside and
// outside.
TEST(CanThroughGatewayDevice, RemoteNodeFromCobId)
{
    struct SCase
    {
        uint32_t cobId;
        uint8_t node;
    };
    for (const SCase& c : {SCase{0x600, 0}, SCase{0x67F, 127}, SCase{0x680, 0}, SCase{0x5FF, 0}, SCase{0x605, 5}})
    {
        EXPECT_EQ(CGatewayPStoDCS::NodeIdFromCobId(c.cobId), c.node) << std::hex << c.cobId;
        CGatewayCANopenToKora2 gateway;
        CScriptedDeviceLayer layer;
        CGatewayDeviceDriver driver(gateway, layer);
        auto command = driver.InitiateDownload(c.cobId, 0x2000, 1, true, false, 0, {1, 2, 3, 4});
        ASSERT_EQ(layer.SentOf(kWriteObject).size(), 1u);
        // Checks that the same node also reaches the device command, where kWriteObject has it as
        // input 2, and not just that the static conversion is right.
        EXPECT_EQ(layer.SentOf(kWriteObject)[0].Value(2), c.node) << std::hex << c.cobId;
    }
}

// An expedited download always brings four bytes, and the count of unused ones decides how many
// are written. With the size indicated and 1 unused, 4 - 1 = 3 bytes go out. Without the
// indication the count is ignored, and a count of 9, more than the four bytes there are, also
// leaves all four.
TEST_F(CanThroughKora2Test, ExpeditedDownloadWritesTheIndicatedBytes)
{
    struct SCase
    {
        bool sizeIndicated;
        uint8_t nonValid;
        DeviceBytes written;
    };
    for (const SCase& c : {SCase{true, 1, {1, 2, 3}}, SCase{false, 1, {1, 2, 3, 4}}, SCase{true, 0, {1, 2, 3, 4}},
                           SCase{true, 9, {1, 2, 3, 4}}})
    {
        // The cases share the fixture's layer, so the record of the previous case has to go before
        // the check that exactly one command was sent.
        m_layer.m_sent.clear();
        auto command = m_driver.InitiateDownload(kNode5, 0x2000, 3, true, c.sizeIndicated, c.nonValid, {1, 2, 3, 4});
        EXPECT_EQ(command->GetStatus(), CommandStatus::Successful);
        ASSERT_EQ(m_layer.m_sent.size(), 1u);
        const SDeviceSent& sent = m_layer.m_sent[0];
        EXPECT_EQ(sent.commandId, kWriteObject);
        EXPECT_EQ(sent.Value(0), 0x2000u);
        EXPECT_EQ(sent.Value(1), 3u);
        EXPECT_EQ(sent.inputs.at(3), c.written);
        EXPECT_EQ(sent.Value(4), c.written.size());
        // An expedited transfer is complete with its initiate command, so the gateway must not
        // stay locked for segments that will not come.
        EXPECT_FALSE(m_driver.HoldsLock());
    }
}

// In a segmented initiate the four data bytes hold the total size, here 10, so a count of unused
// bytes contradicts it. The gateway refuses before it sends anything, reports the same code as the
// command's error and as the abort code in return 3, and leaves no lock behind.
TEST_F(CanThroughKora2Test, SegmentedInitiateWithUnusedBytesIsAnInternalError)
{
    auto command = m_driver.InitiateDownload(kNode5, 0x2000, 0, false, true, 1, Bytes32(10));
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*command), ErrorCode::kInternal);
    EXPECT_EQ(ReturnOf<uint32_t>(*command, 3), ErrorCode::kInternal);
    EXPECT_TRUE(m_layer.m_sent.empty());
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughKora2Test, TenByteDownloadGoesOutAsTwoDeviceSegments)
{
    // Return 1 of a segment write is the number of bytes the device took. Echoing the length of
    // the data plays a device that takes everything, so the gateway has nothing to send again.
    m_layer.m_answer = [](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kSegmentWrite)
        {
            answer.returns[1] = {static_cast<uint8_t>(sent.inputs.at(2).size())};
        }
        return answer;
    };
    const DeviceBytes data = Counting(10);
    auto initiate = m_driver.InitiateDownload(kNode5, 0x2100, 2, false, true, 0, Bytes32(10));
    ASSERT_EQ(initiate->GetStatus(), CommandStatus::Successful);
    ASSERT_EQ(m_layer.SentOf(kInitiateWrite).size(), 1u);
    EXPECT_EQ(m_layer.SentOf(kInitiateWrite)[0].Value(2), 5u);
    EXPECT_EQ(m_layer.SentOf(kInitiateWrite)[0].Value(3), 10u);
    // The lock is taken by the successful initiate and held over the segments; it ties the open
    // transfer to its owner until the last segment, an error or an abort.
    EXPECT_TRUE(m_driver.HoldsLock());

    auto first = m_driver.DownloadSegment(kNode5, DeviceBytes(data.begin(), data.begin() + 7), false);
    EXPECT_EQ(first->GetStatus(), CommandStatus::Successful);
    // Seven collected bytes already make a device segment, so the first one goes out before the
    // second CAN segment arrives.
    ASSERT_EQ(m_layer.SentOf(kSegmentWrite).size(), 1u);
    EXPECT_TRUE(m_driver.HoldsLock());
    auto second = m_driver.DownloadSegment(kNode5, DeviceBytes(data.begin() + 7, data.end()), true);
    EXPECT_EQ(second->GetStatus(), CommandStatus::Successful);

    const auto segments = m_layer.SentOf(kSegmentWrite);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].Value(0), 5u);
    // The control byte holds the length in its low bits, the toggle in bit 6 and "more to come" in
    // bit 7. The first segment is 0x80 + 7 = 0x87. The second has the toggle set, 3 bytes and bit
    // 7 clear as the last one: 0x40 + 3 = 0x43.
    EXPECT_EQ(segments[0].Value(1), 0x87u);
    EXPECT_EQ(segments[0].inputs.at(2), DeviceBytes(data.begin(), data.begin() + 7));
    EXPECT_EQ(segments[1].Value(1), 0x43u);
    EXPECT_EQ(segments[1].inputs.at(2), DeviceBytes(data.begin() + 7, data.end()));
    EXPECT_FALSE(m_driver.HoldsLock());
}

// The device takes 5 of the first 7 bytes: the 2 it left go again, and no device segment is
// longer than 5 from then on, also when the 7 bytes were the whole, last segment.
TEST_F(CanThroughKora2Test, DeviceTakingFewerBytesShrinksTheDeviceSegments)
{
    struct SCase
    {
        size_t size;
        // The control bytes expected for 17 bytes: 7 go out with more to come (0x87) and 5 are
        // taken. Bytes 5 to 9 follow with the toggle set (0xC5), bytes 10 to 14 with it clear
        // (0x85), and the last 2 with it set (0x42); 5 + 5 + 5 + 2 = 17. For 7 bytes the first
        // segment is already marked as the last (0x07), yet the 2 bytes left over still follow as
        // 0x42.
        std::vector<uint8_t> controlBytes;
    };
    for (const SCase& c : {SCase{7, {0x07, 0x42}}, SCase{17, {0x87, 0xC5, 0x85, 0x42}}})
    {
        CGatewayCANopenToKora2 gateway;
        CScriptedDeviceLayer layer;
        CGatewayDeviceDriver driver(gateway, layer);
        // Declared inside the loop so that each case starts with a device that takes too little
        // once. The answer function holds a reference to it and clears it at the first segment
        // write.
        bool first = true;
        layer.m_answer = [&first](const SDeviceSent& sent) {
            SDeviceAnswer answer;
            if (sent.commandId == kSegmentWrite)
            {
                answer.returns[1] = {static_cast<uint8_t>(first ? 5 : sent.inputs.at(2).size())};
                first = false;
            }
            return answer;
        };
        const DeviceBytes data = Counting(c.size);
        // Download runs the initiate and all CAN segments and gives 0 on success, else the error
        // code that ended the transfer.
        EXPECT_EQ(driver.Download(kNode5, 0x2000, 0, data), 0u) << c.size;
        const auto segments = layer.SentOf(kSegmentWrite);
        ASSERT_EQ(segments.size(), c.controlBytes.size()) << c.size;
        DeviceBytes received;
        for (size_t position = 0; position < segments.size(); ++position)
        {
            EXPECT_EQ(segments[position].Value(1), c.controlBytes[position]) << c.size << " " << position;
            const DeviceBytes& bytes = segments[position].inputs.at(2);
            if (position > 0)
            {
                EXPECT_LE(bytes.size(), 5u);
            }
            // What the device took of each segment: 5 of the first, all of the others.
            received.insert(received.end(), bytes.begin(), bytes.begin() + (position == 0 ? 5 : bytes.size()));
        }
        // Joining what the device took shows that no byte was lost or sent twice when the gateway
        // went back to the bytes the device had left.
        EXPECT_EQ(received, data) << c.size;
        EXPECT_FALSE(driver.HoldsLock());
    }
}

TEST_F(CanThroughKora2Test, DeviceTakingNothingEndsTheDownload)
{
    m_layer.m_answer = [](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kSegmentWrite)
        {
            // A count of 0 means no progress: sending the rest again could go on without end. The
            // gateway therefore stops after this one write.
            answer.returns[1] = {0x00};
        }
        return answer;
    };
    EXPECT_EQ(m_driver.Download(kNode5, 0x2100, 4, Counting(20)), ErrorCode::kV2BadDataSizeReceived);
    EXPECT_EQ(m_layer.SentOf(kSegmentWrite).size(), 1u);
    const auto aborts = m_layer.SentOf(kAbort);
    // The device still has the transfer open, so it has to be told. The abort names what the
    // initiate opened: node 5, object 0x2100, subindex 4.
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].Value(0), 5u);
    EXPECT_EQ(aborts[0].Value(1), 0x2100u);
    EXPECT_EQ(aborts[0].Value(2), 4u);
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughKora2Test, SegmentWithoutDataFailsAndClosesTheTransfer)
{
    ASSERT_EQ(m_driver.InitiateDownload(kNode5, 0x2000, 0, false, true, 0, Bytes32(10))->GetStatus(),
              CommandStatus::Successful);
    // A CAN segment that carries no bytes cannot be forwarded. It ends the whole transfer and not
    // just this command: the error is kBadParameter, no segment write goes out and the lock is
    // released, so a later transfer needs a new initiate.
    auto segment = m_driver.DownloadSegment(kNode5, {}, false);
    EXPECT_EQ(segment->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*segment), ErrorCode::kBadParameter);
    EXPECT_TRUE(m_layer.SentOf(kSegmentWrite).empty());
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughKora2Test, GatewayModeStopsTheDownload)
{
    ASSERT_EQ(m_driver.InitiateDownload(kNode5, 0x2000, 0, false, true, 0, Bytes32(10))->GetStatus(),
              CommandStatus::Successful);
    // The mode is changed between the initiate and the first segment. The gateway looks at it when
    // the segment comes in, before it writes, so the seven bytes never reach the device.
    m_gateway.SetMode(1);
    auto segment = m_driver.DownloadSegment(kNode5, Counting(7), false);
    EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*segment), ErrorCode::kCommandAbortedByUser);
    EXPECT_TRUE(m_layer.SentOf(kSegmentWrite).empty());
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughKora2Test, TwentyByteUploadIsSlicedIntoCanSegments)
{
    const DeviceBytes object = Counting(20);
    m_layer.m_answer = [&object](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kReadObject)
        {
            // The failing ReadObject is what drives the gateway into the segmented read; if it
            // succeeded, the upload would be answered as expedited.
            answer.ok = false;
            answer.errorCode = 0x06070010;
        }
        if (sent.commandId == kSegmentRead)
        {
            // 20 bytes at once, the last segment (bit 7 clear).
            answer.returns[1] = {20};
            answer.returns[2] = object;
        }
        return answer;
    };
    auto initiate = m_driver.InitiateUpload(kNode5, 0x1008, 0);
    ASSERT_EQ(initiate->GetStatus(), CommandStatus::Successful);
    // Return 1 is the expedited flag, 0 because the data follows in segments, and return 7 is the
    // abort code, 0 because the failed ReadObject was only the first attempt and must not show
    // through.
    EXPECT_EQ(ReturnOf<uint32_t>(*initiate, 1), 0u);
    EXPECT_EQ(ReturnOf<uint32_t>(*initiate, 7), 0u);
    EXPECT_EQ(m_layer.SentOf(kInitiateRead).size(), 1u);

    const SUploadSegment first = m_driver.UploadSegment(kNode5);
    const SUploadSegment second = m_driver.UploadSegment(kNode5);
    // Has to be checked before the third segment is asked for, since that one is the last and
    // releases the lock.
    ASSERT_TRUE(m_driver.HoldsLock());
    const SUploadSegment third = m_driver.UploadSegment(kNode5);
    // The 20 bytes are read from the device once and handed out from the gateway's buffer as 7 + 7
    // + 6. The last flag belongs to the third slice, not to the first, although the device had
    // already marked its single segment as the last.
    EXPECT_EQ(m_layer.SentOf(kSegmentRead).size(), 1u);
    EXPECT_EQ(m_layer.SentOf(kSegmentRead)[0].Value(1), 0u);
    for (const SUploadSegment* segment : {&first, &second, &third})
    {
        EXPECT_TRUE(segment->ok);
    }
    EXPECT_EQ(first.count, 7u);
    EXPECT_FALSE(first.last);
    EXPECT_EQ(first.data, DeviceBytes(object.begin(), object.begin() + 7));
    EXPECT_EQ(second.count, 7u);
    EXPECT_FALSE(second.last);
    EXPECT_EQ(third.count, 6u);
    EXPECT_TRUE(third.last);
    DeviceBytes tail(object.begin() + 14, object.end());
    // The CAN segment keeps its seven data bytes: the 6 valid ones are followed by a zero, and the
    // count of 6 tells the receiver where the object ends.
    tail.push_back(0);
    EXPECT_EQ(third.data, tail);
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughKora2Test, UploadSegmentWithoutUsableDataFails)
{
    m_layer.m_answer = [](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kReadObject)
        {
            answer.ok = false;
        }
        if (sent.commandId == kSegmentRead)
        {
            // Three bytes announced, more segments to come, none of them sent.
            answer.returns[1] = {0x83};
        }
        return answer;
    };
    ASSERT_EQ(m_driver.InitiateUpload(kNode5, 0x1008, 0)->GetStatus(), CommandStatus::Successful);
    const SUploadSegment segment = m_driver.UploadSegment(kNode5);
    EXPECT_FALSE(segment.ok);
    EXPECT_EQ(segment.count, 0u);
    // A count without the bytes it announces counts as bad data, and the gateway gives no bytes in
    // its place. The upload is over, as the released lock shows.
    EXPECT_EQ(segment.abortCode, ErrorCode::kV2BadDataSizeReceived);
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughKora2Test, DeviceFailureReachesTheCanSideAsAbortCode)
{
    m_layer.m_answer = [](const SDeviceSent&) {
        SDeviceAnswer answer;
        answer.ok = false;
        answer.errorCode = kObjectMissing;
        return answer;
    };
    auto command = m_driver.InitiateUpload(kNode5, 0x1008, 0);
    EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
    EXPECT_EQ(ReturnOf<uint32_t>(*command, 7), kObjectMissing);
    // Both ways of reading are tried before the gateway gives up. Nothing was opened on the
    // device, because the initiate failed too, so no abort follows, and the device's own code
    // arrives as abort code in return 7.
    EXPECT_EQ(m_layer.SentIds(), (std::vector<uint32_t>{kReadObject, kInitiateRead}));
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughKora2Test, SegmentOfAnotherOwnerIsNotHandled)
{
    ASSERT_EQ(m_driver.InitiateDownload(kNode5, 0x2000, 0, false, true, 0, Bytes32(10))->GetStatus(),
              CommandStatus::Successful);
    // A second driver on the same gateway and layer, with 0x7777 as its owner. Its segment belongs
    // to no transfer it has opened, so it must be turned away without touching the transfer of the
    // first owner, whose lock stays.
    CGatewayDeviceDriver other(m_gateway, m_layer, 0x7777);
    auto segment = other.DownloadSegment(kNode5, Counting(7), false);
    EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*segment), ErrorCode::kFunctionNotSupported);
    EXPECT_TRUE(m_layer.SentOf(kSegmentWrite).empty());
    EXPECT_TRUE(m_driver.HoldsLock());

    // The true owner can still end its transfer. The abort reaches the device with the CAN side's
    // code in input 3 unchanged, and only then is the lock released.
    auto abort = m_driver.Make(C::kAbortSdoTransfer);
    SetInput<uint32_t>(*abort, 0, kNode5);
    SetInput<uint16_t>(*abort, 1, 0x2000);
    SetInput<uint32_t>(*abort, 3, 0x05040000);
    m_driver.Run(*abort);
    ASSERT_EQ(m_layer.SentOf(kAbort).size(), 1u);
    EXPECT_EQ(m_layer.SentOf(kAbort)[0].Value(3), 0x05040000u);
    EXPECT_FALSE(m_driver.HoldsLock());
}

// The gateway device's error history, and what Cleanup Communication sends for it: only the reads
// when no entry is CAN error passive (0x8120 in the low word), else the reset of communication
// and the fault reset.
TEST(CanThroughGatewayDevice, CleanupCommunicationResetsOnlyAnErrorPassiveDevice)
{
    struct SCase
    {
        std::vector<uint32_t> history;
        std::vector<uint32_t> sent;
    };
    // The three reads are subindex 0 of the error history 0x1003, which gives the number of
    // entries, and then the two entries.
    const std::vector<uint32_t> reads{kReadObject, kReadObject, kReadObject};
    // After the same reads come the NMT command, a read of the statusword and two writes of the
    // controlword. The checks below pick commands out of this list by position, so they depend on
    // this order.
    const std::vector<uint32_t> reset{kReadObject, kReadObject, kReadObject, kNmt, kReadObject, kWriteObject,
                                      kWriteObject};
    for (const SCase& c : {SCase{{0x5000, 0x8110}, reads}, SCase{{0x5000, 0x8120}, reset},
                           SCase{{0x5000, 0x12348120}, reset}})
    {
        CGatewayCANopenToKora2 gateway;
        CScriptedDeviceLayer layer;
        // Cleanup concerns the gateway device itself and not a node behind it, so the node id
        // comes from the layer's settings.
        layer.m_settings["NodeId"] = {3};
        layer.m_answer = [&c](const SDeviceSent& sent) {
            SDeviceAnswer answer;
            if (sent.commandId == kReadObject && sent.Value(0) == 0x1003)
            {
                const uint32_t subIndex = sent.Value(1);
                // Subindex 0 holds the count in one byte and the entries start at subindex 1,
                // hence the - 1. The entry 0x12348120 shows that the upper word is masked out
                // before the comparison with 0x8120.
                answer.returns[1] = subIndex == 0 ? DeviceBytes{static_cast<uint8_t>(c.history.size())}
                                                  : Bytes32(c.history[subIndex - 1]);
            }
            if (sent.commandId == kReadObject && sent.Value(0) == 0x6041)
            {
                // A statusword with the fault bit (bit 3) set.
                answer.returns[1] = Bytes16(0x0008);
            }
            return answer;
        };
        CGatewayDeviceDriver driver(gateway, layer);
        auto command = driver.Make(C::kCleanupCommunication);
        SetInput<uint32_t>(*command, 0, 1);
        EXPECT_EQ(driver.Run(*command), 1);
        EXPECT_EQ(layer.SentIds(), c.sent) << std::hex << c.history[1];
        for (const SDeviceSent& sent : layer.m_sent)
        {
            // The NMT command has the node as input 0, the object commands have it as input 2.
            // Both must name node 3.
            EXPECT_EQ(sent.Value(sent.commandId == kNmt ? 0 : 2), 3u);
        }
        if (c.sent == reset)
        {
            EXPECT_EQ(layer.m_sent[3].Value(1), 0x82u);
            // The drive resets a fault on the rising edge of controlword bit 7. Writing 0 first
            // makes sure that the 0x0080 after it is an edge, also when the bit was already set.
            EXPECT_EQ(layer.m_sent[5].inputs.at(3), Bytes16(0));
            EXPECT_EQ(layer.m_sent[6].inputs.at(3), Bytes16(0x0080));
        }
    }
}

TEST(CanThroughGatewayDevice, CommandsAMemberDoesNotServeAreNotHandled)
{
    struct SCase
    {
        std::unique_ptr<CGateway> gateway;
        std::vector<uint32_t> unserved;
    };
    SCase cases[] = {
        {std::make_unique<CGatewayCANopenToKora>(), {C::kSendLssFrame, C::kReadLssFrame, C::kCleanupCommunication,
                                                     C::kReadCanFrame}},
        {std::make_unique<CGatewayCANopenToKora2>(), {C::kReadCanFrame, 7, 65}},
        {std::make_unique<CGatewayCANopenToKora4>(),
         {C::kSendCanFrame, C::kRequestCanFrame, C::kSendLssFrame, C::kReadLssFrame}},
    };
    for (SCase& c : cases)
    {
        CScriptedDeviceLayer layer;
        CGatewayDeviceDriver driver(*c.gateway, layer);
        for (const uint32_t id : c.unserved)
        {
            auto command = driver.Make(id);
            command->SetCommand("unserved", Layer::Protocol, id);
            // A result of 0 means not handled and 1 means handled. The command must still carry an
            // error, so that a caller who looks only at the command does not take it for done.
            EXPECT_EQ(driver.Run(*command), 0) << id;
            EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*command), ErrorCode::kFunctionNotSupported) << id;
        }
        EXPECT_TRUE(layer.m_sent.empty());
    }
}

// Asked without a lower layer (whether it serves a command), a gateway answers and runs nothing.
TEST(CanThroughGatewayDevice, SupportProbeRunsNothing)
{
    CGatewayCANopenToKora2 gateway;
    for (const uint32_t id : {C::kInitiateSdoDownload, C::kSendLssFrame, C::kCleanupCommunication, C::kReadCanFrame})
    {
        C command(id);
        EXPECT_EQ(gateway.ProcessCommand(&command, nullptr, 0, 0), id == C::kReadCanFrame ? 0 : 1) << id;
        // The status is still Idle because the probe may not execute or finish the command, even
        // for the ids it answers with 1.
        EXPECT_EQ(command.GetStatus(), CommandStatus::Idle);
    }
}

// SetTimeout writes the time-out to the gateway device itself; more than 0xFFFF ms is written as
// 0xFFFF, not as its low 16 bits.
TEST(CanThroughGatewayDevice, SetTimeoutWritesTheGatewayDevicesObject)
{
    struct SCase
    {
        const char* interfaceName;
        uint32_t timeout;
        uint16_t index;
        uint16_t written;
    };
    // 70000 ms cut to its low 16 bits would be 70000 - 65536 = 4464 ms, a far shorter time-out
    // than asked for. The object depends on the interface, 0x2005 for RS232 and 0x2006 for USB;
    // index 0 marks the case in which SetTimeout returns false and sends nothing.
    for (const SCase& c : {SCase{"RS232", 1000, 0x2005, 1000}, SCase{"USB", 70000, 0x2006, 0xFFFF},
                           SCase{"USB", 0xFFFF, 0x2006, 0xFFFF}, SCase{"CAN", 1000, 0, 0}})
    {
        CGatewayCANopenToKora2 gateway;
        CScriptedDeviceLayer layer;
        layer.m_interfaceName = c.interfaceName;
        layer.m_settings["NodeId"] = {2};
        EXPECT_EQ(gateway.SetTimeout(&layer, CScriptedDeviceLayer::kHandle, c.timeout), c.index != 0);
        if (c.index == 0)
        {
            EXPECT_TRUE(layer.m_sent.empty());
            continue;
        }
        ASSERT_EQ(layer.m_sent.size(), 1u);
        const SDeviceSent& sent = layer.m_sent[0];
        EXPECT_EQ(sent.commandId, kWriteObject);
        EXPECT_EQ(sent.Value(0), c.index);
        EXPECT_EQ(sent.Value(1), 0u);
        EXPECT_EQ(sent.Value(2), 2u);
        EXPECT_EQ(sent.inputs.at(3), Bytes16(c.written));
        EXPECT_EQ(sent.Value(4), 2u);
        // The write belongs to no SDO transfer of the CAN side, so it goes out with transaction
        // handle 0.
        EXPECT_EQ(sent.transactionHandle, 0u);
    }
}

TEST(CanThroughGatewayDevice, KoraSetTimeoutNeedsRs232AndTheOwnNodeId)
{
    struct SCase
    {
        const char* interfaceName;
        bool hasNodeId;
        bool written;
    };
    // Unlike a Kora2, a Kora has no time-out written over USB. Without a "NodeId" setting there is
    // no address for the write, so SetTimeout returns false and sends nothing there either.
    for (const SCase& c : {SCase{"RS232", true, true}, SCase{"USB", true, false}, SCase{"RS232", false, false}})
    {
        CGatewayCANopenToKora gateway;
        CScriptedDeviceLayer layer;
        layer.m_interfaceName = c.interfaceName;
        if (c.hasNodeId)
        {
            layer.m_settings["NodeId"] = {2};
        }
        EXPECT_EQ(gateway.SetTimeout(&layer, CScriptedDeviceLayer::kHandle, 500), c.written);
        ASSERT_EQ(layer.m_sent.size(), c.written ? 1u : 0u);
        if (c.written)
        {
            EXPECT_EQ(layer.m_sent[0].commandId, 0x11u);
            EXPECT_EQ(layer.m_sent[0].Value(0), 0x2005u);
        }
    }
}

class CanThroughKora4Test : public ::testing::Test
{
protected:
    CGatewayCANopenToKora4 m_gateway;
    CScriptedDeviceLayer m_layer;
    CGatewayDeviceDriver m_driver{m_gateway, m_layer};
};

// 300 bytes in 7-byte CAN segments: nothing goes to the device before 255 bytes are collected;
// after the 37th segment 255 bytes go with control byte 0x00, the last 45 with 0x03. Every
// command carries the remote node as its only layer setting.
TEST_F(CanThroughKora4Test, DownloadForwards255ByteDeviceSegments)
{
    // Holds, for each device write, how many CAN segments had been passed on by then. 36 segments
    // give 252 bytes, too few for 255; the 37th makes 259, so 255 go out and 4 stay for the next
    // device segment. 300 bytes need 43 CAN segments, and the last one flushes the rest.
    std::vector<size_t> segmentsAtWrite;
    size_t canSegments = 0;
    m_layer.m_answer = [&](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kKora4SegmentedWrite)
        {
            segmentsAtWrite.push_back(canSegments);
            // A Kora4 returns the count it took as 32 bits in return 2, where a Kora2 uses a
            // single byte in return 1.
            answer.returns[2] = Bytes32(static_cast<uint32_t>(sent.inputs.at(1).size()));
        }
        return answer;
    };
    const DeviceBytes data = Counting(300);
    auto initiate = m_driver.InitiateDownload(kNode5, 0x2200, 1, false, true, 0, Bytes32(300));
    ASSERT_EQ(initiate->GetStatus(), CommandStatus::Successful);
    // The callback counts before each segment is run, so a write caused by the 37th segment sees
    // 37 and not 36.
    const auto failed = m_driver.DownloadSegments(kNode5, data, [&] { ++canSegments; });
    ASSERT_FALSE(failed) << "segment " << canSegments;
    const auto writes = m_layer.SentOf(kKora4SegmentedWrite);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(segmentsAtWrite, (std::vector<size_t>{37, 43}));
    EXPECT_EQ(writes[0].Value(0), 0x00u);
    EXPECT_EQ(writes[0].inputs.at(1), DeviceBytes(data.begin(), data.begin() + 255));
    // In a Kora4 control byte bit 0 is the toggle and bit 1 marks the last segment, so the second
    // and last segment is 1 + 2 = 0x03.
    EXPECT_EQ(writes[1].Value(0), 0x03u);
    EXPECT_EQ(writes[1].inputs.at(1), DeviceBytes(data.begin() + 255, data.end()));
    const auto initiates = m_layer.SentOf(kKora4InitiateWrite);
    ASSERT_EQ(initiates.size(), 1u);
    EXPECT_EQ(initiates[0].Value(0), 0x2200u);
    EXPECT_EQ(initiates[0].Value(2), 300u);
    for (const SDeviceSent& sent : m_layer.m_sent)
    {
        EXPECT_EQ(sent.layerNodeId, 5);
        EXPECT_EQ(sent.deviceSetCount, 1u);
    }
    EXPECT_FALSE(m_driver.HoldsLock());
}

// An initiate upload whose ReadObject fails tries the segmented read only for a code that is not
// an SDO protocol error.
TEST_F(CanThroughKora4Test, UploadFallsBackToSegmentedReadOnlyForObjectErrors)
{
    struct SCase
    {
        uint32_t failure;
        bool segmentedRead;
    };
    for (const SCase& c : {SCase{0x05040000, false}, SCase{0x05040004, false}, SCase{0x05030000, false},
                           SCase{kObjectMissing, true}, SCase{0x08000000, true}})
    {
        CGatewayCANopenToKora4 gateway;
        CScriptedDeviceLayer layer;
        CGatewayDeviceDriver driver(gateway, layer);
        layer.m_answer = [&c](const SDeviceSent& sent) {
            SDeviceAnswer answer;
            // Just the ReadObject fails. Whatever follows would succeed, so the outcome of each
            // case depends on the failure code alone.
            answer.ok = sent.commandId != kKora4ReadObject;
            answer.errorCode = answer.ok ? 0 : c.failure;
            return answer;
        };
        auto command = driver.InitiateUpload(kNode5, 0x1008, 0);
        EXPECT_EQ(layer.SentOf(kKora4InitiateRead).size(), c.segmentedRead ? 1u : 0u) << std::hex << c.failure;
        EXPECT_EQ(command->GetStatus(), c.segmentedRead ? CommandStatus::Successful : CommandStatus::Failed);
        // When the segmented read takes over, the first failure is dropped and the abort code is
        // 0. Otherwise the code of the ReadObject is passed on unchanged.
        EXPECT_EQ(ReturnOf<uint32_t>(*command, 7), c.segmentedRead ? 0 : c.failure);
        EXPECT_EQ(driver.HoldsLock(), c.segmentedRead);
        // The first attempt asks for 4 bytes, the most an expedited answer can carry.
        EXPECT_EQ(layer.SentOf(kKora4ReadObject)[0].Value(2), 4u);
    }
}

TEST_F(CanThroughKora4Test, UploadReadsDeviceSegmentsByTheirCounts)
{
    const DeviceBytes object = Counting(12);
    int reads = 0;
    m_layer.m_answer = [&](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kKora4ReadObject)
        {
            answer.ok = false;
            answer.errorCode = kObjectMissing;
        }
        if (sent.commandId == 0x70012)
        {
            // 9 bytes, then 3 as the last segment (bit 1), with a longer data block.
            const bool last = reads++ > 0;
            answer.returns[1] = {static_cast<uint8_t>(last ? 0x02 : 0x00)};
            answer.returns[2] = Bytes32(last ? 3 : 9);
            // The two 0xEE bytes lie beyond the count of 3 and must not turn up in the upload.
            answer.returns[3] =
                last ? DeviceBytes{9, 10, 11, 0xEE, 0xEE} : DeviceBytes(object.begin(), object.begin() + 9);
        }
        return answer;
    };
    ASSERT_EQ(m_driver.InitiateUpload(kNode5, 0x1008, 0)->GetStatus(), CommandStatus::Successful);
    DeviceBytes received;
    for (int segment = 0; segment < 3; ++segment)
    {
        const SUploadSegment answer = m_driver.UploadSegment(kNode5);
        ASSERT_TRUE(answer.ok) << segment;
        received.insert(received.end(), answer.data.begin(), answer.data.begin() + answer.count);
        // The first CAN segment takes 7 of the 9 bytes. The 2 left do not fill the second one, so
        // the gateway reads on and joins them with the 3 new bytes to a last segment of 5: 7 + 5 =
        // 12.
        EXPECT_EQ(answer.last, segment == 1) << segment;
        if (answer.last)
        {
            break;
        }
    }
    EXPECT_EQ(received, object);
    const auto segmentReads = m_layer.SentOf(0x70012);
    ASSERT_EQ(segmentReads.size(), 2u);
    // Input 0 of the segment read is the toggle, which starts at 0 and changes with each device
    // segment, not with each CAN segment.
    EXPECT_EQ(segmentReads[0].Value(0), 0u);
    EXPECT_EQ(segmentReads[1].Value(0), 1u);
}

// The bytes a Kora4 device sends with its InitiateSegmentedRead answer are the first of the
// upload; when they make the complete size the device has ended the transfer, and no segment is
// read from it (one read would fail, or lose the bytes that came first).
TEST(CanThroughGatewayDevice, Kora4InitiateAnswerBytesBeginTheUpload)
{
    struct SCase
    {
        const char* name;
        uint32_t completeSize;
        uint32_t dataRead;
        // Bytes of the object in the initiate's answer (beyond dataRead: not the object's).
        size_t initiateBytes;
        // The object's size; the rest comes in one device segment.
        size_t objectSize;
        size_t segmentReads;
        bool ok;
    };
    // In the first case 5 bytes come with the initiate and 7 with the segment, and the CAN side
    // gets them as 7 + 5. In the third the answer holds 11 bytes but counts 9, so the last 2 are
    // dropped. In the last one 5 bytes are counted and 3 are there, which fails at the initiate.
    const SCase cases[] = {
        {"first bytes, then a segment", 12, 5, 5, 12, 1, true},
        {"whole object in the answer", 3, 3, 3, 3, 0, true},
        {"whole object, longer data block", 9, 9, 11, 9, 0, true},
        // A size of 0 without bytes may be a size not known: the segments are read.
        {"no size, no bytes", 0, 0, 0, 6, 1, true},
        {"no bytes, all in segments", 20, 0, 0, 20, 1, true},
        {"ended with fewer bytes than announced", 5, 5, 3, 5, 0, false},
    };
    constexpr uint32_t kKora4SegmentedRead = 0x70012;
    for (const SCase& c : cases)
    {
        CGatewayCANopenToKora4 gateway;
        CScriptedDeviceLayer layer;
        CGatewayDeviceDriver driver(gateway, layer);
        const DeviceBytes object = Counting(c.objectSize);
        layer.m_answer = [&](const SDeviceSent& sent) {
            SDeviceAnswer answer;
            if (sent.commandId == kKora4ReadObject)
            {
                answer.ok = false;
                answer.errorCode = kObjectMissing;
            }
            else if (sent.commandId == kKora4InitiateRead)
            {
                answer.returns[1] = Bytes32(c.completeSize);
                answer.returns[2] = Bytes32(c.dataRead);
                answer.returns[3] = Counting(c.initiateBytes);
            }
            else if (sent.commandId == kKora4SegmentedRead)
            {
                answer.returns[1] = {0x02};
                // The segment holds what the initiate did not deliver: 12 - 5 = 7 bytes in the
                // first case.
                answer.returns[2] = Bytes32(static_cast<uint32_t>(object.size() - c.dataRead));
                answer.returns[3] = DeviceBytes(object.begin() + c.dataRead, object.end());
            }
            return answer;
        };
        auto initiate = driver.InitiateUpload(kNode5, 0x2201, 0);
        ASSERT_EQ(initiate->GetStatus(), c.ok ? CommandStatus::Successful : CommandStatus::Failed) << c.name;
        if (!c.ok)
        {
            EXPECT_EQ(ReturnOf<uint32_t>(*initiate, 7), ErrorCode::kV2BadDataSizeReceived) << c.name;
            EXPECT_FALSE(driver.HoldsLock()) << c.name;
            continue;
        }
        DeviceBytes received;
        bool last = false;
        // The largest object, 20 bytes, takes three CAN segments. The limit of 10 keeps the test
        // from hanging if the last flag never comes; the check after the loop then fails.
        for (int segment = 0; segment < 10 && !last; ++segment)
        {
            const SUploadSegment answer = driver.UploadSegment(kNode5);
            ASSERT_TRUE(answer.ok) << c.name << " " << segment;
            received.insert(received.end(), answer.data.begin(), answer.data.begin() + answer.count);
            last = answer.last;
        }
        EXPECT_TRUE(last) << c.name;
        EXPECT_EQ(received, object) << c.name;
        EXPECT_EQ(layer.SentOf(kKora4SegmentedRead).size(), c.segmentReads) << c.name;
        EXPECT_FALSE(driver.HoldsLock()) << c.name;
    }
}

TEST_F(CanThroughKora4Test, CleanupCommunicationResetsCommunicationFirst)
{
    m_layer.m_settings["NodeId"] = {4};
    m_layer.m_answer = [](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kKora4ReadObject)
        {
            answer.returns[1] = sent.Value(1) == 0 ? DeviceBytes{1} : Bytes32(0x5000);
        }
        return answer;
    };
    auto command = m_driver.Make(C::kCleanupCommunication);
    SetInput<uint32_t>(*command, 0, 1);
    EXPECT_EQ(m_driver.Run(*command), 1);
    // A Kora2 is reset only after its history has been read; here the NMT command goes first and
    // without a condition. The two reads that follow give one entry, 0x5000, which is not CAN
    // error passive, so no fault reset is sent.
    EXPECT_EQ(m_layer.SentIds(), (std::vector<uint32_t>{kKora4Nmt, kKora4ReadObject, kKora4ReadObject}));
    EXPECT_EQ(m_layer.m_sent[0].Value(0), 4u);
    EXPECT_EQ(m_layer.m_sent[0].Value(1), 0x82u);
    EXPECT_EQ(m_layer.m_sent[1].layerNodeId, 4);
}

TEST_F(CanThroughKora4Test, NmtKeepsTheCommandsLayerSettings)
{
    auto command = m_driver.Make(C::kSendNmtService);
    SetInput<uint8_t>(*command, 0, 0x81);
    SetInput<uint8_t>(*command, 1, 9);
    auto set = std::make_unique<CLayerParameterSet>();
    set->SetLayer(Layer::Device);
    const uint8_t gatewayNode = 1;
    // The entry is added before its value is set, and the set is then moved into the command's
    // stack, so it cannot be used after that.
    set->AddEntry("NodeId", &gatewayNode, 1);
    set->SetValue("NodeId", &gatewayNode, 1);
    command->GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
    EXPECT_EQ(m_driver.Run(*command), 1);
    ASSERT_EQ(m_layer.SentOf(kKora4Nmt).size(), 1u);
    const SDeviceSent sent = m_layer.SentOf(kKora4Nmt)[0];
    EXPECT_EQ(sent.Value(0), 9u);
    EXPECT_EQ(sent.Value(1), 0x81u);
    // For object access the remote node replaces the layer's node id. An NMT command names its
    // target in input 0, here node 9, so the layer setting has to keep addressing the gateway
    // device, node 1.
    EXPECT_EQ(sent.layerNodeId, 1);
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST(CanThroughGatewayDevice, StackMakesTheGatewayOfTheDevicesName)
{
    struct SCase
    {
        const char* deviceName;
        const char* producedClass;
    };
    // The names are matched without regard to case, and the suffix " P" leads to the Lumo
    // gateways. A nullptr marks a name for which no gateway is made.
    for (const SCase& c : {SCase{"KORA", "CGatewayCANopenToKora"}, SCase{"kora2", "CGatewayCANopenToKora2"},
                           SCase{"KORA4", "CGatewayCANopenToKora4"}, SCase{"KORA P", "CGatewayCANopenToLumo"},
                           SCase{"Kora2 P", "CGatewayCANopenToLumo2"}, SCase{"KORA3", nullptr}})
    {
        std::unique_ptr<CGatewayPStoDevice> gateway = CProtocolStack_CANopen::CreateDeviceGatewayByName(c.deviceName);
        ASSERT_EQ(gateway != nullptr, c.producedClass != nullptr) << c.deviceName;
        if (gateway)
        {
            EXPECT_EQ(gateway->GetUpperLayer(), Layer::Protocol);
            EXPECT_EQ(gateway->GetLowerLayer(), Layer::Device);
            auto* member = dynamic_cast<CGatewayPStoDCS*>(gateway.get());
            ASSERT_NE(member, nullptr);
            auto clone = member->Clone();
            ASSERT_NE(clone, nullptr);
            // Dereferencing makes typeid compare the dynamic types, so a Clone inherited from a
            // base class that made a base object would be noticed.
            EXPECT_EQ(typeid(*clone), typeid(*member)) << c.producedClass;
        }
    }
}
}
