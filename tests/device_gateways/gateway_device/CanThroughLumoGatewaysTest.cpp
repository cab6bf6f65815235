// The gateways through a Lumo ("KORA P") or Lumo2 ("KORA2 P") gateway device against a scripted
// device layer: the port number and network on every device command, the COB-ID range, the
// device segments of each family, the size reported by a segmented upload, the Lumo2 network
// indication and SetTimeout.
#include "core/error/ErrorCodes.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo.h"
#include "device_gateways/gateway_device/GatewayCANopenToLumo2.h"
#include "tests/device_gateways/gateway_device/GatewayDeviceDriver.h"

#include <gtest/gtest.h>

namespace
{
using namespace GatewayDeviceTests;
using C = CCommand_PS_CANopen;

// Lumo device commands.
constexpr uint32_t kLumoReadObject = 0x10010;
constexpr uint32_t kLumoWriteObject = 0x10011;
constexpr uint32_t kLumoInitiateRead = 0x10012;
constexpr uint32_t kLumoSegmentRead = 0x10014;
constexpr uint32_t kLumoSegmentWrite = 0x10015;
// Lumo2 device commands.
constexpr uint32_t kLumo2ReadObject = 0x30010;
constexpr uint32_t kLumo2WriteObject = 0x30011;
constexpr uint32_t kLumo2InitiateRead = 0x30012;
constexpr uint32_t kLumo2InitiateWrite = 0x30013;
constexpr uint32_t kLumo2SegmentRead = 0x30014;
constexpr uint32_t kLumo2SegmentWrite = 0x30015;
constexpr uint32_t kLumo2SendCanFrame = 0x30020;
constexpr uint32_t kLumo2RequestCanFrame = 0x30021;
constexpr uint32_t kLumo2ReadCanFrame = 0x30022;

// 0x605 is 0x600 plus node 5. The driver subtracts 0x80 from it for the second COB-ID of a
// transfer (0x585), and the tests expect the bare 5 as the node on the device commands.
constexpr uint32_t kNode5 = 0x605;

// Fixture for a Lumo gateway whose device handle has port 3, so that a 3 in input 0 of a device
// command can only have come from the setting.
class CanThroughLumoTest : public ::testing::Test
{
protected:
    // The value is a single byte because the scripted layer hands out a setting only when its
    // stored size equals the size asked for.
    CanThroughLumoTest() { m_layer.m_settings["PortNumber"] = {3}; }

