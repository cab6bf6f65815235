// PraxSimulator as a process, over its pseudo-terminal and its socket: the protocol's own byte
// sequences written raw from the test side, the Kora4 layouts and a segmented transfer of 1000
// bytes in both directions.
#include "tests/simulator/SimulatorLineFixture.h"

#include <gtest/gtest.h>


namespace
{
const char* const kTestObjects = "Object 0x3000 0 Domain rw hex: size=1000\n"
                                 "Object 0x3001 0 String rw \"abc\" size=8\n";

class PraxSimulatorWire : public CSimulatorLineTest
{
protected:
    void StartPty(const std::vector<std::string>& options = {})
    {
        const std::string file = m_process.WriteFile("kora4.sim", GetKora4ModelText(kTestObjects));
        std::vector<std::string> arguments = {"--pty", "-cf:" + file};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_NO_FATAL_FAILURE(StartOnPty(arguments));
    }

    void StartPipe(const std::string& pipeName)
    {
        const std::string file = m_process.WriteFile("kora4.sim", GetKora4ModelText(kTestObjects));
        ASSERT_TRUE(m_process.Start({"-pn:\\\\.\\pipe\\" + pipeName, "-cf:\"" + file + "\""}));
        ASSERT_TRUE(m_line.ConnectSocket(m_process.GetSocketFolder() + "/" + pipeName + ".sock", 5000))
            << m_process.GetErrorOutput();
    }

    std::vector<uint8_t> Ask(uint8_t opCode, const std::string& request)
    {
        std::vector<uint8_t> answer;
        EXPECT_TRUE(m_line.Exchange(opCode, Hex(request), answer)) << "opcode " << int(opCode) << ": " << request;
        return answer;
    }

};

class PraxSimulatorTransfer : public PraxSimulatorWire, public ::testing::WithParamInterface<bool>
{
};
} // namespace

TEST_F(PraxSimulatorWire, AnswersTheFrameExamplesAndDropsBrokenFrames)
{
    ASSERT_NO_FATAL_FAILURE(StartPty());
    // The three example frames are well-formed requests of operation codes the Kora4 does not
    // know: each gets exactly one answer frame, the device's "Illegal command".
    const std::vector<uint8_t> illegalCommand = EncodeTestFrame(0x00, Hex("BF FF 00 0F"));
    for (const char* example : {"90 02 10 01 02 03 C6 40", "90 02 11 01 90 90 00 5E 81", "90 02 12 01 01 00 96 4B"})
    {
        ASSERT_TRUE(m_line.Write(Hex(example)));
        EXPECT_EQ(ToHexText(m_line.ReadUntilQuiet(150, 3000)), ToHexText(illegalCommand)) << example;
        // The same frame with a changed CRC byte is dropped without an answer.
        std::vector<uint8_t> broken = Hex(example);
        broken.back() ^= 0x01;
        ASSERT_TRUE(m_line.Write(broken));
        EXPECT_EQ(ToHexText(m_line.ReadUntilQuiet(300, 300)), "") << example;
    }
    // Noise, a doubled start byte and a frame cut short by a new start: one answer, to the whole frame.
    std::vector<uint8_t> line = Hex("00 41 FF 90 90 02 60 02 01 00 90 02");
    const std::vector<uint8_t> request = EncodeTestFrame(0x60, Hex("01 00 10 00"));
    line.insert(line.end(), request.begin() + 2, request.end());
    ASSERT_TRUE(m_line.Write(line));
    EXPECT_EQ(ToHexText(m_line.ReadUntilQuiet(150, 3000)), ToHexText(EncodeTestFrame(0x00, Hex("00 00 00 00 92 01 02 00"))));
    // 0x90 in a request arrives doubled and is taken once; in the answer it is doubled again.
    ASSERT_EQ(ToHexText(Ask(0x68, "01 05 20 00 90 90 00 00")), "00 00 00 00");
    const std::vector<uint8_t> stuffedAnswer = EncodeTestFrame(0x00, Hex("00 00 00 00 90 90 00 00"));
    EXPECT_EQ(ToHexText({stuffedAnswer.begin() + 8, stuffedAnswer.begin() + 12}), "90 90 90 90");
    ASSERT_TRUE(m_line.Write(EncodeTestFrame(0x60, Hex("01 05 20 00"))));
    EXPECT_EQ(ToHexText(m_line.ReadUntilQuiet(150, 3000)), ToHexText(stuffedAnswer));
}

