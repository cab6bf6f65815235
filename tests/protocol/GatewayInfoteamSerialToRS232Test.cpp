/*
 * Checks the gateway that exchanges InfoteamSerial chunks and answers over a serial link, by
 * playing a device against it and comparing the error code, the bytes the host writes and the
 * command's values. The helpers build chunks and answers byte by byte, with the CRC from
 * ReferenceXmodem, so the expected bytes do not come from the gateway itself. A table case fills
 * the command's inputs, arms the device with Play, runs the command and then calls Stop to collect
 * the writes. Its cases share one link and one gateway, but each gets a fresh command. The
 * parameterised tests run on a scripted and a pty link; the last two need the scripted manager's
 * record of reads.
 */
#include "protocol/GatewayInfoteamSerialToRS232.h"

#include "SerialTestLink.h"
#include "drivers/gateways/GatewayRS232ToWin32.h"
#include "protocol/Command_PS_InfoteamSerial.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Bytes = std::vector<uint8_t>;

// For runs whose outcome the device's script decides; the tests that reach a time-out pass their
// own value.
constexpr uint32_t kTimeout = 1000;
// The time-outs are tested at the one a handle on RS232 starts with.
constexpr uint32_t kDefaultTimeout = CGatewayRS232ToWin32::kDefaultTimeout;
// Both directions use these two bytes: the device answers a chunk with them, and the host confirms
// an answer with them.
constexpr uint8_t kAccepted = 0xF0;
constexpr uint8_t kRepeat = 0x0F;

constexpr uint32_t kProtocol = CCommand_PS_InfoteamSerial::kProtocol;
constexpr uint32_t kTyped = CCommand_PS_InfoteamSerial::kTypedProtocol;
constexpr uint32_t kSendChunk = CCommand_PS_InfoteamSerial::kSendChunk;
constexpr uint32_t kReceiveData = CCommand_PS_InfoteamSerial::kReceiveData;