    CGatewayCANopenToLumo m_gateway;
    CScriptedDeviceLayer m_layer;
    // The driver keeps references to the two members above, so they are declared first and are
    // destroyed after it.
    CGatewayDeviceDriver m_driver{m_gateway, m_layer};
};

// 70 bytes: a 63-byte device segment when the ninth CAN segment is in, the last 7 with the tenth,
// marked as the last (bit 7), without which the device would never write the object.
TEST_F(CanThroughLumoTest, DownloadSendsDeviceSegmentsOf63Bytes)
{
    // Holds, for each device write, how many CAN segments had been started by then. The counter
    // goes up before a segment is run, so it includes the segment that caused the write: 9 * 7 =
    // 63 bytes at the first, 70 at the second.
    std::vector<size_t> segmentsAtWrite;
    size_t canSegments = 0;
    // The script runs inside the gateway's call to the layer and captures locals by reference, so
    // no device command may run once the test body has returned.
    m_layer.m_answer = [&](const SDeviceSent& sent) {
        if (sent.commandId == kLumoSegmentWrite)
        {
            segmentsAtWrite.push_back(canSegments);
        }
        return SDeviceAnswer();
    };
    const DeviceBytes data = Counting(70);
    // In a segmented initiate the data bytes are the object's size, here 70 as 46 00 00 00, and
    // not its content.
    ASSERT_EQ(m_driver.InitiateDownload(kNode5, 0x2000, 1, false, true, 0, Bytes32(70))->GetStatus(),
              CommandStatus::Successful);
    const auto failed = m_driver.DownloadSegments(kNode5, data, [&] { ++canSegments; });
    ASSERT_FALSE(failed) << "segment " << canSegments;
    const auto writes = m_layer.SentOf(kLumoSegmentWrite);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(segmentsAtWrite, (std::vector<size_t>{9, 10}));
    // Input 1 joins the length and the last mark in one byte: 63 without bit 7 for the first
    // write, 0x80 + 7 = 0x87 for the second.
    EXPECT_EQ(writes[0].Value(1), 63u);
    EXPECT_EQ(writes[0].inputs.at(2), DeviceBytes(data.begin(), data.begin() + 63));
    EXPECT_EQ(writes[1].Value(1), 0x87u);
    EXPECT_EQ(writes[1].inputs.at(2), DeviceBytes(data.begin() + 63, data.end()));
    // This covers the command that opened the transfer as well as the two segment writes; each has
    // the port in input 0.
    for (const SDeviceSent& sent : m_layer.m_sent)
    {
        EXPECT_EQ(sent.Value(0), 3u);
    }
    // The first command sent addresses the object, and its input 3 is the node taken from COB-ID
    // 0x605.
    EXPECT_EQ(m_layer.m_sent[0].Value(3), 5u);
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST(CanThroughLumo, MissingPortNumberOrForeignCobIdSendsNothing)
{
    struct SCase
    {
        bool hasPort;
        uint32_t cobId;
    };
    // The two COB-ID cases do have a port, so the COB-ID alone must cause the refusal. 0x5FF lies
    // just below 0x600, and 0x680 just above 0x67F, which would be node 127.
    for (const SCase& c : {SCase{false, kNode5}, SCase{true, 0x680}, SCase{true, 0x5FF}})
    {
        // A new gateway and layer for each case keep a lock or a recorded command of one case out
        // of the next.
        CGatewayCANopenToLumo gateway;
        CScriptedDeviceLayer layer;
        if (c.hasPort)
        {
            layer.m_settings["PortNumber"] = {1};
        }
        CGatewayDeviceDriver driver(gateway, layer);
        // Expedited and segmented downloads are both tried, since each must be refused before a
        // device command goes out.
        for (const bool expedited : {true, false})
        {
            auto command = driver.InitiateDownload(c.cobId, 0x2000, 0, expedited, true, 0, Bytes32(4));
            EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*command), ErrorCode::kBadParameter) << std::hex << c.cobId;
        }
        auto upload = driver.InitiateUpload(c.cobId, 0x1000, 0);
        EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*upload), ErrorCode::kBadParameter);
        // Checked after two downloads and an upload, so it shows that none of the three reached
        // the device layer, and the next line that none left the lock behind.
        EXPECT_TRUE(layer.m_sent.empty());
        EXPECT_FALSE(driver.HoldsLock());
    }
}

TEST_F(CanThroughLumoTest, SegmentedUploadReportsTheObjectsSizeAndEndsOnTheLastBit)
{
    int reads = 0;
    m_layer.m_answer = [&reads](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        // The plain read is refused with 0x06070010; the test then expects the gateway to open a
        // segmented read with kLumoInitiateRead instead of failing the upload.
        if (sent.commandId == kLumoReadObject)
        {
            answer.ok = false;
            answer.errorCode = 0x06070010;
        }
        if (sent.commandId == kLumoInitiateRead)
        {
            // Reported size, 300 as 2C 01 00 00. The script delivers just 13 bytes afterwards, so
            // the upload has to end on the last bit and not on this size.
            answer.returns[1] = Bytes32(300);
        }
        if (sent.commandId == kLumoSegmentRead)
        {
            // Eight bytes, then 5 as the last (0x85).
            answer.returns[1] = {static_cast<uint8_t>(reads++ == 0 ? 0x08 : 0x85)};
            // The line above has already raised reads, so the first segment is seen here as 1 and
            // gets 8 bytes; the second is seen as 2 and gets 5. Swapping the two lines would break
            // the pairing of length and data.
            answer.returns[2] = Counting(reads == 1 ? 8 : 5);
        }
        return answer;
    };
    auto initiate = m_driver.InitiateUpload(kNode5, 0x1008, 0);
    ASSERT_EQ(initiate->GetStatus(), CommandStatus::Successful);
    // Returns 1 and 2 mark a segmented answer with a size, and return 6 holds that size in its
    // four bytes.
    EXPECT_EQ(ReturnOf<uint32_t>(*initiate, 1), 0u);
    EXPECT_EQ(ReturnOf<uint32_t>(*initiate, 2), 1u);
    EXPECT_EQ(ReturnBytesOf(*initiate, 6), Bytes32(300));
    ASSERT_EQ(m_layer.SentOf(kLumoInitiateRead).size(), 1u);
    EXPECT_EQ(m_layer.SentOf(kLumoInitiateRead)[0].Value(0), 3u);

    std::vector<uint32_t> counts;
    // The bound of four keeps a gateway that never reports a last segment from hanging the test;
    // the counts below would then differ.
    for (int segment = 0; segment < 4; ++segment)
    {
        const SUploadSegment answer = m_driver.UploadSegment(kNode5);
        ASSERT_TRUE(answer.ok);
        counts.push_back(answer.count);
        if (answer.last)
        {
            break;
        }
    }
    // 8 bytes give a CAN segment of 7; 1 left and 5 more make 6, the last.
    EXPECT_EQ(counts, (std::vector<uint32_t>{7, 6}));
    EXPECT_EQ(m_layer.SentOf(kLumoSegmentRead).size(), 2u);
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughLumoTest, UploadSegmentWhosePortCannotBeFoundFails)
{
    // The plain read fails without an error code while the other commands succeed, which leaves
    // the upload open for segments.
    m_layer.m_answer = [](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        answer.ok = sent.commandId != kLumoReadObject;
        return answer;
    };
    ASSERT_EQ(m_driver.InitiateUpload(kNode5, 0x1008, 0)->GetStatus(), CommandStatus::Successful);
    // The setting goes away between the initiate and the first segment. The failure below shows
    // that the port is looked up again for the segment and not remembered from the initiate.
    m_layer.m_settings.erase("PortNumber");
    const SUploadSegment segment = m_driver.UploadSegment(kNode5);
    EXPECT_FALSE(segment.ok);
    // The abort code comes from the gateway itself, as no segment read was sent. The failure also
    // releases the lock that the open upload held.
    EXPECT_EQ(segment.abortCode, ErrorCode::kBadParameter);
    EXPECT_TRUE(m_layer.SentOf(kLumoSegmentRead).empty());
    EXPECT_FALSE(m_driver.HoldsLock());
}

