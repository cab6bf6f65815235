// The Kora4 command set of the simulator in-process: request bytes in, answer bytes out, in the
// layouts that the Kora4 serial gateway expects, expedited and segmented with the toggle rules.
#include "simulator/SimAbortCodes.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/SimKora4CommandServer.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/simulator/TestSerialV2Line.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Checks request by request that the command server turns an operation code and its request bytes
// into the right answer bytes, with abort codes and values low byte first. A fresh device and
// server are built for each test, and requests go through one helper as hex text or straight to
// the server as bytes. The server keeps the one open segmented transfer between calls, so the
// order of requests inside a test matters: a write shows in later reads, and a finished, failed or
// replaced transfer makes the next segment answer 0x05040001.
class Kora4CommandServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSimDeviceConfig config;
        CStdStr error;
        // The added objects serve the size limits: 0x3000 takes at most 8 bytes, so announcing 9
        // is refused, 0x3001 needs three blocks to be read (255 + 255 + 90 = 600), and 0x3002 is
        // too large for a 4-byte write.
        ASSERT_TRUE(CSimConfigFile::Parse(GetKora4ModelText("Object 0x3000 0 String rw \"abc\" size=8\n"
                                                            "Object 0x3001 0 Domain rw hex: size=600\n"
                                                            "Object 0x3002 0 UInt64 rw 0x1122334455667788\n"),
                                          "kora4", config, error))
            << error;
        // The dictionary is moved into the device, so the configuration's objects must not be used
        // after this line.
        m_device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        ASSERT_NE(m_device, nullptr) << error;
        m_server = std::make_unique<CSimKora4CommandServer>(*m_device);
    }

    std::string Ask(uint8_t opCode, const std::string& request)
    {
        return ToHexText(m_server->Answer(opCode, Hex(request)));
    }

    // Declared before the server, which works on this device: members are destroyed in reverse
    // order, so the server goes first.
    std::unique_ptr<CSimDevice> m_device;
    std::unique_ptr<CSimKora4CommandServer> m_server;
};
} // namespace

TEST_F(Kora4CommandServer, AnswersInTheLayoutsOfEachOperationCode)
{
    struct CCase
    {
        const char* name;
        uint8_t opCode;
        // For 0x60 and 0x68 the bytes are node, index low, index high and subindex: "01 18 10 09"
        // asks node 1 for 0x1018 subindex 9. A write adds 4 data bytes.
        const char* request;
        const char* answer;
    };
    // The rows share one device and run in order. The string write leaves "78 79" in 0x3000, which
    // the initiate read after it expects as a 2-byte value, so moving or inserting rows can change
    // later answers.
    const CCase cases[] =
    {
        {"read 0x1000", 0x60, "01 00 10 00", "00 00 00 00 92 01 02 00"},
        {"read a 1-byte object: still 4 data bytes", 0x60, "01 01 10 00", "00 00 00 00 00 00 00 00"},
        {"read for node 0", 0x60, "00 18 10 01", "00 00 00 00 FB 00 00 00"},
        {"read for another node", 0x60, "02 00 10 00", "00 00 04 05 00 00 00 00"},
        {"read of a missing object", 0x60, "01 34 12 00", "00 00 02 06 00 00 00 00"},
        {"read of a missing subindex", 0x60, "01 18 10 09", "11 00 09 06 00 00 00 00"},
        {"read of an object beyond 4 bytes", 0x60, "01 08 10 00", "C2 FF 00 0F 00 00 00 00"},
        {"read with a short request", 0x60, "01 00", "FD FF FF 0F 00 00 00 00"},
        {"write with dataSize 2", 0x68, "01 05 20 00 34 12 00 00", "00 00 00 00"},
        {"write of a read-only object", 0x68, "01 00 10 00 00 00 00 00", "02 00 01 06"},
        {"write above the range", 0x68, "01 00 20 00 80 00 00 00", "31 00 09 06"},
        {"write of an object beyond 4 bytes", 0x68, "01 02 30 00 01 02 03 04", "13 00 07 06"},
        {"write of a string ends at its zero byte", 0x68, "01 00 30 00 78 79 00 7A", "00 00 00 00"},
        {"initiate read of a 2-byte string: all data at once", 0x81, "01 00 30 00",
         "00 00 00 00 02 00 00 00 02 78 79"},
        {"initiate read of a missing object", 0x81, "01 34 12 00", "00 00 02 06 00 00 00 00 00"},
        {"segment read without a transfer", 0x62, "00 00", "01 00 04 05 00 00"},
        {"initiate write of too much", 0x69, "01 00 30 00 09 00 00 00", "12 00 07 06"},
        {"segment write without a transfer", 0x6A, "01 00 41 00", "01 00 04 05"},
        {"segment write with a short request", 0x6A, "05 00 41 00", "FD FF FF 0F"},
        {"NMT start", 0x70, "00 00 01 00", "00 00 00 00"},
        {"NMT with an unknown command specifier", 0x70, "00 00 03 00", "FD FF FF 0F"},
        {"send LSS frame", 0x7A, "04 01 00 00 00 00 00 00", "00 00 00 00"},
        {"read LSS frame: nothing answers", 0x7B, "0A 00", "00 00 04 05"},
        {"an unknown operation code", 0x10, "02 03", "BF FF 00 0F"},
    };
    for (const CCase& testCase : cases)
    {
        // The expected text is parsed and formatted again, so both sides have the same notation
        // and only the bytes count.
        EXPECT_EQ(Ask(testCase.opCode, testCase.request), ToHexText(Hex(testCase.answer))) << testCase.name;
    }
    // The value 0x1234 from the write row is still there: the refused writes after it have not
    // touched 0x2005.
    EXPECT_EQ(Ask(0x60, "01 05 20 00"), "00 00 00 00 34 12 00 00");
}

