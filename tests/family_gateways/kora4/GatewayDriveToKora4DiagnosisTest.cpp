// The fault reset, diagnosis history and LSS helpers of the Kora4 drive gateway.
#include "family_gateways/kora4/GatewayDriveToKora4.h"

#include "tests/family_gateways/kora4/ScriptedKora4Dcs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Calls the gateway's fault reset, diagnosis history read and LSS flush directly, without a
// command object in between, against a scripted device whose objects and errors the tests set.
// Device, gateway and error record live in the fixture, so within one test the object values, the
// recorded calls and the gateway's history carry over from step to step until ClearCalls or a new
// value replaces them. The tests check what the gateway returns and also which commands it sent,
// found by id: 0x70013 writes an object, 0x70011 reads a message, 0x70041 reads an LSS frame.
constexpr uint32_t kHandle = CScriptedKora4Dcs::kHandle;

class GatewayDriveToKora4DiagnosisTest : public ::testing::Test
{
protected:
    // The objects written, in order, as (index, subindex, value).
    std::vector<std::tuple<uint16_t, uint8_t, uint32_t>> Writes() const
    {
        // Built from the recorded commands, refused ones included, so it shows what the gateway
        // tried to write and not what the device took over.
        std::vector<std::tuple<uint16_t, uint8_t, uint32_t>> writes;
        for (const auto& call : m_dcs.CallsOf(0x70013))
        {
            uint32_t value = 0;
            // Shorter values fill the low bytes of the zeroed variable and longer ones are cut at
            // four, so on a little-endian host a two-byte 0x0080 compares as 0x80.
            std::memcpy(&value, call.data.data(), std::min<size_t>(4, call.data.size()));
            writes.emplace_back(call.index, call.subIndex, value);
        }
        return writes;
    }

    CScriptedKora4Dcs m_dcs;
    CGatewayDriveToKora4 m_gateway;
    CErrorInfo m_error;
};

using WriteList = std::vector<std::tuple<uint16_t, uint8_t, uint32_t>>;
}