TEST_F(CanThroughLumoTest, NetworkIndicationAndReadCanFrameAreNotLumos)
{
    // The indication is answered with success (1) although nothing is sent, while the frame read
    // is refused (0). Neither reaches the device layer.
    auto indication = m_driver.Make(C::kNetworkIndication);
    EXPECT_EQ(m_driver.Run(*indication), 1);
    auto readFrame = m_driver.Make(C::kReadCanFrame);
    EXPECT_EQ(m_driver.Run(*readFrame), 0);
    EXPECT_TRUE(m_layer.m_sent.empty());
}

// Fixture for a Lumo2 gateway whose handle names remote network 7, a value that differs from the
// network 2 given by the indication and from the fallback 0, so the tests can tell where a network
// came from.
class CanThroughLumo2Test : public ::testing::Test
{
protected:
    // Two bytes, unlike the one-byte port number of Lumo; a setting of another size would be
    // refused by the scripted layer.
    CanThroughLumo2Test() { m_layer.m_settings["RemoteNetworkId"] = Bytes16(7); }

    // Runs a network indication for the COB-ID pair of node 1 and returns the command, so that its
    // returns can be read. The widths of inputs 2 and 3 follow from the parameter types through
    // SetInput, two bytes and one byte; changing a type here changes the bytes set.
    std::unique_ptr<CCommand_PS_CANopen> Indicate(uint16_t network, uint8_t node)
    {
        auto command = m_driver.Make(C::kNetworkIndication);
        SetInput<uint32_t>(*command, 0, 0x601);
        SetInput<uint32_t>(*command, 1, 0x581);
        SetInput(*command, 2, network);
        SetInput(*command, 3, node);
        m_driver.Run(*command);
        return command;
    }

    CGatewayCANopenToLumo2 m_gateway;
    CScriptedDeviceLayer m_layer;
    CGatewayDeviceDriver m_driver{m_gateway, m_layer};
};