TEST_F(PraxSimulatorWire, AnswersTheKora4RequestsAsTheSerialGatewayExpects)
{
    ASSERT_NO_FATAL_FAILURE(StartPty());
    // ReadObject of a one-byte object: the answer is still 8 bytes.
    EXPECT_EQ(ToHexText(Ask(0x60, "01 01 10 00")), "00 00 00 00 00 00 00 00");
    // WriteObject with dataSize 2: two data bytes and two zero bytes.
    EXPECT_EQ(ToHexText(Ask(0x68, "01 05 20 00 E8 03 00 00")), "00 00 00 00");
    EXPECT_EQ(ToHexText(Ask(0x60, "01 05 20 00")), "00 00 00 00 E8 03 00 00");
    // InitiateSegmentedRead of a 3-byte object brings all of it; no segment follows.
    std::vector<uint8_t> answer = Ask(0x81, "01 01 30 00");
    EXPECT_EQ(ToHexText({answer.begin(), answer.begin() + 12}), "00 00 00 00 03 00 00 00 03 61 62 63");
    EXPECT_EQ(ToHexText(Ask(0x62, "00 00")), "01 00 04 05 00 00");
    // SegmentedWrite 0x02 (toggle 0, last) ends the transfer; 0x01 as a first segment is a toggle error.
    EXPECT_EQ(ToHexText(Ask(0x69, "01 01 30 00 02 00 00 00")), "00 00 00 00");
    EXPECT_EQ(ToHexText(Ask(0x6A, "02 02 78 79")), "00 00 00 00 02 02");
    EXPECT_EQ(ToHexText(Ask(0x6A, "02 02 78 79")), "01 00 04 05");
    EXPECT_EQ(ToHexText(Ask(0x69, "01 01 30 00 02 00 00 00")), "00 00 00 00");
    EXPECT_EQ(ToHexText(Ask(0x6A, "02 01 61 62")), "00 00 03 05");
    answer = Ask(0x81, "01 01 30 00");
    EXPECT_EQ(ToHexText({answer.begin(), answer.begin() + 11}), "00 00 00 00 02 00 00 00 02 78 79");
    // SendNMTService reset node: the device comes back with its configured values.
    EXPECT_EQ(ToHexText(Ask(0x70, "00 00 81 00")), "00 00 00 00");
    EXPECT_EQ(ToHexText(Ask(0x60, "01 05 20 00")), "00 00 00 00 F4 01 00 00");
    // ReadLSSFrame: a 4-byte answer with the SDO time-out, no LSS slave answers.
    EXPECT_EQ(ToHexText(Ask(0x7B, "0A 00")), "00 00 04 05");
}

TEST_P(PraxSimulatorTransfer, SegmentedWriteAndReadOf1000BytesAreByteExact)
{
    if (GetParam())
    {
        ASSERT_NO_FATAL_FAILURE(StartPipe("Transfer"));
    }
    else
    {
        ASSERT_NO_FATAL_FAILURE(StartPty());
    }
    std::vector<uint8_t> value(1000);
    for (size_t i = 0; i < value.size(); ++i)
    {
        value[i] = static_cast<uint8_t>(i * 37 + i / 256);
    }
    ASSERT_EQ(ToHexText(Ask(0x69, "01 00 30 00 E8 03 00 00")), "00 00 00 00");
    uint8_t toggle = 0;
    for (size_t offset = 0; offset < value.size(); offset += 255)
    {
        const size_t length = std::min<size_t>(255, value.size() - offset);
        const bool last = offset + length == value.size();
        const uint8_t control = static_cast<uint8_t>(toggle | (last ? 0x02 : 0x00));
        std::vector<uint8_t> request = {static_cast<uint8_t>(length), control};
        request.insert(request.end(), value.begin() + static_cast<long>(offset),
                       value.begin() + static_cast<long>(offset + length));
        std::vector<uint8_t> answer;
        ASSERT_TRUE(m_line.Exchange(0x6A, request, answer));
        ASSERT_EQ(ToHexText(answer), ToHexText({0, 0, 0, 0, static_cast<uint8_t>(length), control}));
        toggle ^= 1;
    }

    std::vector<uint8_t> answer = Ask(0x81, "01 00 30 00");
    ASSERT_GE(answer.size(), 9u);
    ASSERT_EQ(ToHexText({answer.begin(), answer.begin() + 8}), "00 00 00 00 E8 03 00 00");
    ASSERT_GE(answer.size(), 9u + answer[8]);
    std::vector<uint8_t> received(answer.begin() + 9, answer.begin() + 9 + answer[8]);
    toggle = 0;
    for (int segment = 0; segment < 10 && received.size() < value.size(); ++segment)
    {
        ASSERT_TRUE(m_line.Exchange(0x62, {toggle, 0}, answer));
        ASSERT_GE(answer.size(), 6u);
        ASSERT_LE(answer.size(), 262u);
        ASSERT_EQ(ToHexText({answer.begin(), answer.begin() + 4}), "00 00 00 00");
        ASSERT_EQ(answer[5] & 0x01, toggle);
        ASSERT_GE(answer.size(), 6u + answer[4]);
        received.insert(received.end(), answer.begin() + 6, answer.begin() + 6 + answer[4]);
        EXPECT_EQ((answer[5] & 0x02) != 0, received.size() == value.size());
        toggle ^= 1;
    }
    EXPECT_EQ(received, value);
}

INSTANTIATE_TEST_SUITE_P(OverPtyAndSocket, PraxSimulatorTransfer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Socket" : "Pty"; });
