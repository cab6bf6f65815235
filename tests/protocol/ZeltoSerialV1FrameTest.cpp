/*
 * Checks how CZeltoSerialV1Frame turns an op code and data into wire bytes. Worked examples fix
 * the layout: op code, length byte, data, then the CRC with its low byte first. The second test
 * covers odd data and the length limit. Build reports through its pointers, so the tests check the
 * data, length and CRC it leaves there as well as GetBytes.
 */
#include "protocol/ZeltoSerialV1Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

struct SFrameExample
{
    uint8_t opCode;
    Bytes data;
    uint16_t crc;
    Bytes frame;
};

// The worked examples of the protocol.
const SFrameExample kV1Examples[] = {
    {0x10, {0x02, 0x03}, 0x6EB6, {0x10, 0x00, 0x02, 0x03, 0xB6, 0x6E}},
    {0x10, {}, 0x0373, {0x10, 0x00, 0x73, 0x03}},
    {0x11, {0x01, 0x02, 0x03, 0x04}, 0xD38A, {0x11, 0x01, 0x01, 0x02, 0x03, 0x04, 0x8A, 0xD3}},
};
}

TEST(ZeltoSerialV1Frame, BuildsTheWorkedExamples)
{
    for (const SFrameExample& example : kV1Examples)
    {
        CZeltoSerialV1Frame frame;
        Bytes data = example.data;
        uint8_t lenMinusOne = 0xEE;
        uint16_t crc = 0;
        ASSERT_TRUE(frame.Build(example.opCode, &data, &lenMinusOne, &crc));
        EXPECT_EQ(frame.GetBytes(), example.frame) << "OpCode " << int(example.opCode);
        EXPECT_EQ(crc, example.crc);
        // The length byte is the word count less one: four data bytes give 1, and empty data gives
        // 0, the same as one word.
        EXPECT_EQ(lenMinusOne, example.frame[1]);
    }
}

TEST(ZeltoSerialV1Frame, OddDataIsFilledAndTheLengthLimitHolds)
{
    CZeltoSerialV1Frame frame;
    Bytes data = {0x01, 0x02, 0x03};
    uint8_t lenMinusOne = 0;
    uint16_t crc = 0;
    ASSERT_TRUE(frame.Build(0x10, &data, &lenMinusOne, &crc));
    EXPECT_EQ(data, (Bytes{0x01, 0x02, 0x03, 0x00}));
    EXPECT_EQ(lenMinusOne, 1);

    data.assign(CZeltoSerialV1Frame::kMaxDataSize, 0x55);
    ASSERT_TRUE(frame.Build(0x10, &data, &lenMinusOne, &crc));
    EXPECT_EQ(lenMinusOne, 255);
    data.assign(CZeltoSerialV1Frame::kMaxDataSize + 1, 0x55);
    EXPECT_FALSE(frame.Build(0x10, &data, &lenMinusOne, &crc));
}