// After the indication the owner's transfer goes to network 2, node 5 whatever its COB-ID says;
// the transfer ends the indication.
TEST_F(CanThroughLumo2Test, NetworkIndicationAddressesTheNextTransfer)
{
    // Node 5 is not the node of COB-ID 0x601, so the first write shows whether the indication or
    // the COB-ID was used.
    auto indication = Indicate(2, 5);
    ASSERT_EQ(indication->GetStatus(), CommandStatus::Successful);
    EXPECT_EQ(ReturnOf<uint16_t>(*indication, 1), 2u);
    EXPECT_EQ(ReturnOf<uint8_t>(*indication, 2), 5u);
    // The indication keeps the lock until the transfer that it announces; it sends no device
    // command itself.
    EXPECT_TRUE(m_driver.HoldsLock());
    EXPECT_TRUE(m_layer.m_sent.empty());

    ASSERT_EQ(m_driver.InitiateDownload(0x601, 0x2000, 1, true, false, 0, {1, 2, 3, 4})->GetStatus(),
              CommandStatus::Successful);
    // The same download again, now without an indication before it.
    ASSERT_EQ(m_driver.InitiateDownload(0x601, 0x2000, 1, true, false, 0, {1, 2, 3, 4})->GetStatus(),
              CommandStatus::Successful);
    const auto writes = m_layer.SentOf(kLumo2WriteObject);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].Value(0), 2u);
    EXPECT_EQ(writes[0].Value(1), 5u);
    EXPECT_EQ(writes[0].Value(2), 0x2000u);
    // The second write falls back to the handle's network 7 and to node 1 from COB-ID 0x601, which
    // shows that the first transfer used up the indication.
    EXPECT_EQ(writes[1].Value(0), 7u);
    EXPECT_EQ(writes[1].Value(1), 1u);
    EXPECT_FALSE(m_driver.HoldsLock());
}

// The answer's data bytes are the object's size; a size that would have fitted the answer (a
// device sending zeros) is no size, so that the CANopen side does not take the object as empty.
TEST(CanThroughLumo2, SegmentedTransferRequiredOpensTheUploadAtOnce)
{
    struct SCase
    {
        uint32_t sizeBytes;
        uint32_t sizeIndicated;
    };
    // The limit is the four data bytes of an answer: 9 and 5 exceed it and are passed on as sizes,
    // while 0 and 4 do not and are reported as not indicated, with zero data bytes.
    for (const SCase& c : {SCase{9, 1}, SCase{5, 1}, SCase{0, 0}, SCase{4, 0}})
    {
        CGatewayCANopenToLumo2 gateway;
        CScriptedDeviceLayer layer;
        CGatewayDeviceDriver driver(gateway, layer);
        layer.m_settings["RemoteNetworkId"] = Bytes16(1);
        layer.m_answer = [&c](const SDeviceSent& sent) {
            SDeviceAnswer answer;
            // The read fails, yet its return 1 carries the size; the scripted layer sets returns
            // on a failed command too.
            if (sent.commandId == kLumo2ReadObject)
            {
                answer.ok = false;
                answer.errorCode = CGatewayPStoDCS::kSegmentedTransferRequired;
                answer.returns[1] = Bytes32(c.sizeBytes);
            }
            if (sent.commandId == kLumo2SegmentRead)
            {
                // Lumo2 answers the length and the control byte in separate returns, 9 and 0x02
                // (the last bit), where Lumo puts both in one byte.
                answer.returns[1] = {9};
                answer.returns[2] = {0x02};
                answer.returns[3] = Counting(9);
            }
            return answer;
        };
        auto initiate = driver.InitiateUpload(kNode5, 0x1008, 0);
        ASSERT_EQ(initiate->GetStatus(), CommandStatus::Successful) << c.sizeBytes;
        EXPECT_EQ(ReturnOf<uint32_t>(*initiate, 1), 0u) << c.sizeBytes;
        EXPECT_EQ(ReturnOf<uint32_t>(*initiate, 2), c.sizeIndicated) << c.sizeBytes;
        EXPECT_EQ(ReturnBytesOf(*initiate, 6), Bytes32(c.sizeIndicated != 0 ? c.sizeBytes : 0)) << c.sizeBytes;
        EXPECT_EQ(ReturnOf<uint32_t>(*initiate, 7), 0u) << c.sizeBytes;
        // The refused read has already opened the upload on the device, so no separate initiate
        // may follow it.
        EXPECT_TRUE(layer.SentOf(kLumo2InitiateRead).empty()) << c.sizeBytes;

        // One device segment of 9 bytes feeds two CAN segments, 7 bytes and then 2 with the last
        // mark. The second is served from what the gateway still holds, hence the single segment
        // read.
        const SUploadSegment first = driver.UploadSegment(kNode5);
        const SUploadSegment second = driver.UploadSegment(kNode5);
        ASSERT_EQ(layer.SentOf(kLumo2SegmentRead).size(), 1u) << c.sizeBytes;
        EXPECT_EQ(layer.SentOf(kLumo2SegmentRead)[0].Value(0), 0u) << c.sizeBytes;
        EXPECT_EQ(first.count, 7u) << c.sizeBytes;
        EXPECT_EQ(second.count, 2u) << c.sizeBytes;
        EXPECT_TRUE(second.last) << c.sizeBytes;
        EXPECT_FALSE(driver.HoldsLock()) << c.sizeBytes;
    }
}