// Appends the low byte first, so 0x1234 with size 4 becomes 34 12 00 00.
void PutLittleEndian(Bytes& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A chunk as the device expects it: PackageSize 0x1234, LastChunkFlag 1, the CRC of the data.
Bytes Chunk(uint16_t chunkSize, const Bytes& data)
{
    // The fields before the data take 4 + 2 + 1 + 4 = 11 bytes, which is where the step sizes in
    // the tests come from: 3 data bytes make a chunk of 14. The chunk size is written as given and
    // not derived from the data.
    Bytes chunk;
    PutLittleEndian(chunk, 0x1234, 4);
    PutLittleEndian(chunk, chunkSize, 2);
    chunk.push_back(1);
    PutLittleEndian(chunk, ReferenceXmodem(data), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

// An answer: the length, the checksum (the CRC of the data unless given) and the data.
Bytes Answer(const Bytes& data, uint32_t length, uint32_t checksum)
{
    // Length and checksum are taken as given, so a test can build an answer whose header
    // contradicts its data.
    Bytes answer;
    PutLittleEndian(answer, length, 4);
    PutLittleEndian(answer, checksum, 4);
    answer.insert(answer.end(), data.begin(), data.end());
    return answer;
}

Bytes Answer(const Bytes& data)
{
    // An empty answer carries checksum 0 by rule here, without asking ReferenceXmodem about no
    // data.
    return Answer(data, static_cast<uint32_t>(data.size()), data.empty() ? 0 : ReferenceXmodem(data));
}

Bytes Concat(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The usual check string for CRCs; its XMODEM CRC is 0x31C3, the value the tests expect back.
const Bytes kCheckData = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// GoogleTest builds a new fixture for each test and link kind, so link and gateway start fresh
// there. Within a test they live on from case to case, so a failed exchange must leave the gateway
// usable for the next one.
class GatewayInfoteamSerialToRS232Concurrency : public ::testing::TestWithParam<ELinkKind>
{
protected:
    void SetUp() override
    {
        m_link = MakeSerialTestLink(GetParam());
        ASSERT_TRUE(m_link->IsReady());
    }

    // The inputs of a chunk command; the typed form gets PackageType 0x07 and OpCode 0x42 in front
    // of its data.
    static void Define(CCommandRoot& command, uint16_t chunkSize, const Bytes& data)
    {
        // This and the last-chunk flag must match the constants in Chunk(), or no written chunk
        // would compare equal.
        const uint32_t packageSize = 0x1234;
        const uint8_t lastChunk = 1;
        command.SetParameterData(0, &packageSize, 4);
        command.SetParameterData(1, &chunkSize, 2);
        command.SetParameterData(2, &lastChunk, 1);
        const bool typed = command.GetCommandId() == kTyped;
        if (typed)
        {
            const uint8_t type = 0x07;
            const uint8_t opCode = 0x42;
            command.SetParameterData(4, &type, 1);
            command.SetParameterData(5, &opCode, 1);
        }
        // Index 3 is skipped because the gateway fills in the checksum it sent there. The typed
        // form's two extra inputs at 4 and 5 push the data from 4 to 6.
        command.SetParameterData(typed ? 6 : 4, data.data(), static_cast<uint32_t>(data.size()));
    }

    uint32_t Run(CCommandRoot& command, uint32_t timeout = kTimeout)
    {
        return ExecuteOnLink(command, m_gateway, *m_link, timeout);
    }

    // Null on the pty link, which is how a test tells the two kinds apart.
    CScriptedInterfaceManager* Scripted() { return dynamic_cast<CScriptedInterfaceManager*>(m_link->GetManager()); }

    std::unique_ptr<CSerialTestLink> m_link;
    CGatewayInfoteamSerialToRS232 m_gateway;
};

INSTANTIATE_TEST_SUITE_P(Links, GatewayInfoteamSerialToRS232Concurrency,
                         ::testing::Values(ELinkKind::Scripted, ELinkKind::Rs232Pty),
                         [](const auto& info) { return std::string(GetLinkName(info.param)); });
}

// The chunk rules on the wire: the chunk layout, the repeats a device may ask for, the limits of
// the chunk size, and the confirmation of the answer.
TEST_P(GatewayInfoteamSerialToRS232Concurrency, ChunkRules)
{
    const Bytes largest(132, 0x5A);
    const Bytes small = {0x01, 0x02, 0x03};
    // The accept byte and the whole answer arrive in one burst of 1 + 4 + 4 + 9 = 18 bytes, so the
    // host must not drop what follows the accept byte.
    const Bytes answered = Concat({kAccepted}, Answer(kCheckData));
    struct SCase
    {
        const char* name;
        uint32_t commandId;
        uint16_t chunkSize;
        Bytes data;
        std::vector<SDeviceStep> device;
        uint32_t code;
        // What the host writes, in order; none for a chunk that is refused before the wire.
        std::vector<Bytes> written;
    };
    const Bytes typedData = Concat({0x07, 0x42}, small);
    // The number in a device step is the size of the host's write: 143 = 11 + 132, and 16 = 11 + 2
    // + 3 for a typed chunk. The closing step of 1 takes the host's confirmation. PackageType and
    // OpCode count towards the limit of 132, so 131 typed data bytes are already one too many. A
    // chunk goes out at most three times: a third repeat request ends the exchange with an error.
    const SCase cases[] = {
        {"LargestChunk", kProtocol, 132, largest, {{143, answered}, {1, {}}}, 0,
         {Chunk(132, largest), {kAccepted}}},
        {"RepeatedTwiceThenAccepted", kProtocol, 3, small, {{14, {kRepeat}}, {14, {kRepeat}}, {14, answered}, {1, {}}},
         0, {Chunk(3, small), Chunk(3, small), Chunk(3, small), {kAccepted}}},
        {"RepeatedThreeTimes", kProtocol, 3, small, {{14, {kRepeat}}, {14, {kRepeat}}, {14, {kRepeat}}}, 0x33000002,
         {Chunk(3, small), Chunk(3, small), Chunk(3, small)}},
        {"Rejected", kProtocol, 3, small, {{14, {0x55}}}, 0x33000001, {Chunk(3, small)}},
        {"ChunkSize133", kProtocol, 133, small, {}, 0x33000005, {}},
        {"DataLongerThanAChunk", kSendChunk, 10, Bytes(133, 0x01), {}, 0x33000005, {}},
        {"TypedDataLongerThanAChunk", kTyped, 10, Bytes(131, 0x01), {}, 0x33000005, {}},
        {"EmptyData", kProtocol, 0, {}, {}, 0x10000001, {}},
        {"EmptySendChunk", kSendChunk, 0, {}, {}, 0x10000001, {}},
        {"TypedEmptyDataCarriesTypeAndOpCode", kTyped, 2, {}, {{13, answered}, {1, {}}}, 0,
         {Chunk(2, {0x07, 0x42}), {kAccepted}}},
        {"TypedChunk", kTyped, 5, small, {{16, answered}, {1, {}}}, 0, {Chunk(5, typedData), {kAccepted}}},
        {"SendChunkWaitsForNoAnswer", kSendChunk, 3, small, {{14, {kAccepted}}}, 0, {Chunk(3, small)}},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        CCommand_PS_InfoteamSerial command(testCase.commandId);
        Define(command, testCase.chunkSize, testCase.data);
        m_link->Play(testCase.device);
        EXPECT_EQ(Run(command), testCase.code);
        const auto written = m_link->Stop();
        // For a chunk refused before the wire, the empty list of writes is compared on the
        // scripted link only.
        if (Scripted() != nullptr || !testCase.written.empty())
        {
            EXPECT_EQ(written, testCase.written);
        }
        if (testCase.code == 0 && !testCase.written.empty())
        {
            const Bytes& chunk = testCase.written.front();
            // The checksum starts at offset 4 + 2 + 1 = 7, low byte first. Two bytes are enough,
            // as the CRC has 16 bits and the upper half of the field is zero.
            EXPECT_EQ(GetInputValue<uint32_t>(command, 3), chunk[7] | (chunk[8] << 8)) << "the checksum sent";
        }
        // Only this form returns all nine bytes as data; the typed form splits off the first one.
        if (testCase.code == 0 && testCase.commandId == kProtocol)
        {
            EXPECT_EQ(GetReturnValue<uint32_t>(command, 0), 9u);
            EXPECT_EQ(GetReturnValue<uint32_t>(command, 1), 0x31C3u);
            EXPECT_EQ(GetReturnBytes(command, 2), kCheckData);
        }
    }
}

// Answers that the host refuses, and how it confirms them.
TEST_P(GatewayInfoteamSerialToRS232Concurrency, Answers)
{
    Bytes flipped = Answer(kCheckData);
    // Changes the last data byte from 0x39 to 0x3D while length and checksum still describe the
    // original data.
    flipped.back() ^= 0x04;
    struct SCase
    {
        const char* name;
        uint32_t commandId;
        Bytes answer;
        uint32_t code;
        // The host's reply to the answer; none when it must not reply.
        Bytes reply;
    };
    // A wrong checksum or missing data is answered with a repeat request, but a length that is too
    // large ends the call without a reply. 0x000131C3 has the right low half, so it fails only if
    // all 32 bits are compared. The cut answer keeps the 8 header bytes and 4 of the 9 data bytes.
    // 0xFFFFFFF8 plus those 8 header bytes would wrap to 0 in 32 bits, so a size check on the sum
    // could miss it.
    const SCase cases[] = {
        {"EmptyAnswer", kProtocol, Answer({}), 0, {kAccepted}},
        {"EmptyAnswerWithAChecksum", kProtocol, Answer({}, 0, 0x1021), 0x33000003, {kRepeat}},
        {"ChecksumWithUpperBits", kProtocol, Answer(kCheckData, 9, 0x000131C3), 0x33000003, {kRepeat}},
        {"FlippedDataBit", kProtocol, flipped, 0x33000003, {kRepeat}},
        {"AnswerCutShort", kProtocol, Bytes(flipped.begin(), flipped.begin() + 12), 0x33000004, {kRepeat}},
        {"TypedAnswerAboveItsMaximum", kTyped, Answer(Bytes(300, 0x01)), 0x10000001, {}},
        {"AnswerLongerThanOneRead", kProtocol, Answer({}, 0x00100000, 0), 0x10000001, {}},
        {"LengthOfFourGigabytes", kReceiveData, Answer({}, 0xFFFFFFF8, 0), 0x10000001, {}},
        {"TypedAnswer", kTyped, Answer({0x09, 'a', 'b'}), 0, {kAccepted}},
    };
    for (const SCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        CCommand_PS_InfoteamSerial command(testCase.commandId);
        std::vector<SDeviceStep> device;
        if (testCase.commandId == kReceiveData)
        {
            // Nothing is sent: the host's first write is its reply.
            m_link->Play({}, testCase.answer);
        }
        else
        {
            Define(command, 3, {0x01, 0x02, 0x03});
            const size_t chunkSize = 11 + 3 + (testCase.commandId == kTyped ? 2 : 0);
            device = {{chunkSize, Concat({kAccepted}, testCase.answer)}};
            if (!testCase.reply.empty())
            {
                device.push_back({1, {}});
            }
            m_link->Play(device);
        }
        EXPECT_EQ(Run(command, kDefaultTimeout), testCase.code);
        const auto written = m_link->Stop();
        if (testCase.commandId != kReceiveData)
        {
            // Fatal on purpose: the chunk is the first write and the reply the second, so
            // written[1] exists only if this count holds.
            ASSERT_EQ(written.size(), testCase.reply.empty() ? 1u : 2u);
            if (!testCase.reply.empty())
            {
                EXPECT_EQ(written[1], testCase.reply);
            }
        }
        if (testCase.code != 0)
        {
            // A refused answer must not leave its length in the returns.
            EXPECT_EQ(GetReturnValue<uint32_t>(command, 0), 0u);
            continue;
        }
        if (testCase.commandId == kTyped)
        {
            // The length counts the leading type byte: 3 for 0x09, 'a', 'b', of which only the
            // last two come back as data.
            EXPECT_EQ(GetReturnValue<uint32_t>(command, 0), 3u);
            EXPECT_EQ(GetReturnValue<uint8_t>(command, 2), 0x09);
            EXPECT_EQ(GetReturnBytes(command, 3), (Bytes{'a', 'b'}));
        }
        else
        {
            EXPECT_EQ(GetReturnValue<uint32_t>(command, 0), 0u);
            EXPECT_EQ(GetReturnValue<uint32_t>(command, 1), 0u);
            EXPECT_TRUE(GetReturnBytes(command, 2).empty());
        }
    }
}

// A device that accepts the chunk and then stays silent, or sends noise, ends the wait for the
// answer at the time-out (plus one read of the port).
TEST_P(GatewayInfoteamSerialToRS232Concurrency, SilentOrNoisyDeviceEndsWithinTheTimeout)
{
    const uint64_t slack = GetParam() == ELinkKind::Scripted ? 0 : 400;
    // The last pattern is the little-endian form of length 1, so noise can look like the start of
    // a real answer.
    for (const Bytes& noise : {Bytes{}, Bytes{0x41}, Bytes{0x01, 0x00, 0x00, 0x00}})
    {
        SCOPED_TRACE(noise.size());
        CCommand_PS_InfoteamSerial command(kProtocol);
        Define(command, 3, {0x01, 0x02, 0x03});
        m_link->Play({{14, {kAccepted}}}, noise);
        const uint64_t start = m_link->Now();
        // Just failure is required, without fixing the code for the three kinds of device.
        EXPECT_NE(Run(command, kDefaultTimeout), 0u);
        EXPECT_LE(m_link->Now() - start, kDefaultTimeout + 2 * CSerialTestLink::kPortTimeout + slack);
        m_link->Stop();
    }
}

// A time-out of 0 allows one read of the answer's length.
TEST(GatewayInfoteamSerialToRS232, TimeoutZeroAllowsOneRead)
{
    const auto link = MakeSerialTestLink(ELinkKind::Scripted);
    auto& manager = *static_cast<CScriptedInterfaceManager*>(link->GetManager());
    CGatewayInfoteamSerialToRS232 gateway;
    CCommand_PS_InfoteamSerial command(kReceiveData);
    link->Play({});
    EXPECT_EQ(ExecuteOnLink(command, gateway, *link, 0), 0x21000002u);
    // One entry of 4 bytes, the size of the length field; a second attempt would add another.
    EXPECT_EQ(manager.m_readRequests, (std::vector<uint32_t>{4}));
}

// A device that hangs up while the host waits for the answer's length ends the call at once with
// the read's error, without reading on until the time-out.
TEST(GatewayInfoteamSerialToRS232, AHungUpDeviceEndsTheWaitAtOnce)
{
    const auto link = MakeSerialTestLink(ELinkKind::Scripted);
    auto& manager = *static_cast<CScriptedInterfaceManager*>(link->GetManager());
    CGatewayInfoteamSerialToRS232 gateway;
    CCommand_PS_InfoteamSerial command(kReceiveData);
    link->Play({});
    manager.m_hungUp = true;
    const uint64_t start = link->Now();
    // The time-out is far above the limit of 5 checked below, so waiting it out could not pass.
    // The code also differs from the 0x21000002 that a silent device gives.
    EXPECT_EQ(ExecuteOnLink(command, gateway, *link, 60000), 0x20000006u);
    EXPECT_LE(link->Now() - start, 5u);
    EXPECT_EQ(manager.m_readRequests, (std::vector<uint32_t>{4}));
}