TEST_F(Kora4CommandServer, SegmentedReadEchoesTheToggleAndMarksTheLastSegment)
{
    std::vector<uint8_t> value(600);
    for (size_t i = 0; i < value.size(); ++i)
    {
        // The pattern repeats only after 256 bytes while a block holds 255, so the blocks start
        // with different bytes (0x00, 0xF9, 0xF2) and a repeated or swapped block would fail the
        // comparison.
        value[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_EQ(m_device->WriteObject(0x3001, 0, value), 0u);

    std::vector<uint8_t> answer = m_server->Answer(0x81, Hex("01 01 30 00"));
    ASSERT_EQ(answer.size(), 9u + 255u);
    // Abort code 0, the whole size 0x0258 = 600, then the count 0xFF = 255 of the data bytes that
    // come along at once.
    EXPECT_EQ(ToHexText({answer.begin(), answer.begin() + 9}), "00 00 00 00 58 02 00 00 FF");
    std::vector<uint8_t> received(answer.begin() + 9, answer.end());
    // Toggle 0, then 1; the device sets bit 1 on the last segment.
    answer = m_server->Answer(0x62, Hex("00 00"));
    ASSERT_EQ(answer.size(), 6u + 255u);
    EXPECT_EQ(ToHexText({answer.begin(), answer.begin() + 6}), "00 00 00 00 FF 00");
    received.insert(received.end(), answer.begin() + 6, answer.end());
    answer = m_server->Answer(0x62, Hex("01 00"));
    ASSERT_EQ(answer.size(), 6u + 90u);
    // The remaining 600 - 2 * 255 = 90 bytes give the count 0x5A; the control byte 0x03 is toggle
    // 1 plus the last-segment bit 0x02.
    EXPECT_EQ(ToHexText({answer.begin(), answer.begin() + 6}), "00 00 00 00 5A 03");
    received.insert(received.end(), answer.begin() + 6, answer.end());
    EXPECT_EQ(received, value);
    EXPECT_EQ(Ask(0x62, "00 00"), "01 00 04 05 00 00");

    // A repeated toggle ends the transfer with the toggle error.
    m_server->Answer(0x81, Hex("01 01 30 00"));
    // Six header bytes as text take 6 * 2 digits and 5 spaces, 17 characters; the data behind them
    // is not compared here.
    EXPECT_EQ(Ask(0x62, "00 00").substr(0, 17), "00 00 00 00 FF 00");
    EXPECT_EQ(Ask(0x62, "00 00"), "00 00 03 05 00 00");
    // Even the toggle that would have been right is refused now, because the error closed the
    // transfer.
    EXPECT_EQ(Ask(0x62, "01 00"), "01 00 04 05 00 00");
    // A new request ends an open transfer.
    m_server->Answer(0x81, Hex("01 01 30 00"));
    m_server->Answer(0x60, Hex("01 00 10 00"));
    EXPECT_EQ(Ask(0x62, "00 00"), "01 00 04 05 00 00");
}

TEST_F(Kora4CommandServer, SegmentedWriteChecksTogglesAndSizes)
{
    // One last segment with toggle 0 (control byte 0x02) completes the write.
    EXPECT_EQ(Ask(0x69, "01 00 30 00 03 00 00 00"), "00 00 00 00");
    // A segment starts with its data count and control byte, and the answer repeats both behind
    // the abort code. The final 00 is not data: the count is 3.
    EXPECT_EQ(Ask(0x6A, "03 02 41 42 43 00"), "00 00 00 00 03 02");
    EXPECT_EQ(Ask(0x81, "01 00 30 00"), "00 00 00 00 03 00 00 00 03 41 42 43");
    EXPECT_EQ(Ask(0x6A, "01 00 41 00"), "01 00 04 05");

    struct CCase
    {
        const char* name;
        const char* initiate;
        // May be empty: then the answer to the initiate request is the one compared.
        std::vector<const char*> segments;
        const char* lastAnswer;
    };
    // Sizes are checked against the announced one: 3 bytes after announcing 2 give 0x06070012, and
    // 2 + 1 bytes after announcing 4 give 0x06070013 once the last-segment bit is set.
    const CCase cases[] =
    {
        {"the first segment with toggle 1", "01 00 30 00 03 00 00 00", {"03 01 41 42 43 00"}, "00 00 03 05"},
        {"a repeated toggle", "01 00 30 00 04 00 00 00", {"02 00 41 42", "02 02 43 44"}, "00 00 03 05"},
        {"more data than announced", "01 00 30 00 02 00 00 00", {"03 00 41 42 43 00"}, "12 00 07 06"},
        {"less data at the last segment", "01 00 30 00 04 00 00 00", {"02 00 41 42", "01 03 43 00"}, "13 00 07 06"},
        {"a read-only object", "01 00 10 00 04 00 00 00", {}, "02 00 01 06"},
        {"two segments", "01 00 30 00 04 00 00 00", {"02 00 61 62", "02 03 63 64"}, "00 00 00 00 02 03"},
    };
    for (const CCase& testCase : cases)
    {
        std::string answer = Ask(0x69, testCase.initiate);
        for (const char* segment : testCase.segments)
        {
            answer = Ask(0x6A, segment);
        }
        EXPECT_EQ(answer, ToHexText(Hex(testCase.lastAnswer))) << testCase.name;
        // Success and failure alike must leave no transfer open, or the next case would not start
        // clean.
        EXPECT_EQ(Ask(0x6A, "01 00 41 00"), "01 00 04 05") << testCase.name << ": the transfer has ended";
    }
    // Holds the data of the "two segments" case, which therefore has to stay the last one that
    // writes 0x3000.
    EXPECT_EQ(Ask(0x81, "01 00 30 00"), "00 00 00 00 04 00 00 00 04 61 62 63 64");
}

TEST_F(Kora4CommandServer, ErrorAnswersEndTheTransferAndResetsComeFromNmt)
{
    m_server->Answer(0x69, Hex("01 00 30 00 04 00 00 00"));
    // The error answer keeps the length of the operation code's normal answer header, filled with
    // zeros behind the abort code: 4 bytes for 0x6A, 8 for 0x60, 9 for 0x81 and 6 for 0x62.
    EXPECT_EQ(ToHexText(m_server->AnswerError(0x6A, 0x08000022)), "22 00 00 08");
    EXPECT_EQ(Ask(0x6A, "02 00 41 42"), "01 00 04 05");
    EXPECT_EQ(ToHexText(m_server->AnswerError(0x60, 0x08000022)), "22 00 00 08 00 00 00 00");
    EXPECT_EQ(ToHexText(m_server->AnswerError(0x81, 0x08000022)), "22 00 00 08 00 00 00 00 00");
    EXPECT_EQ(ToHexText(m_server->AnswerError(0x62, 0x08000022)), "22 00 00 08 00 00");

    // Sets 0x2005 to 0x04D2 = 1234 and moves 0x6041 to 0x0231, so that the reset below has
    // something to undo: it brings back 0x01F4 = 500 and 0x0270.
    Ask(0x68, "01 05 20 00 D2 04 00 00");
    Ask(0x68, "01 40 60 00 06 00 00 00");
    ASSERT_EQ(Ask(0x60, "01 41 60 00"), "00 00 00 00 31 02 00 00");
    // NMT for another node changes nothing here; reset node for this one resets the device.
    EXPECT_EQ(Ask(0x70, "05 00 81 00"), "00 00 00 00");
    EXPECT_EQ(Ask(0x60, "01 05 20 00"), "00 00 00 00 D2 04 00 00");
    EXPECT_EQ(Ask(0x70, "01 00 81 00"), "00 00 00 00");
    EXPECT_EQ(Ask(0x60, "01 05 20 00"), "00 00 00 00 F4 01 00 00");
    EXPECT_EQ(Ask(0x60, "01 41 60 00"), "00 00 00 00 70 02 00 00");
}