TEST_F(CanThroughLumo2Test, DeviceWriting200Of255ShrinksTheSegments)
{
    // Makes the device take 200 bytes of the first segment and the whole of each later one; input
    // 0 of the write is the length offered.
    bool first = true;
    m_layer.m_answer = [&first](const SDeviceSent& sent) {
        SDeviceAnswer answer;
        if (sent.commandId == kLumo2SegmentWrite)
        {
            answer.returns[1] = {static_cast<uint8_t>(first ? 200 : sent.Value(0))};
            first = false;
        }
        return answer;
    };
    // 600 bytes go out as 255, 200 and 200 offered. Of the first, 55 are not taken and must be
    // sent again.
    EXPECT_EQ(m_driver.Download(kNode5, 0x2000, 0, Counting(600)), 0u);
    const auto writes = m_layer.SentOf(kLumo2SegmentWrite);
    // 255 offered, 200 taken; then 200 at a time, the last with the last bit.
    ASSERT_EQ(writes.size(), 3u);
    // In the control bytes bit 0 alternates from segment to segment and bit 1 marks the last:
    // 0x00, 0x01, then 0x02 for the third, where bit 0 is back at 0.
    EXPECT_EQ(writes[0].Value(0), 255u);
    EXPECT_EQ(writes[0].Value(1), 0x00u);
    std::vector<uint32_t> lengths;
    std::vector<uint32_t> controls;
    for (size_t position = 1; position < writes.size(); ++position)
    {
        lengths.push_back(writes[position].Value(0));
        controls.push_back(writes[position].Value(1));
    }
    EXPECT_EQ(lengths, (std::vector<uint32_t>{200, 200}));
    EXPECT_EQ(controls, (std::vector<uint32_t>{0x01, 0x02}));
    // The second write starts at byte 200, not 255. Counting repeats after 256 bytes, so a shift
    // of 55 would show in the compared content.
    const DeviceBytes data = Counting(600);
    EXPECT_EQ(writes[1].inputs.at(2), DeviceBytes(data.begin() + 200, data.begin() + 400));
    EXPECT_EQ(writes[2].inputs.at(2), DeviceBytes(data.begin() + 400, data.end()));
    const auto initiates = m_layer.SentOf(kLumo2InitiateWrite);
    ASSERT_EQ(initiates.size(), 1u);
    // Network 7 comes from the handle's setting, node 5 from the COB-ID, and input 4 is the size
    // of the whole object.
    EXPECT_EQ(initiates[0].Value(0), 7u);
    EXPECT_EQ(initiates[0].Value(1), 5u);
    EXPECT_EQ(initiates[0].Value(4), 600u);
}

