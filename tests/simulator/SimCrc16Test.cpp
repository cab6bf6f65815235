// The simulator's CRC against the worked examples of the ZeltoSerialV2 frame: the words OpCode
// and Len, then the data.
#include "simulator/SimCrc16.h"
#include "tests/simulator/TestSerialV2Line.h"

#include <gtest/gtest.h>

TEST(SimCrc16, GivesTheCrcOfTheFrameExamples)
{
    const struct
    {
        const char* words;
        uint16_t crc;
    } examples[] = {
        {"10 01 02 03", 0x40C6},
        {"11 01 90 00", 0x815E},
        {"12 01 01 00", 0x4B96},
        {"", 0x0000},
    };
    for (const auto& example : examples)
    {
        const std::vector<uint8_t> bytes = Hex(example.words);
        EXPECT_EQ(ComputeSimWordCrc16(bytes.data(), bytes.size() / 2), example.crc) << example.words;
    }
}

TEST(SimCrc16, CoversOnlyTheWholeWords)
{
    const std::vector<uint8_t> bytes = Hex("10 01 02 03 FF");
    EXPECT_EQ(ComputeSimWordCrc16(bytes.data(), 2), 0x40C6);
}
