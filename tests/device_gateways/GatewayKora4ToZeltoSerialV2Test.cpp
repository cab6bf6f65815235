// CGatewayKora4ToZeltoSerialV2 against a scripted protocol stack layer: the requests it builds,
// the answers it accepts and refuses, the node id, the hand-over of the layer parameter stack and
// the keeping and ending of segmented transfers.
#include "core/command/Command_PS.h"
#include "core/layer/LayerManagerBase.h"
#include "device/Command_DCS_Kora4.h"
#include "device_gateways/serial_canopen/GatewayKora4ToZeltoSerialV2.h"
#include "tests/device_gateways/ScriptedSerialLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace
{
using Gateway = CGatewayKora4ToZeltoSerialV2;
// Handed to Execute by Run, so the commands in these tests all go to the scripted layer under this
// one handle.
constexpr uint32_t kPsHandle = CScriptedSerialLayer::kPsHandle;
// Compared with the commandId of a sent entry, not with its opCode: an abort is told from a
// request by its command.
constexpr uint32_t kAbortCommand = CScriptedSerialLayer::kV2Abort;

// Holds one gateway and one scripted layer per test. A test queues answers in m_answers, runs
// commands through the gateway and then looks at m_sent, where requests and abort commands are
// recorded together. GoogleTest builds a new fixture for each TEST_F, so an open transfer, a lock
// or a setting lasts from command to command within a test but does not reach the next test.
class GatewayKora4ToZeltoSerialV2Test : public ::testing::Test
{
protected:
    // The command gets a plain pointer to the fixture's gateway, so commands made here share its
    // lock and its transfer state. That sharing is what lets a segment command continue what a
    // separate initiate command began.
    std::unique_ptr<CCommand_DCS_Kora4> Command(uint32_t id)
    {
        auto command = std::make_unique<CCommand_DCS_Kora4>(id);
        command->SetGateway(&m_gateway);
        return command;
    }

    // The length handed over is sizeof(TValue), so callers name the type: Set<uint16_t>(c, 0,
    // 0x6064) passes 2 bytes, while a deduced int would pass 4.
    template <class TValue>
    static void Set(CCommandRoot& command, int index, TValue value)
    {
        command.SetParameterData(index, &value, sizeof(value));
    }

    bool Run(CCommandRoot& command) { return command.Execute(&m_layer, kPsHandle, 0) != 0; }

    // Starts from 0, the value the tests expect of a command that succeeded.
    static uint32_t CodeOf(const CCommandRoot& command)
    {
        uint32_t code = 0;
        command.GetErrorCode(&code);
        return code;
    }

    // "none" covers two cases, no error info at all and error info without a producer. The tests
    // expect it for codes that come from the device or the layer below, so it does not mean
    // success and has to be read together with CodeOf.
    static CStdStr ProducerOf(const CCommandRoot& command)
    {
        const CErrorInfo* info = command.GetResultErrorInfo();
        return info != nullptr && info->GetProducer() != nullptr ? info->GetProducer()->GetProducerName() : "none";
    }

    // The value is zeroed first, so bytes that the call does not write read as 0. A return that
    // was never filled therefore looks the same as a returned 0.
    static uint32_t ReturnU32(const CCommandRoot& command, int index)
    {
        uint32_t value = 0;
        command.GetReturnParameterData(index, &value, sizeof(value));
        return value;
    }

    // Takes the size from the command's own return length, so a test also notices bytes too many
    // or too few, not just wrong ones.
    static Bytes ReturnBytes(const CCommandRoot& command, int index)
    {
        Bytes bytes(command.GetReturnParameterLength(index));
        // data() of an empty vector may be null, so nothing is fetched for a return of length 0.
        if (!bytes.empty())
        {
            command.GetReturnParameterData(index, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        return bytes;
    }

    // An initiated read of an object of completeSize bytes whose first answer carries the bytes.
    void InitiateRead(uint32_t completeSize, const Bytes& first)
    {
        // Layout of an initiating answer: 4 bytes error code, 4 bytes object size, 1 byte count,
        // then the counted bytes. InitiateRead(16, Bytes(6, 9)) gives 4 + 4 + 1 + 6 = 15 bytes.
        // The count is one byte, so first must not be longer than 255.
        m_layer.m_answers.push_back({true, Concat({Le32(0), Le32(completeSize), {static_cast<uint8_t>(first.size())},
                                                   first})});
        auto initiate = Command(Gateway::kInitiateSegmentedRead);
        // A failed ASSERT leaves only this helper, not the test that called it; the test runs on
        // and its later checks fail as well.
        ASSERT_TRUE(Run(*initiate)) << std::hex << CodeOf(*initiate);
    }

    // The last request proper. After a transfer has ended, m_sent.back() is the abort command, so
    // tests that look at a final segment request use this instead.
    const SSent& LastRequest() const { return m_layer.LastRequest(); }
    size_t AbortsSent() const { return m_layer.AbortsSent(); }

    CScriptedSerialLayer m_layer;
    Gateway m_gateway;
};
}

TEST_F(GatewayKora4ToZeltoSerialV2Test, RequestsCarryTheNodeIdOpcodeFieldsAndKeepLock)
{
    // No "NodeId" anywhere: node 0.
    auto read = Command(Gateway::kReadObject);
    Set<uint16_t>(*read, 0, 0x6064);
    Set<uint8_t>(*read, 1, 2);
    // Error code 0, then the four data bytes; return 1 below is the data without the code.
    m_layer.m_answers.push_back({true, Concat({Le32(0), {1, 2, 3, 4}})});
    ASSERT_TRUE(Run(*read));
    EXPECT_EQ(m_layer.m_sent.back().opCode, 0x60);
    // Node 0, then the index with its low byte first (0x6064 as 64 60), then subindex 2.
    EXPECT_EQ(m_layer.m_sent.back().data, (Bytes{0x00, 0x64, 0x60, 0x02}));
    // A single exchange does not hold the lock; the segmented commands further down expect 1 here.
    EXPECT_EQ(m_layer.m_sent.back().keepLock, 0);
    EXPECT_EQ(ReturnBytes(*read, 1), (Bytes{1, 2, 3, 4}));

    // The gateway's own setting, then a layer-3 value of the command before it (255 unchanged).
    ASSERT_TRUE(m_gateway.GetParameterSet()->AddEntry("NodeId", "\x01", 1));
    const uint8_t three = 3;
    // Replaces the 1 that the entry was added with, so a 3 in the request shows that the current
    // value is sent.
    ASSERT_TRUE(m_gateway.SetParameterValue("NodeId", &three, 1));
    m_layer.m_answers.push_back({true, Concat({Le32(0), Le32(0)})});
    ASSERT_TRUE(Run(*read));
    EXPECT_EQ(m_layer.m_sent.back().data[0], 3);
    // The one-byte 255 overrides the gateway's 3. The two-byte {7, 0} does not have the width of a
    // node id and is passed over, so the gateway's 3 goes out again.
    const struct
    {
        Bytes value;
        uint8_t sent;
    } layerValues[] = {{{255}, 255}, {{7, 0}, 3}};
    for (const auto& item : layerValues)
    {
        auto command = Command(Gateway::kReadObject);
        auto set = std::make_unique<CLayerParameterSet>();
        set->SetLayer(Layer::Device);
        set->AddEntry("NodeId", item.value.data(), static_cast<uint32_t>(item.value.size()));
        // Adding and setting use the same bytes, so the expected node does not depend on which of
        // the two the gateway reads.
        set->SetValue("NodeId", item.value.data(), static_cast<uint32_t>(item.value.size()));
        command->GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
        m_layer.m_answers.push_back({true, Concat({Le32(0), Le32(0)})});
        ASSERT_TRUE(Run(*command));
        EXPECT_EQ(m_layer.m_sent.back().data[0], item.sent) << item.value.size();
    }

    // WriteObject sends dataSize bytes of the data in a four-byte field filled with zeros, however
    // long the data input is.
    const struct
    {
        Bytes data;
        uint32_t dataSize;
        Bytes field;
    } writes[] = {
        {{0xAA, 0xBB}, 2, {0xAA, 0xBB, 0x00, 0x00}},
        {{0xAA, 0xBB, 0xCC, 0xDD}, 2, {0xAA, 0xBB, 0x00, 0x00}},
        {{0xAA, 0xBB, 0xCC, 0xDD}, 3, {0xAA, 0xBB, 0xCC, 0x00}},
        {{0xAA}, 4, {0xAA, 0x00, 0x00, 0x00}},
    };
    // In the second row the data input has 4 bytes but dataSize is 2, so CC DD must not reach the
    // device. In the last row dataSize is 4 but only AA exists, and the other three bytes must be
    // zeros.
    for (const auto& item : writes)
    {
        SCOPED_TRACE(item.dataSize);
        auto write = Command(Gateway::kWriteObject);
        Set<uint16_t>(*write, 0, 0x2200);
        Set<uint8_t>(*write, 1, 1);
        write->SetParameterData(2, item.data.data(), static_cast<uint32_t>(item.data.size()));
        Set<uint32_t>(*write, 3, item.dataSize);
        m_layer.m_answers.push_back({true, Le32(0)});
        ASSERT_TRUE(Run(*write));
        EXPECT_EQ(m_layer.m_sent.back().opCode, 0x68);
        // The leading 3 is the gateway setting made above. The data is 4 + 4 = 8 bytes in each
        // row, and dataSize itself is not part of it.
        EXPECT_EQ(m_layer.m_sent.back().data, Concat({{3, 0x00, 0x22, 0x01}, item.field}));
    }

    auto nmt = Command(Gateway::kSendNMTService);
    Set<uint16_t>(*nmt, 0, 5);
    Set<uint16_t>(*nmt, 1, 0x01);
    m_layer.m_answers.push_back({true, Le32(0)});
    ASSERT_TRUE(Run(*nmt));
    EXPECT_EQ(m_layer.m_sent.back().opCode, 0x70);
    // Both inputs go out as 16-bit values, low byte first. The gateway's node id 3 is not put in
    // front: the node here is the command's own first input.
    EXPECT_EQ(m_layer.m_sent.back().data, (Bytes{5, 0, 1, 0}));
}

TEST_F(GatewayKora4ToZeltoSerialV2Test, LayerParameterStackGoesDownWithoutTheDeviceSet)
{
    auto read = Command(Gateway::kReadObject);
    // One set that must be dropped and one that must pass, so that neither forwarding the whole
    // stack nor forwarding nothing could meet the check.
    for (const int layer : {Layer::Device, Layer::Protocol})
    {
        auto set = std::make_unique<CLayerParameterSet>();
        set->SetLayer(layer);
        read->GetLayerParameterStack()->AddLayerParameterSet(std::move(set));
    }
    // The owner belongs to the stack rather than to one of its sets, so it has to arrive below
    // even though the device set is taken out.
    read->GetLayerParameterStack()->SetLockOwner(4711);
    m_layer.m_answers.push_back({true, Concat({Le32(0), Le32(0)})});
    ASSERT_TRUE(Run(*read));
    EXPECT_EQ(m_layer.m_sent.back().setLayers, (std::vector<int>{Layer::Protocol}));
    EXPECT_EQ(m_layer.m_sent.back().lockOwner, 4711u);
}

// Answers a command refuses, and requests it refuses before sending.
TEST_F(GatewayKora4ToZeltoSerialV2Test, WrongAnswersAndRefusedRequestsFailWithACode)
{
    // One row per refusal. Length errors follow from the layouts: a ReadObject answer needs 4 + 4
    // bytes, so 7 is too short, and an initiating answer needs at least 4 + 4 + 1 = 9. In the
    // later rows the count byte disagrees with its surroundings: 10 counted but 4 present, 4
    // counted for an object of 2, and 2 counted with 4 present.
    const struct
    {
        const char* what;
        uint32_t commandId;
        // Left empty where the command's unset inputs will do; the loop tests it before the call,
        // since calling an empty std::function throws.
        std::function<void(CCommandRoot&)> inputs;
        // An answer that starts with false is a failed exchange, and its third value is the error
        // the layer reports. That code is passed up as it is; if it is 0, the gateway puts in its
        // own 0x10000014 so that the failure still has a code.
        std::vector<SAnswer> answers;
        uint32_t code;
        const char* producer;
        // Abort commands count too: 0 means refused before sending, 1 the request alone, and 2 an
        // initiating request followed by the abort that gives up the transfer.
        size_t sent;
    } cases[] = {
        {"ReadObject answer of 7 bytes", Gateway::kReadObject, {}, {{true, Bytes(7, 0)}}, 0x34000004,
         "GatewayKora4ToZeltoSerialV2", 1},
        {"device error code", Gateway::kReadObject, {}, {{true, Concat({Le32(0x06020000), Le32(0)})}}, 0x06020000,
         "none", 1},
        {"protocol error", Gateway::kReadObject, {}, {{false, {}, 0x34000003}}, 0x34000003, "none", 1},
        {"protocol failure without an error", Gateway::kReadObject, {}, {{false, {}, 0}}, 0x10000014,
         "GatewayKora4ToZeltoSerialV2", 1},
        {"WriteObject of five bytes", Gateway::kWriteObject,
         [](CCommandRoot& c) {
             c.SetParameterData(2, "\x01\x02\x03\x04\x05", 5);
             Set<uint32_t>(c, 3, 5);
         },
         {}, 0x1000000C, "GatewayKora4ToZeltoSerialV2", 0},
        {"WriteObject of no bytes writes nothing", Gateway::kWriteObject,
         [](CCommandRoot& c) {
             c.SetParameterData(2, "\x01\x02\x03\x04", 4);
             Set<uint32_t>(c, 3, 0);
         },
         {}, 0x1000000C, "GatewayKora4ToZeltoSerialV2", 0},
        {"WriteObject answer of 6 bytes", Gateway::kWriteObject, [](CCommandRoot& c) { Set<uint32_t>(c, 3, 4); },
         {{true, Bytes(6, 0)}}, 0x34000004, "GatewayKora4ToZeltoSerialV2", 1},
        {"SendLSSFrame answer of 2 bytes", Gateway::kSendLSSFrame, {}, {{true, Bytes(2, 0)}}, 0x34000004,
         "GatewayKora4ToZeltoSerialV2", 1},
        {"ReadLSSFrame answer of only an error code 0", Gateway::kReadLSSFrame, {}, {{true, Le32(0)}}, 0x34000004,
         "GatewayKora4ToZeltoSerialV2", 1},
        {"ReadLSSFrame with a device code", Gateway::kReadLSSFrame, {}, {{true, Le32(0x05040000)}}, 0x05040000,
         "none", 1},
        {"InitiateSegmentedRead answer of 7 bytes", Gateway::kInitiateSegmentedRead, {}, {{true, Bytes(7, 0)}},
         0x34000004, "GatewayKora4ToZeltoSerialV2", 2},
        {"InitiateSegmentedRead announcing more bytes than it holds", Gateway::kInitiateSegmentedRead, {},
         {{true, Concat({Le32(0), Le32(100), {10}, Bytes(4, 0xEE)})}}, 0x34000004, "GatewayKora4ToZeltoSerialV2", 2},
        {"InitiateSegmentedRead with more bytes than the object", Gateway::kInitiateSegmentedRead, {},
         {{true, Concat({Le32(0), Le32(2), {4}, Bytes(4, 0xEE)})}}, 0x34000004, "GatewayKora4ToZeltoSerialV2", 2},
        {"InitiateSegmentedRead answer longer than its bytes", Gateway::kInitiateSegmentedRead, {},
         {{true, Concat({Le32(0), Le32(100), {2}, Bytes(4, 0xEE)})}}, 0x34000004, "GatewayKora4ToZeltoSerialV2", 2},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        m_layer.m_sent.clear();
        // assign drops answers that an earlier row left unused, which would otherwise be taken for
        // this row's.
        m_layer.m_answers.assign(item.answers.begin(), item.answers.end());
        auto command = Command(item.commandId);
        if (item.inputs)
        {
            item.inputs(*command);
        }
        EXPECT_FALSE(Run(*command));
        EXPECT_EQ(command->GetStatus(), CommandStatus::Failed);
        EXPECT_EQ(CodeOf(*command), item.code);
        EXPECT_EQ(ProducerOf(*command), item.producer);
        EXPECT_EQ(m_layer.m_sent.size(), item.sent);
        // The device's code, and only that, is also the errorCode return.
        if (item.commandId != Gateway::kSendNMTService)
        {
            // "none" alone does not single out the device, because errors of the layer below also
            // come without a producer here. The top byte separates them: 0x06020000 >> 24 is 0x06,
            // so the return holds the code; 0x34000003 >> 24 is 0x34, so the return stays 0.
            EXPECT_EQ(ReturnU32(*command, 0), std::string(item.producer) == "none" && item.code >> 24 != 0x34
                                                  ? item.code
                                                  : 0u);
        }
        // A refused answer hands up nothing of what it announced.
        if (item.commandId == Gateway::kInitiateSegmentedRead)
        {
            EXPECT_EQ(ReturnU32(*command, 1), 0u);
            EXPECT_EQ(ReturnU32(*command, 2), 0u);
        }
    }
}

// Segment answers whose counts do not fit what was announced or sent end the transfer.
TEST_F(GatewayKora4ToZeltoSerialV2Test, SegmentCountsAreCheckedAndEndTheTransfer)
{
    // A segment answer is 4 bytes error code, 1 byte count, 1 byte control, then the data. 5 bytes
    // is thus shorter than the 6-byte head, and 263 is more than the 6 + 255 = 261 that a one-byte
    // count can describe. The other rows have a complete head with a count, control byte or error
    // code that must be refused.
    const struct
    {
        const char* what;
        uint32_t asked;
        Bytes answer;
        uint32_t code;
    } cases[] = {
        {"answer of 5 bytes", 0, Bytes(5, 0), 0x34000004},
        {"answer of 263 bytes", 0, Bytes(263, 0), 0x34000004},
        {"empty segment that is not the last", 0, Concat({Le32(0), {0, 0x00}}), 0x34000004},
        {"more bytes than the answer holds", 0, Concat({Le32(0), {5, 0x00}, Bytes(2, 1)}), 0x34000004},
        {"more bytes than the object has left", 0, Concat({Le32(0), {20, 0x00}, Bytes(20, 1)}), 0x34000004},
        {"answer longer than its segment", 0, Concat({Le32(0), {2, 0x00}, Bytes(6, 1)}), 0x34000004},
        {"toggle not echoed", 0, Concat({Le32(0), {6, 0x01}, Bytes(6, 1)}), 0x05030000},
        {"device error code", 0, Concat({Le32(0x08000000), {0, 0x00}}), 0x08000000},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        m_layer.m_sent.clear();
        // Each row needs a transfer of its own, since the row before ended its one. It leaves 16 -
        // 6 = 10 bytes to come, which is what makes the 20-byte row too long.
        InitiateRead(16, Bytes(6, 9));
        m_layer.m_answers.push_back({true, item.answer});
        auto segment = Command(Gateway::kSegmentedRead);
        // Control 0 sends toggle 0, so the row that answers with control 0x01 fails on the toggle
        // although its 6 bytes would fit.
        Set<uint8_t>(*segment, 0, 0);
        Set<uint32_t>(*segment, 1, item.asked);
        EXPECT_FALSE(Run(*segment));
        EXPECT_EQ(CodeOf(*segment), item.code);
        // m_sent was cleared before the initiate, so this counts the aborts of this row alone.
        EXPECT_EQ(AbortsSent(), 1u);
        auto next = Command(Gateway::kSegmentedRead);
        EXPECT_FALSE(Run(*next));
        // The code of a segment command that finds no open transfer, which shows that the gateway
        // has dropped the transfer and not merely reported an error.
        EXPECT_EQ(CodeOf(*next), 0x10000010u);
    }
}

TEST_F(GatewayKora4ToZeltoSerialV2Test, SegmentedReadRunsUnderTheKeptLockUntilTheLastSegment)
{
    InitiateRead(16, Bytes(6, 9));
    EXPECT_EQ(m_layer.m_sent.back().opCode, 0x81);
    // The lock is kept beyond the initiating exchange so that the segments can follow under it.
    EXPECT_EQ(m_layer.m_sent.back().keepLock, 1);
    EXPECT_EQ(AbortsSent(), 0u);

    // 16 - 6 = 10 bytes are left: the first segment brings 6, the second the last 4. Bit 0 of the
    // control byte is the toggle and 0x02 marks the last segment, so the second answer's 0x03 is
    // both. The first answer has one byte beyond its six; it is accepted and not handed up.
    const struct
    {
        uint8_t control;
        Bytes answer;
    } segments[] = {{0x00, Concat({Le32(0), {6, 0x00}, Bytes(6, 1), {0}})},
                    {0x01, Concat({Le32(0), {4, 0x03}, Bytes(4, 2)})}};
    for (const auto& item : segments)
    {
        m_layer.m_answers.push_back({true, item.answer});
        auto segment = Command(Gateway::kSegmentedRead);
        Set<uint8_t>(*segment, 0, item.control);
        ASSERT_TRUE(Run(*segment)) << std::hex << CodeOf(*segment);
        // Not m_sent.back(): after the second segment that is already the abort command.
        EXPECT_EQ(LastRequest().opCode, 0x62);
        EXPECT_EQ(LastRequest().data, (Bytes{item.control, 0}));
        EXPECT_EQ(LastRequest().keepLock, 1);
        // Byte 4 of the answer is the count, directly behind the error code.
        EXPECT_EQ(ReturnU32(*segment, 2), item.answer[4]);
        EXPECT_EQ(ReturnBytes(*segment, 3).size(), item.answer[4]);
    }
    // The last segment ended the transfer: abort command, gateway lock free.
    EXPECT_EQ(AbortsSent(), 1u);
    // Never run; it only serves as the argument of CheckLock, which gives true while a transfer
    // holds the gateway.
    auto probe = Command(Gateway::kSegmentedRead);
    EXPECT_FALSE(m_gateway.CheckLock(probe.get()));

    // An object that the initiate answer carries whole ends the transfer at once.
    InitiateRead(3, {1, 2, 3});
    // m_sent is not cleared in this test, so this is the abort from above plus one for the object
    // of 3 bytes.
    EXPECT_EQ(AbortsSent(), 2u);
    EXPECT_FALSE(m_gateway.CheckLock(probe.get()));
}

// The request does not tell the device the size asked for: of a longer segment the caller gets
// what it asked, the transfer stays open for the caller to end, and what the device counts moves
// on by the whole segment.
TEST_F(GatewayKora4ToZeltoSerialV2Test, ASegmentLongerThanAskedGivesWhatWasAsked)
{
    InitiateRead(16, Bytes(4, 9));
    m_layer.m_answers.push_back({true, Concat({Le32(0), {6, 0x00}, {1, 2, 3, 4, 5, 6}})});
    auto segment = Command(Gateway::kSegmentedRead);
    Set<uint8_t>(*segment, 0, 0);
    // Asks for 4 of the 6 bytes that the device will send.
    Set<uint32_t>(*segment, 1, 4);
    ASSERT_TRUE(Run(*segment)) << std::hex << CodeOf(*segment);
    EXPECT_EQ(ReturnU32(*segment, 2), 4u);
    EXPECT_EQ(ReturnBytes(*segment, 3), (Bytes{1, 2, 3, 4}));
    // Leaving 5 and 6 out does not count as an error, so no abort goes out.
    EXPECT_EQ(AbortsSent(), 0u);

    // 16 - 4 - 6 = 6 bytes are left: a last segment of 6 completes the object.
    m_layer.m_answers.push_back({true, Concat({Le32(0), {6, 0x03}, Bytes(6, 7)})});
    auto last = Command(Gateway::kSegmentedRead);
    // The toggle moves on to 1 as after any accepted segment, although the caller received only
    // part of the last one.
    Set<uint8_t>(*last, 0, 1);
    ASSERT_TRUE(Run(*last)) << std::hex << CodeOf(*last);
    EXPECT_EQ(ReturnU32(*last, 2), 6u);
    EXPECT_EQ(AbortsSent(), 1u);
}

// A last segment that comes before the announced size leaves the object short: the read fails
// without its bytes and the transfer ends (16 announced, 6 with the initiating answer, 3 in the
// last segment).
TEST_F(GatewayKora4ToZeltoSerialV2Test, AnEarlyLastSegmentFailsTheReadAndEndsTheTransfer)
{
    InitiateRead(16, Bytes(6, 9));
    // Control 0x02 is a last segment with toggle 0, so toggle and count are in order and only the
    // total is wrong: 16 - 6 - 3 = 7 bytes are missing. The final 0 lies beyond the counted three.
    m_layer.m_answers.push_back({true, Concat({Le32(0), {3, 0x02}, {1, 2, 3}, {0}})});
    auto segment = Command(Gateway::kSegmentedRead);
    Set<uint8_t>(*segment, 0, 0);
    EXPECT_FALSE(Run(*segment));
    EXPECT_EQ(CodeOf(*segment), 0x34000004u);
    // The three bytes that did arrive are withheld, so a caller cannot take a short object for a
    // whole one.
    EXPECT_EQ(ReturnU32(*segment, 2), 0u);
    EXPECT_TRUE(ReturnBytes(*segment, 3).empty());
    EXPECT_EQ(AbortsSent(), 1u);
    auto next = Command(Gateway::kSegmentedRead);
    EXPECT_FALSE(Run(*next));
    EXPECT_EQ(CodeOf(*next), 0x10000010u);
}

// The steps of a segmented read share one answer buffer: a step gives only the bytes of its own
// answer, never what a longer answer before it left, and a step whose exchange fails gives none.
TEST_F(GatewayKora4ToZeltoSerialV2Test, EachSegmentGivesOnlyTheBytesOfItsOwnAnswer)
{
    InitiateRead(40, Bytes(6, 9));
    // Fills the shared buffer with 20 bytes, enough for a leftover to show in the shorter answers
    // that follow.
    m_layer.m_answers.push_back({true, Concat({Le32(0), {20, 0x00}, Bytes(20, 7)})});
    auto segment = Command(Gateway::kSegmentedRead);
    Set<uint8_t>(*segment, 0, 0);
    ASSERT_TRUE(Run(*segment)) << std::hex << CodeOf(*segment);
    EXPECT_EQ(ReturnBytes(*segment, 3), Bytes(20, 7));

    // The second row is the harder one: the failed exchange still leaves bytes that count 4 data
    // bytes, and they must not be handed up because the layer reported failure.
    const struct
    {
        const char* what;
        SAnswer answer;
    } failures[] = {
        {"the layer below fails without bytes", {false, {}, 0x34000002}},
        {"the layer below fails with bytes", {false, Concat({Le32(0), {4, 0x01}, Bytes(4, 5)}), 0x34000002}},
    };
    for (const auto& item : failures)
    {
        SCOPED_TRACE(item.what);
        // On the first pass the transfer from above is still open, with 40 - 6 - 20 = 14 bytes to
        // come, and the initiate has to succeed all the same.
        InitiateRead(40, Bytes(6, 9));
        m_layer.m_answers.push_back(item.answer);
        auto failed = Command(Gateway::kSegmentedRead);
        Set<uint8_t>(*failed, 0, 0);
        EXPECT_FALSE(Run(*failed));
        EXPECT_EQ(ReturnU32(*failed, 2), 0u);
        EXPECT_TRUE(ReturnBytes(*failed, 3).empty());
    }

    // A shorter answer after the long ones: its 2 bytes alone.
    InitiateRead(4, {1, 2});
    // 2 of the 4 bytes came with the initiating answer, so this last segment of 2 completes the
    // object.
    m_layer.m_answers.push_back({true, Concat({Le32(0), {2, 0x02}, {3, 4}})});
    auto last = Command(Gateway::kSegmentedRead);
    Set<uint8_t>(*last, 0, 0);
    ASSERT_TRUE(Run(*last)) << std::hex << CodeOf(*last);
    EXPECT_EQ(ReturnU32(*last, 2), 2u);
    EXPECT_EQ(ReturnBytes(*last, 3), (Bytes{3, 4}));
}

// A device announces an object of 0 bytes with an initiating answer that ends its transfer; the
// caller, to whom 0 is no size, gets the empty last segment from the gateway, not from the device.
TEST_F(GatewayKora4ToZeltoSerialV2Test, AnObjectOfNoBytesEndsWithAnEmptyLastSegment)
{
    // The answer is the 9-byte head with size 0 and count 0. Unlike the object of 3 bytes that
    // arrives whole, it must not end the transfer yet.
    InitiateRead(0, {});
    EXPECT_EQ(AbortsSent(), 0u) << "the transfer stays open for the caller's segment";
    // Taken after the initiate, so the later comparison covers only what the segment command
    // sends.
    const size_t sent = m_layer.m_sent.size();
    auto segment = Command(Gateway::kSegmentedRead);
    Set<uint8_t>(*segment, 0, 0);
    // A size asked for has no effect on an object without bytes; the count returned is still 0. No
    // answer is queued either, so the result has to come from the gateway itself.
    Set<uint32_t>(*segment, 1, 100);
    ASSERT_TRUE(Run(*segment)) << std::hex << CodeOf(*segment);
    EXPECT_EQ(ReturnU32(*segment, 0), 0u);
    // Only the low byte of the return is compared: 0x02 is the last-segment mark with toggle 0,
    // matching the control byte sent.
    EXPECT_EQ(ReturnU32(*segment, 1) & 0xFF, 0x02u) << "the last segment, toggle echoed";
    EXPECT_EQ(ReturnU32(*segment, 2), 0u);
    EXPECT_TRUE(ReturnBytes(*segment, 3).empty());
    ASSERT_EQ(m_layer.m_sent.size(), sent + 1) << "only the abort command, nothing to the device";
    EXPECT_EQ(m_layer.m_sent.back().commandId, kAbortCommand);
    auto next = Command(Gateway::kSegmentedRead);
    EXPECT_FALSE(Run(*next));
    EXPECT_EQ(CodeOf(*next), 0x10000010u);
}

TEST_F(GatewayKora4ToZeltoSerialV2Test, SegmentedWriteChecksToggleAndCountAndEndsOnTheLastSegment)
{
    auto initiate = Command(Gateway::kInitiateSegmentedWrite);
    // 300 is 0x012C and appears in the request below as 2C 01 00 00, behind one byte of node, two
    // of index and one of subindex, all 0 here.
    Set<uint32_t>(*initiate, 2, 300);
    m_layer.m_answers.push_back({true, Le32(0)});
    ASSERT_TRUE(Run(*initiate));
    EXPECT_EQ(m_layer.m_sent.back().opCode, 0x69);
    EXPECT_EQ(m_layer.m_sent.back().data, (Bytes{0, 0, 0, 0, 0x2C, 0x01, 0, 0}));

    auto segment = Command(Gateway::kSegmentedWrite);
    Set<uint8_t>(*segment, 0, 0x00);
    segment->SetParameterData(1, "\x11\x22\x33", 3);
    m_layer.m_answers.push_back({true, Concat({Le32(0), {3, 0x00}})});
    ASSERT_TRUE(Run(*segment));
    // A segment request starts with its count and control byte; node and object are not repeated,
    // as the initiate has named them.
    EXPECT_EQ(m_layer.m_sent.back().data, (Bytes{3, 0x00, 0x11, 0x22, 0x33}));
    EXPECT_EQ(ReturnU32(*segment, 2), 3u);
    EXPECT_EQ(AbortsSent(), 0u);

    // A 4-byte answer to a segment with toggle 1 does not echo the toggle.
    Set<uint8_t>(*segment, 0, 0x01);
    // An answer of only the error code has no control byte and is taken as toggle 0. It therefore
    // fits a segment with toggle 0, as the first row of the table below shows, but not this one.
    m_layer.m_answers.push_back({true, Le32(0)});
    EXPECT_FALSE(Run(*segment));
    EXPECT_EQ(CodeOf(*segment), 0x05030000u);
    EXPECT_EQ(AbortsSent(), 1u);

    // Each row sends one segment into a new transfer, and in each the transfer must be over
    // afterwards, whether the segment succeeded or not. 256 bytes do not fit the one-byte count,
    // so that row has no answer queued; in the middle row the device claims 3 bytes for the 2 it
    // was sent.
    const struct
    {
        const char* what;
        uint8_t control;
        Bytes data;
        std::vector<SAnswer> answers;
        bool ok;
        uint32_t code;
    } lastSegments[] = {
        {"last segment, 4-byte answer", 0x02, {1, 2}, {{true, Le32(0)}}, true, 0},
        {"device reports more bytes written than sent", 0x00, {1, 2}, {{true, Concat({Le32(0), {3, 0x00}})}}, false,
         0x34000004},
        {"segment longer than a request can count", 0x02, Bytes(256, 7), {}, false, 0x1000000C},
    };
    for (const auto& item : lastSegments)
    {
        SCOPED_TRACE(item.what);
        m_layer.m_sent.clear();
        m_layer.m_answers.push_back({true, Le32(0)});
        ASSERT_TRUE(Run(*initiate));
        // Replaces the queue only after the initiate has run, which needed the answer queued just
        // before.
        m_layer.m_answers.assign(item.answers.begin(), item.answers.end());
        auto last = Command(Gateway::kSegmentedWrite);
        Set<uint8_t>(*last, 0, item.control);
        last->SetParameterData(1, item.data.data(), static_cast<uint32_t>(item.data.size()));
        EXPECT_EQ(Run(*last), item.ok);
        EXPECT_EQ(CodeOf(*last), item.code);
        EXPECT_EQ(AbortsSent(), 1u);
        // A refused segment must free the gateway as well, or the next row's initiate would meet a
        // lock left behind.
        EXPECT_FALSE(m_gateway.CheckLock(last.get()));
    }
}

TEST_F(GatewayKora4ToZeltoSerialV2Test, CommandsTheGatewayDoesNotCarryAreNotSupported)
{
    auto segment = Command(Gateway::kSegmentedWrite);
    auto canFrame = Command(0x70030);
    auto abort = Command(Gateway::kAbortTransfer);
    auto otherLayer = Command(Gateway::kReadObject);
    // The id is one the gateway carries; the wrong layer alone has to be enough for the refusal.
    otherLayer->SetLayer(Layer::Application);
    // Three reasons lead to the same code: a segment without an open transfer, an id the gateway
    // does not carry, and a command of another layer.
    for (CCommandRoot* command : {static_cast<CCommandRoot*>(segment.get()), static_cast<CCommandRoot*>(canFrame.get()),
                                  static_cast<CCommandRoot*>(otherLayer.get())})
    {
        EXPECT_FALSE(Run(*command));
        EXPECT_EQ(CodeOf(*command), 0x10000010u);
    }
    EXPECT_TRUE(m_layer.m_sent.empty());

    // AbortTransfer ends a transfer: the abort command runs, the lock is free, and the command
    // itself keeps no result of its own.
    auto initiate = Command(Gateway::kInitiateSegmentedWrite);
    m_layer.m_answers.push_back({true, Le32(0)});
    ASSERT_TRUE(Run(*initiate));
    EXPECT_TRUE(m_gateway.CheckLock(initiate.get()));
    // The outcome of Run is not checked, because the command reports 0x10000010 even though it
    // does its work. The abort sent and the freed lock below are what prove the effect.
    Run(*abort);
    EXPECT_EQ(CodeOf(*abort), 0x10000010u);
    EXPECT_EQ(AbortsSent(), 1u);
    EXPECT_FALSE(m_gateway.CheckLock(initiate.get()));

    // Reset node succeeds without an answer.
    auto reset = Command(Gateway::kSendNMTService);
    Set<uint16_t>(*reset, 1, 0x81);
    // A failed exchange would normally pass its code up and fail the command. For service 0x81 it
    // must not, since a node that resets may never reply.
    m_layer.m_answers.push_back({false, {}, 0x1000000B});
    EXPECT_TRUE(Run(*reset));
}

TEST_F(GatewayKora4ToZeltoSerialV2Test, CloneKeepsTheSettingsAndTheirValues)
{
    ASSERT_TRUE(m_gateway.GetParameterSet()->AddEntry("NodeId", "\x01", 1));
    // Differs from the 1 that the entry is added with, so a clone that copied only the entry and
    // not its current value would be noticed.
    const uint8_t node = 9;
    ASSERT_TRUE(m_gateway.SetParameterValue("NodeId", &node, 1));
    const std::unique_ptr<CGateway> clone = m_gateway.Clone();
    // Clone returns the base type; the cast checks that the copy is the same kind of gateway and
    // not just some CGateway.
    ASSERT_NE(dynamic_cast<Gateway*>(clone.get()), nullptr);
    uint8_t read = 0;
    EXPECT_TRUE(clone->GetParameterValue("NodeId", &read, 1, nullptr));
    EXPECT_EQ(read, node);
    CStdStr producer;
    ASSERT_TRUE(clone->GetProducerName(producer));
    EXPECT_EQ(producer, "GatewayKora4ToZeltoSerialV2");
    EXPECT_EQ(clone->GetUpperLayer(), Layer::Device);
    EXPECT_EQ(clone->GetLowerLayer(), Layer::Protocol);
}