TEST(CanThroughLumo2, ReadsWithoutRemoteNetworkGoToNetworkZeroSendsFail)
{
    CGatewayCANopenToLumo2 gateway;
    CScriptedDeviceLayer layer;
    CGatewayDeviceDriver driver(gateway, layer);
    // The layer has no RemoteNetworkId here. Requesting and reading a frame then use network 0,
    // whereas sending one is refused.
    auto request = driver.Make(C::kRequestCanFrame);
    SetInput<uint32_t>(*request, 0, 0x181);
    SetInput<uint8_t>(*request, 1, 4);
    // Answers each command with two data bytes, fewer than the 4 and 3 asked for, to show that the
    // gateway fills the rest with zeros.
    layer.m_answer = [](const SDeviceSent&) {
        SDeviceAnswer answer;
        answer.returns[1] = {0xAA, 0xBB};
        return answer;
    };
    EXPECT_EQ(driver.Run(*request), 1);
    ASSERT_EQ(layer.SentOf(kLumo2RequestCanFrame).size(), 1u);
    EXPECT_EQ(layer.SentOf(kLumo2RequestCanFrame)[0].Value(0), 0u);
    EXPECT_EQ(layer.SentOf(kLumo2RequestCanFrame)[0].Value(1), 0x181u);
    EXPECT_EQ(ReturnBytesOf(*request, 0), (DeviceBytes{0xAA, 0xBB, 0, 0}));

    auto read = driver.Make(C::kReadCanFrame);
    // Bit 24 of this COB-ID does not reach the device, which gets 0x381.
    SetInput<uint32_t>(*read, 0, 0x1000381);
    SetInput<uint8_t>(*read, 1, 3);
    SetInput<uint32_t>(*read, 2, 250);
    EXPECT_EQ(driver.Run(*read), 1);
    ASSERT_EQ(layer.SentOf(kLumo2ReadCanFrame).size(), 1u);
    // A copy, because SentOf returns its vector by value and a reference to an element would
    // dangle after this statement.
    const SDeviceSent readSent = layer.SentOf(kLumo2ReadCanFrame)[0];
    EXPECT_EQ(readSent.Value(0), 0u);
    EXPECT_EQ(readSent.Value(1), 0x381u);
    EXPECT_EQ(readSent.Value(2), 3u);
    EXPECT_EQ(readSent.Value(3), 250u);
    EXPECT_EQ(ReturnBytesOf(*read, 0), (DeviceBytes{0xAA, 0xBB, 0}));

    auto send = driver.Make(C::kSendCanFrame);
    SetInput<uint32_t>(*send, 0, 0x201);
    SetInput<uint8_t>(*send, 1, 2);
    SetInputBytes(*send, 2, {1, 2});
    // Without a network the send fails before a device command goes out, and the lock is free
    // again afterwards.
    EXPECT_EQ(driver.Run(*send), 0);
    EXPECT_EQ(CGatewayDeviceDriver::ErrorOf(*send), ErrorCode::kBadParameter);
    EXPECT_TRUE(layer.SentOf(kLumo2SendCanFrame).empty());
    EXPECT_FALSE(driver.HoldsLock());
}

TEST(CanThroughLumo2, SetTimeoutWritesTheObjectOfStackAndInterface)
{
    struct SCase
    {
        bool lumo2;
        const char* stackName;
        const char* interfaceName;
        uint16_t index;
    };
    // Index 0 stands for a pair of names without a timeout object: SetTimeout must then return
    // false and send nothing. The empty interface name makes the layer report that it cannot be
    // read.
    for (const SCase& c : {SCase{true, "CANopen", "IXXAT_0", 0x2007}, SCase{true, "ZELTO SERIAL V2", "RS232", 0x2005},
                           SCase{true, "ZELTO SERIAL V2", "USB", 0x2006}, SCase{true, "canopen", "USB", 0},
                           SCase{true, "CANopen", "", 0}, SCase{false, "INFOTEAM SERIAL", "RS232", 0x5005},
                           SCase{false, "INFOTEAM SERIAL", "USB", 0}})
    {
        std::unique_ptr<CGatewayPStoDCS> gateway;
        if (c.lumo2)
        {
            gateway = std::make_unique<CGatewayCANopenToLumo2>();
        }
        else
        {
            gateway = std::make_unique<CGatewayCANopenToLumo>();
        }
        CScriptedDeviceLayer layer;
        layer.m_stackName = c.stackName;
        layer.m_interfaceName = c.interfaceName;
        // Neither a port nor a remote network is set, so the zeros expected below do not come from
        // the handle's settings.
        layer.m_settings["NodeId"] = {6};
        EXPECT_EQ(gateway->SetTimeout(&layer, CScriptedDeviceLayer::kHandle, 300), c.index != 0) << c.stackName;
        ASSERT_EQ(layer.m_sent.size(), c.index != 0 ? 1u : 0u) << c.stackName << " " << c.interfaceName;
        if (c.index != 0)
        {
            const SDeviceSent& sent = layer.m_sent[0];
            EXPECT_EQ(sent.commandId, c.lumo2 ? kLumo2WriteObject : kLumoWriteObject);
            // Network or port 0, the gateway device's own node.
            EXPECT_EQ(sent.Value(0), 0u);
            // The two families order their inputs differently: Lumo2 has the node in input 1 and
            // the index in 2, Lumo the index in 1 and the node in 3.
            EXPECT_EQ(sent.Value(c.lumo2 ? 1 : 3), 6u);
            EXPECT_EQ(sent.Value(c.lumo2 ? 2 : 1), c.index);
            // The timeout is written as two bytes, 300 as 2C 01.
            EXPECT_EQ(sent.inputs.at(4), Bytes16(300));
        }
    }
}
}
