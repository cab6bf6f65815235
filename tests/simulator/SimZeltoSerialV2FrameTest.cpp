// The simulator's frame codec against the protocol's own examples and against the test's
// independent CRC reference.
#include "simulator/SimZeltoSerialV2Frame.h"
#include "tests/simulator/TestSerialV2Line.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The data stands as the caller gives it, before padding and stuffing, and crc is the plain
// number; the frame carries it low byte first, so 0x40C6 ends the line as C6 40.
struct CFrameExample
{
    uint8_t opCode;
    const char* data;
    uint16_t crc;
    const char* frame;
};

// The examples of the frame description: a plain frame, a stuffed 0x90 and odd data.
const CFrameExample kExamples[] =
{
    {0x10, "02 03", 0x40C6, "90 02 10 01 02 03 C6 40"},
    {0x11, "90 00", 0x815E, "90 02 11 01 90 90 00 5E 81"},
    {0x12, "01", 0x4B96, "90 02 12 01 01 00 96 4B"},
};

// Feeds the line byte by byte to one receiver, so its state carries over from one frame to the
// next. Completed requests are returned in order, and every result other than Frame and Incomplete
// goes to faults.
std::vector<CSimZeltoSerialV2Request> Receive(const std::vector<uint8_t>& line,
                                              std::vector<CSimZeltoSerialV2Receiver::EResult>& faults)
{
    CSimZeltoSerialV2Receiver receiver;
    std::vector<CSimZeltoSerialV2Request> frames;
    for (uint8_t byte : line)
    {
        CSimZeltoSerialV2Request request;
        const CSimZeltoSerialV2Receiver::EResult result = receiver.PutByte(byte, request);
        if (result == CSimZeltoSerialV2Receiver::EResult::Frame)
        {
            frames.push_back(request);
        }
        else if (result != CSimZeltoSerialV2Receiver::EResult::Incomplete)
        {
            faults.push_back(result);
        }
    }
    return frames;
}
} // namespace

TEST(SimZeltoSerialV2Frame, EncodesTheExamplesByteExact)
{
    for (const CFrameExample& example : kExamples)
    {
        std::vector<uint8_t> data = Hex(example.data);
        std::vector<uint8_t> even = data;
        // Rounds the size up to whole 16-bit words with a zero byte: one byte becomes two, two
        // stay two. The CRC covers that padding, while Encode below gets the odd data and has to
        // pad it itself.
        even.resize((even.size() + 1) / 2 * 2, 0);
        EXPECT_EQ(CSimZeltoSerialV2Frame::ComputeCrc(example.opCode, even), example.crc) << example.frame;
        std::vector<uint8_t> frame;
        ASSERT_TRUE(CSimZeltoSerialV2Frame::Encode(example.opCode, data, 0, frame));
        EXPECT_EQ(ToHexText(frame), ToHexText(Hex(example.frame)));
    }
    std::vector<uint8_t> frame;
    ASSERT_TRUE(CSimZeltoSerialV2Frame::Encode(0x55, {}, 0, frame));
    const uint16_t crc = ComputeTestCrc(0x55, {});
    // Without data the length byte is 0 and the CRC follows at once.
    EXPECT_EQ(ToHexText(frame), ToHexText({0x90, 0x02, 0x55, 0x00, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)}));
    // The length byte counts 16-bit words. 511 bytes pad to 512, which is 256 words and one more
    // than the byte can hold.
    EXPECT_FALSE(CSimZeltoSerialV2Frame::Encode(0x55, std::vector<uint8_t>(511, 1), 0, frame));
}

TEST(SimZeltoSerialV2Frame, CrcAgreesWithTheXmodemReference)
{
    // The fixed seed gives the same rounds on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round)
    {
        const uint8_t opCode = static_cast<uint8_t>(random());
        // Gives even sizes from 0 to 510 bytes, up to the largest a frame can carry. As no padding
        // is added, the received data can be compared with the input directly.
        std::vector<uint8_t> data(2 * (random() % 256));
        for (uint8_t& byte : data)
        {
            // Makes at least a quarter of the bytes 0x90 on average, so that stuffing, including
            // runs of it, occurs in most rounds.
            byte = static_cast<uint8_t>(random() % 4 == 0 ? 0x90 : random());
        }
        ASSERT_EQ(CSimZeltoSerialV2Frame::ComputeCrc(opCode, data), ComputeTestCrc(opCode, data));
        std::vector<uint8_t> frame;
        ASSERT_TRUE(CSimZeltoSerialV2Frame::Encode(opCode, data, 0, frame));
        // Checks the encoder against the test's own one first; the receiver then has to take the
        // stuffing out again.
        ASSERT_EQ(ToHexText(frame), ToHexText(EncodeTestFrame(opCode, data)));
        std::vector<CSimZeltoSerialV2Receiver::EResult> faults;
        const std::vector<CSimZeltoSerialV2Request> frames = Receive(frame, faults);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].m_opCode, opCode);
        EXPECT_EQ(frames[0].m_data, data);
    }
}

TEST(SimZeltoSerialV2Frame, ReceiverFindsFramesOnANoisyLine)
{
    struct CCase
    {
        const char* name;
        const char* line;
        std::vector<uint8_t> opCodes;
        std::vector<CSimZeltoSerialV2Receiver::EResult> faults;
    };
    using EResult = CSimZeltoSerialV2Receiver::EResult;
    // Within a frame, 0x90 may be followed by 0x90 for a data byte or by 0x02 for a new start;
    // anything else, like 0x41, is BadStuffing. A frame cut off by a new start is dropped without
    // a fault, and after each fault the next whole frame must still be found.
    const CCase cases[] =
    {
        {"examples back to back", "90 02 10 01 02 03 C6 40 90 02 11 01 90 90 00 5E 81 90 02 12 01 01 00 96 4B",
         {0x10, 0x11, 0x12}, {}},
        {"noise before the start", "00 41 02 FF 90 02 10 01 02 03 C6 40", {0x10}, {}},
        {"a doubled start byte", "90 90 02 10 01 02 03 C6 40", {0x10}, {}},
        {"0x90 0x02 inside the data restarts", "90 02 33 04 01 90 02 10 01 02 03 C6 40", {0x10}, {}},
        {"0x90 0x41 inside the data", "90 02 33 04 01 90 41 90 02 10 01 02 03 C6 40", {0x10}, {EResult::BadStuffing}},
        {"a wrong CRC", "90 02 10 01 02 03 C6 41 90 02 12 01 01 00 96 4B", {0x12}, {EResult::BadCrc}},
        {"a truncated frame, then a whole one", "90 02 10 01 02 90 02 12 01 01 00 96 4B", {0x12}, {}},
    };
    for (const CCase& testCase : cases)
    {
        std::vector<EResult> faults;
        const std::vector<CSimZeltoSerialV2Request> frames = Receive(Hex(testCase.line), faults);
        std::vector<uint8_t> opCodes;
        for (const CSimZeltoSerialV2Request& frame : frames)
        {
            opCodes.push_back(frame.m_opCode);
        }
        EXPECT_EQ(opCodes, testCase.opCodes) << testCase.name;
        EXPECT_EQ(faults, testCase.faults) << testCase.name;
    }
    std::vector<EResult> faults;
    // The table compares only op codes, so the removal of stuffing is checked here: 90 90 00 on
    // the line is the data 90 00.
    const std::vector<CSimZeltoSerialV2Request> stuffed = Receive(Hex("90 02 11 01 90 90 00 5E 81"), faults);
    ASSERT_EQ(stuffed.size(), 1u);
    EXPECT_EQ(stuffed[0].m_data, Hex("90 00"));
}