TEST_F(GatewayDriveToKora4DiagnosisTest, ClearingTheErrorsEmptiesTheHistoryTheDeviceKeepsAndResetsAFault)
{
    m_dcs.SetValue<uint16_t>(0x6040, 0, 0);
    m_dcs.SetValue<uint8_t>(0x1003, 0, 3);
    m_dcs.SetValue<uint8_t>(0x10F3, 3, 9);
    const struct
    {
        const char* what;
        // Bit 3 separates the cases: 0x0218 and 0x0238 have it set and expect the reset, 0x0237
        // and 0x0233 do not.
        uint16_t statusword;
        int historyKind;
        // The reset takes two writes of 0x6040 because the drive reacts to bit 7 rising: without
        // the 0x0000 first, a bit left set would give no edge.
        WriteList expected;
    } cases[] = {
        {"fault, error field", 0x0218, 1, {{0x1003, 0, 0}, {0x6040, 0, 0x0000}, {0x6040, 0, 0x0080}}},
        {"operation enabled, diagnosis history", 0x0237, 2, {{0x10F3, 3, 0}}},
        {"fault, no history kind", 0x0238, -1, {{0x6040, 0, 0x0000}, {0x6040, 0, 0x0080}}},
        {"switched on, unknown history kind", 0x0233, 7, {}},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        m_dcs.ClearCalls();
        m_dcs.SetValue<uint16_t>(0x6041, 0, test.statusword);
        m_dcs.SetValue<uint8_t>(0x2010, 0, static_cast<uint8_t>(test.historyKind));
        // Set in each pass, also to 0: the object outlives the pass, and an error left from the -1
        // case would hide the kind 7 of the next.
        m_dcs.Object(0x2010, 0).readError = test.historyKind < 0 ? 0x06020000 : 0;
        EXPECT_TRUE(m_gateway.ClearErrorHistoryAndFault(&m_dcs, kHandle, 0, &m_error));
        EXPECT_EQ(Writes(), test.expected);
    }

    // A history that cannot be cleared fails before the controlword is touched.
    m_dcs.ClearCalls();
    m_dcs.SetValue<uint16_t>(0x6041, 0, 0x0218);
    m_dcs.SetValue<uint8_t>(0x2010, 0, 1);
    m_dcs.Object(0x1003, 0).writeError = 0x06090030;
    EXPECT_FALSE(m_gateway.ClearErrorHistoryAndFault(&m_dcs, kHandle, 0, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x06090030u);
    // The refused write to 0x1003 is the one counted; the statusword reports a fault, so two
    // controlword writes would follow if the call went on.
    EXPECT_EQ(Writes().size(), 1u);

    // The write error is still set, so the call has something to report and must cope with having
    // nowhere to put it.
    EXPECT_FALSE(m_gateway.ClearErrorHistoryAndFault(&m_dcs, kHandle, 0, nullptr));
    EXPECT_FALSE(m_gateway.ClearErrorHistoryAndFault(nullptr, kHandle, 0, &m_error));
}

TEST_F(GatewayDriveToKora4DiagnosisTest, TheDiagnosisHistoryIsReadMessageByMessage)
{
    m_dcs.SetValue<uint8_t>(0x10F3, 1, 0);
    m_dcs.SetValue<uint8_t>(0x10F3, 2, 0);
    m_dcs.SetValue<uint8_t>(0x10F3, 3, 0);
    CDiagnosisHistory& history = *m_gateway.GetDiagnosisHistory();
    // Leftover entries, so that an empty list afterwards shows that the gateway cleared it.
    history.m_messages.resize(4);
    ASSERT_TRUE(m_gateway.ReadDiagnosisHistory(&m_dcs, kHandle, 0, &m_error));
    EXPECT_TRUE(history.m_messages.empty()) << "no messages: the history is emptied, nothing else read";
    EXPECT_TRUE(m_dcs.CallsOf(0x70011).empty());

    m_dcs.SetValue<uint8_t>(0x10F3, 1, 3);
    m_dcs.SetValue<uint8_t>(0x10F3, 2, 8);
    m_dcs.SetValue<uint8_t>(0x10F3, 3, 7);
    for (uint8_t slot = 6; slot <= 8; ++slot)
    {
        std::vector<uint8_t> message(16);
        for (size_t position = 0; position < message.size(); ++position)
        {
            // Slot in the high nibble, position in the low one: byte 2 of slot 6 is 0x62, so a
            // wrong slot, offset or byte order shows in the values below.
            message[position] = static_cast<uint8_t>(slot * 16 + position);
        }
        m_dcs.SetObject(0x10F3, slot, message);
    }
    ASSERT_TRUE(m_gateway.ReadDiagnosisHistory(&m_dcs, kHandle, 0, &m_error));
    EXPECT_EQ(history.m_maxMessages, 3);
    EXPECT_EQ(history.m_newestMessage, 8);
    EXPECT_EQ(history.m_newestAcknowledgedMessage, 7);
    ASSERT_EQ(history.m_messages.size(), 3u);
    EXPECT_EQ(history.m_messages[0].m_value, 0x6766656463626160u);
    // Bytes 8 and 9 of slot 8, 0x88 and 0x89, which follow the 64-bit value.
    EXPECT_EQ(history.m_messages[2].m_word, 0x8988);
    std::vector<uint8_t> slots;
    for (const auto& call : m_dcs.CallsOf(0x70011))
    {
        slots.push_back(call.subIndex);
    }
    EXPECT_EQ(slots, (std::vector<uint8_t>{6, 7, 8}));

    // A message that cannot be read fails; what was read stays.
    m_dcs.SetValue<uint8_t>(0x10F3, 1, 5);
    // Five messages mean subindexes 6 to 10, but nothing is set at 9, so the read ends there after
    // three.
    EXPECT_FALSE(m_gateway.ReadDiagnosisHistory(&m_dcs, kHandle, 0, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x06020000u);
    EXPECT_EQ(history.m_messages.size(), 3u);

    // A device that claims more messages than subindexes are left reads no further than 255.
    m_dcs.SetValue<uint8_t>(0x10F3, 1, 255);
    m_dcs.ClearCalls();
    // Answers the message reads here instead of setting up 250 objects: true means the command is
    // done, false lets it go on to the scripted device.
    m_dcs.m_intercept = [](CCommandRoot& command) {
        if (command.GetCommandId() != 0x70011)
        {
            return false;
        }
        const uint32_t size = 16;
        const std::vector<uint8_t> data(16, 0x11);
        command.SetReturnParameterData(1, &size, sizeof(size));
        command.SetReturnParameterData(2, &size, sizeof(size));
        command.SetReturnParameterData(3, data.data(), size);
        command.SetResult(1, nullptr);
        return true;
    };
    ASSERT_TRUE(m_gateway.ReadDiagnosisHistory(&m_dcs, kHandle, 0, &m_error));
    // Subindexes 6 to 255 make 250 messages. 255 is also the largest uint8_t, so a counter of that
    // type would wrap to 0 instead of ending the loop.
    EXPECT_EQ(history.m_messages.size(), 250u);
    EXPECT_EQ(m_dcs.CallsOf(0x70011).back().subIndex, 255);
}

TEST_F(GatewayDriveToKora4DiagnosisTest, AMessageOfAnotherSizeFailsTheReadAndIsNotKept)
{
    m_dcs.SetValue<uint8_t>(0x10F3, 1, 3);
    m_dcs.SetValue<uint8_t>(0x10F3, 2, 2);
    m_dcs.SetValue<uint8_t>(0x10F3, 3, 1);
    m_dcs.SetObject(0x10F3, 6, std::vector<uint8_t>(16, 0x66));
    m_dcs.SetObject(0x10F3, 7, std::vector<uint8_t>(10, 0x77));
    // A whole message again, so that its absence from the history shows that the short one ended
    // the read.
    m_dcs.SetObject(0x10F3, 8, std::vector<uint8_t>(16, 0x88));
    EXPECT_FALSE(m_gateway.ReadDiagnosisHistory(&m_dcs, kHandle, 0, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x51000001u);
    const CDiagnosisHistory& history = *m_gateway.GetDiagnosisHistory();
    ASSERT_EQ(history.m_messages.size(), 1u) << "only the whole message before the short one";
    EXPECT_EQ(history.m_messages[0].m_value, 0x6666666666666666u);
    EXPECT_EQ(m_dcs.CallsOf(0x70011).size(), 2u) << "nothing is read after the short message";
}

TEST_F(GatewayDriveToKora4DiagnosisTest, PendingLssAnswersAreDiscarded)
{
    EXPECT_TRUE(m_gateway.FlushLssFrames(&m_dcs, kHandle, 0, &m_error));
    ASSERT_EQ(m_dcs.CallsOf(0x70041).size(), 1u);

    m_dcs.ClearCalls();
    m_dcs.m_pendingLssFrames = 3;
    EXPECT_TRUE(m_gateway.FlushLssFrames(&m_dcs, kHandle, 0, &m_error));
    // Three reads take the waiting frames and the fourth, finding none, ends the loop.
    EXPECT_EQ(m_dcs.CallsOf(0x70041).size(), 4u);
    // The code stays in the error record although the flush succeeded, so only the return value
    // tells success from failure.
    EXPECT_EQ(m_error.GetErrorCode(), 0x1000000Bu) << "the read that found none";

    m_dcs.ClearCalls();
    m_dcs.m_endlessLss = true;
    EXPECT_FALSE(m_gateway.FlushLssFrames(&m_dcs, kHandle, 0, &m_error));
    // Frames that never stop coming must not hold the caller forever: the flush gives up after 128
    // reads.
    EXPECT_EQ(m_dcs.CallsOf(0x70041).size(), 128u);

    EXPECT_FALSE(m_gateway.FlushLssFrames(nullptr, kHandle, 0, &m_error));
    EXPECT_EQ(m_error.GetErrorCode(), 0x10000001u);
}
