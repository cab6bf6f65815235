/*
 * Checks CZeltoSerialV2Frame and its CRC function. Worked examples fix the layout: 90 02, Len in
 * words, op code and data as the frame orders them, then the CRC low byte first, with 0x90 doubled
 * after the start. ReferenceXmodem computes the CRC independently over the unstuffed, word-swapped
 * bytes, so the stuffing test does not take its expected values from the code it tests. Empty
 * data, the longest data and one byte more cover the ends of the range.
 */
#include "protocol/ZeltoSerialV2Frame.h"

#include "SerialTestLink.h"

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
    // The data as Build leaves it: 01 is filled to 01 00, while 90 00 stays undoubled, because
    // stuffing goes into the frame only.
    Bytes dataSent;
};

// The worked examples of the protocol.
const SFrameExample kV2Examples[] = {
    {0x10, {0x02, 0x03}, 0x40C6, {0x90, 0x02, 0x10, 0x01, 0x02, 0x03, 0xC6, 0x40}, {0x02, 0x03}},
    {0x11, {0x90, 0x00}, 0x815E, {0x90, 0x02, 0x11, 0x01, 0x90, 0x90, 0x00, 0x5E, 0x81}, {0x90, 0x00}},
    {0x12, {0x01}, 0x4B96, {0x90, 0x02, 0x12, 0x01, 0x01, 0x00, 0x96, 0x4B}, {0x01, 0x00}},
};
}

TEST(ZeltoSerialV2Frame, BuildsTheWorkedExamples)
{
    for (const SFrameExample& example : kV2Examples)
    {
        CZeltoSerialV2Frame frame;
        Bytes data = example.data;
        uint8_t len = 0xEE;
        uint16_t crc = 0;
        ASSERT_TRUE(frame.Build(example.opCode, &len, &data, &crc));
        EXPECT_EQ(frame.GetBytes(), example.frame) << "OpCode " << int(example.opCode);
        EXPECT_EQ(crc, example.crc);
        EXPECT_EQ(len, 1);
        EXPECT_EQ(data, example.dataSent);
    }
}

TEST(ZeltoSerialV2Frame, CrcEqualsXmodemOfTheWordSwappedBytes)
{
    // Len, OpCode, Data[1], Data[0]: 01 10 03 02 gives the CRC of the first example.
    const Bytes swapped = {0x01, 0x10, 0x03, 0x02};
    const uint16_t xmodem = ReferenceXmodem(swapped);
    const Bytes payload = {0x10, 0x01, 0x02, 0x03, 0x77};
    uint16_t crc = 0;
    // The odd last byte is not covered.
    ASSERT_TRUE(ComputeZeltoSerialV2Crc(payload.data(), static_cast<uint32_t>(payload.size()), &crc));
    EXPECT_EQ(crc, xmodem);
    EXPECT_EQ(crc, 0x40C6);
    EXPECT_FALSE(ComputeZeltoSerialV2Crc(nullptr, 2, &crc));
    EXPECT_FALSE(ComputeZeltoSerialV2Crc(payload.data(), 2, nullptr));
}

TEST(ZeltoSerialV2Frame, EmptyDataAndTheLengthLimit)
{
    CZeltoSerialV2Frame frame;
    Bytes data;
    uint8_t len = 0xEE;
    uint16_t crc = 0;
    ASSERT_TRUE(frame.Build(0x20, &len, &data, &crc));
    EXPECT_EQ(len, 0);
    // The start takes two bytes, the op code and Len two, and the CRC two; a 0x90 in the CRC would
    // add one.
    ASSERT_EQ(frame.GetBytes().size(), 6u);
    EXPECT_EQ(frame.GetBytes()[3], 0x00);

    // 510 bytes are 255 words, the most that Len can say; one more byte cannot be described.
    data.assign(CZeltoSerialV2Frame::kMaxDataSize, 0x90);
    ASSERT_TRUE(frame.Build(0x20, &len, &data, &crc));
    EXPECT_EQ(len, 255);
    // A CRC byte of 0x90 is doubled too, so the expected size depends on the CRC that Build
    // returned.
    const size_t stuffedCrcBytes = ((crc & 0xFF) == 0x90 ? 1 : 0) + ((crc >> 8) == 0x90 ? 1 : 0);
    EXPECT_EQ(frame.GetBytes().size(), 2 + 2 + 2 * 510u + 2 + stuffedCrcBytes) << "every data 0x90 is doubled";
    data.assign(CZeltoSerialV2Frame::kMaxDataSize + 1, 0x01);
    EXPECT_FALSE(frame.Build(0x20, &len, &data, &crc));
    // A refused Build leaves no bytes of the frame built before it.
    EXPECT_TRUE(frame.GetBytes().empty());
}

TEST(ZeltoSerialV2Frame, StuffsTheHeaderAndTheCrcBytesToo)
{
    // OpCode 0x90, and the first data word whose CRC holds a 0x90 byte (by the reference CRC over
    // the word-swapped bytes): every 0x90 after the start is doubled, wherever it stands.
    const uint8_t opCode = 0x90;
    // The search ends at the first word that fits, through the return below, so FAIL is reached
    // only when no word does.
    for (uint32_t word = 0; word <= 0xFFFF; ++word)
    {
        const Bytes data = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
        const uint16_t expectedCrc = ReferenceXmodem({0x01, opCode, data[1], data[0]});
        const uint8_t crcLow = static_cast<uint8_t>(expectedCrc & 0xFF);
        const uint8_t crcHigh = static_cast<uint8_t>(expectedCrc >> 8);
        if (crcLow != 0x90 && crcHigh != 0x90)
        {
            continue;
        }
        // The 0x90 of the start stands single; the op code 0x90 that follows it is already doubled
        // here.
        Bytes expected = {0x90, 0x02, 0x90, 0x90, 0x01};
        for (const uint8_t byte : {data[0], data[1], crcLow, crcHigh})
        {
            expected.push_back(byte);
            if (byte == 0x90)
            {
                expected.push_back(byte);
            }
        }
        CZeltoSerialV2Frame frame;
        Bytes sent = data;
        uint8_t len = 0;
        uint16_t crc = 0;
        ASSERT_TRUE(frame.Build(opCode, &len, &sent, &crc));
        EXPECT_EQ(crc, expectedCrc);
        EXPECT_EQ(frame.GetBytes(), expected) << "data word 0x" << std::hex << word;
        return;
    }
    FAIL() << "no data word gives a CRC with a 0x90 byte";
}
