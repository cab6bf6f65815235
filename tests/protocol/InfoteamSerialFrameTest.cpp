/*
 * Checks the CRC and the byte layout of the sent and received frames against fixed bytes, with the
 * digits "1" to "9" and their CRC 0x31C3 as the common example.
 */
#include "protocol/InfoteamSerialFrame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(InfoteamSerialFrame, CrcIsXmodemWithItsLimits)
{
    const char* check = "123456789";
    EXPECT_EQ(ComputeInfoteamSerialCrc(reinterpret_cast<const uint8_t*>(check), 9), 0x31C3);
    const uint8_t one = 0x01;
    // Starting from 0, the single bit of 0x01 is shifted out at the eighth step, which leaves just
    // the polynomial 0x1021.
    EXPECT_EQ(ComputeInfoteamSerialCrc(&one, 1), 0x1021);
    EXPECT_EQ(ComputeInfoteamSerialCrc(&one, 0), 0);
    EXPECT_EQ(ComputeInfoteamSerialCrc(nullptr, 4), 0);
    EXPECT_EQ(ComputeInfoteamSerialCrc(&one, 0x7B00000), 0) << "more than 0x7AFFFFF bytes";
}

TEST(InfoteamSerialFrame, ChunkLayoutIsLittleEndian)
{
    CInfoteamSerialSendingFrame frame;
    const std::vector<uint8_t> data = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(frame.Build(0x01020304, 9, 1, data), 0x31C3u);
    // Four bytes for 0x01020304, two for the length 9, one for the 1, four for the checksum, then
    // the data.
    const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0x09, 0x00, 0x01, 0xC3, 0x31, 0x00, 0x00,
                                           '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9'};
    EXPECT_EQ(frame.GetBytes(), expected);
}

TEST(InfoteamSerialFrame, AnswerChecksCrcAndTheUpperChecksumBits)
{
    CInfoteamSerialReceivingFrame frame;
    // The returned space takes 4 checksum bytes and 9 data bytes.
    uint8_t* rest = frame.Begin(9);
    const uint8_t answer[] = {0xC3, 0x31, 0x00, 0x00, '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    std::memcpy(rest, answer, sizeof(answer));
    EXPECT_TRUE(frame.IsChecksumValid());
    EXPECT_EQ(frame.GetChecksum(), 0x31C3u);
    EXPECT_EQ(frame.GetData().size(), 9u);
    rest[2] = 0x01; // the checksum is compared as 32 bits
    EXPECT_FALSE(frame.IsChecksumValid());

    frame.Begin(0);
    EXPECT_TRUE(frame.IsChecksumValid()) << "no data has the checksum 0";
    EXPECT_TRUE(frame.GetData().empty());
}
