// PraxSimulator on the handshaking wires, over its pseudo-terminal, with the bytes written raw from
// the test side and the CRCs computed here: ZeltoSerialV1 (the Kora model: 'O' after the OpCode
// and after the rest, 'F' for a bad CRC, the answer's own handshake, no answer to a send-only
// request) and InfoteamSerial (the Lumo model: 0xF0 for a good chunk, 0x0F for a bad checksum, an
// answer sent again on 0x0F, the device-control chunks).
#include "tests/simulator/SimulatorLineFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
constexpr uint8_t kAccept = 'O';
constexpr uint8_t kReject = 'F';
constexpr uint8_t kChunkAccepted = 0xF0;
constexpr uint8_t kChunkAgain = 0x0F;

uint16_t Xmodem(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0;
    for (uint8_t byte : bytes)
    {
        crc = static_cast<uint16_t>(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

// The rest of a V1 frame after its OpCode: Len-1, the data (even), the CRC low byte first.
std::vector<uint8_t> V1Rest(uint8_t opCode, const std::vector<uint8_t>& data)
{
    const auto lengthLessOne = static_cast<uint8_t>(data.empty() ? 0 : data.size() / 2 - 1);
    std::vector<uint8_t> fed{opCode, lengthLessOne};
    for (size_t position = 0; position + 1 < data.size(); position += 2)
    {
        fed.push_back(data[position + 1]);
        fed.push_back(data[position]);
    }
    const uint16_t crc = Xmodem(fed);
    std::vector<uint8_t> rest{lengthLessOne};
    rest.insert(rest.end(), data.begin(), data.end());
    rest.push_back(static_cast<uint8_t>(crc));
    rest.push_back(static_cast<uint8_t>(crc >> 8));
    return rest;
}

std::vector<uint8_t> Chunk(const std::vector<uint8_t>& data, uint16_t checksumXor = 0)
{
    std::vector<uint8_t> chunk = LittleEndian(data.size(), 4);
    const std::vector<uint8_t> size = LittleEndian(data.size(), 2);
    chunk.insert(chunk.end(), size.begin(), size.end());
    chunk.push_back(0xFF);
    const std::vector<uint8_t> checksum = LittleEndian(Xmodem(data) ^ checksumXor, 4);
    chunk.insert(chunk.end(), checksum.begin(), checksum.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

std::vector<uint8_t> InfoteamAnswer(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> answer = LittleEndian(data.size(), 4);
    const std::vector<uint8_t> checksum = LittleEndian(Xmodem(data), 4);
    answer.insert(answer.end(), checksum.begin(), checksum.end());
    answer.insert(answer.end(), data.begin(), data.end());
    return answer;
}

class PraxSimulatorHandshakeWire : public CSimulatorLineTest
{
protected:
    void Start(const std::string& model)
    {
        std::ifstream file(std::string(PRAXSIMULATOR_MODELS_DIR) + "/" + model);
        std::stringstream text;
        text << file.rdbuf();
        ASSERT_NO_FATAL_FAILURE(StartOnPty({"--pty", "-cf:" + m_process.WriteFile(model, text.str())}));
    }

    std::vector<uint8_t> Send(const std::vector<uint8_t>& bytes)
    {
        EXPECT_TRUE(m_line.Write(bytes));
        return m_line.ReadUntilQuiet(150, 2000);
    }

};
} // namespace

TEST_F(PraxSimulatorHandshakeWire, ZeltoSerialV1RequestAndAnswerHandshakes)
{
    // The CRC examples of the wire.
    ASSERT_EQ(V1Rest(0x10, {0x02, 0x03}), Hex("00 02 03 B6 6E"));
    ASSERT_EQ(V1Rest(0x11, {0x01, 0x02, 0x03, 0x04}), Hex("01 01 02 03 04 8A D3"));
    Start("kora.sim");

    // ReadObject 0x1000/0 of node 1: 'O', 'O', then the answer's OpCode, taken with 'O'.
    EXPECT_EQ(Send({0x10}), std::vector<uint8_t>{kAccept});
    EXPECT_EQ(Send(V1Rest(0x10, Hex("00 10 00 01"))), Hex("4F 00"));
    const std::vector<uint8_t> rest = Send({kAccept});
    EXPECT_EQ(rest, V1Rest(0x00, Hex("00 00 00 00 92 01 02 00")));
    EXPECT_TRUE(Send({kAccept}).empty());

    // A wrong CRC is rejected and nothing is answered.
    std::vector<uint8_t> broken = V1Rest(0x10, Hex("00 10 00 01"));
    broken.back() ^= 0x01;
    EXPECT_EQ(Send({0x10}), std::vector<uint8_t>{kAccept});
    EXPECT_EQ(Send(broken), std::vector<uint8_t>{kReject});

    // NMT start of node 1 is sent as a frame only: no answer follows the second 'O'.
    EXPECT_EQ(Send({0x0E}), std::vector<uint8_t>{kAccept});
    EXPECT_EQ(Send(V1Rest(0x0E, Hex("01 00 01 00"))), std::vector<uint8_t>{kAccept});

    // A host that drops its verdict: the next OpCode is still taken as a request.
    EXPECT_EQ(Send({0x10}), std::vector<uint8_t>{kAccept});
    EXPECT_EQ(Send(V1Rest(0x10, Hex("00 10 00 01"))), Hex("4F 00"));
    EXPECT_EQ(Send({kAccept}), rest);
    EXPECT_EQ(Send({0x10}), std::vector<uint8_t>{kAccept});
}

TEST_F(PraxSimulatorHandshakeWire, InfoteamSerialChunksAndAnswers)
{
    ASSERT_EQ(Xmodem({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x31C3);
    Start("lumo.sim");

    // ReadObject of port 1, 0x1000/0, node 2: 0xF0, then the answer of type 0xF1.
    const std::vector<uint8_t> read = Hex("F1 10 01 00 10 00 02");
    const std::vector<uint8_t> answer = InfoteamAnswer(Hex("F1 00 00 00 00 92 01 02 00"));
    std::vector<uint8_t> expected{kChunkAccepted};
    expected.insert(expected.end(), answer.begin(), answer.end());
    EXPECT_EQ(Send(Chunk(read)), expected);
    // 0x0F has the answer sent again; 0xF0 ends it.
    EXPECT_EQ(Send({kChunkAgain}), answer);
    EXPECT_TRUE(Send({kChunkAccepted}).empty());

    // A chunk with a wrong checksum is asked for again.
    EXPECT_EQ(Send(Chunk(read, 0x0001)), std::vector<uint8_t>{kChunkAgain});
    EXPECT_EQ(Send(Chunk(read)), expected);
    EXPECT_TRUE(Send({kChunkAccepted}).empty());

    // Login with maxReceiveSize 257, a raw chunk, answered 01 00; a node on no port: 0x05040000.
    const std::vector<uint8_t> login = InfoteamAnswer(Hex("01 00"));
    expected.assign(1, kChunkAccepted);
    expected.insert(expected.end(), login.begin(), login.end());
    EXPECT_EQ(Send(Chunk(Hex("01 01 02 01 01"))), expected);
    EXPECT_TRUE(Send({kChunkAccepted}).empty());
    const std::vector<uint8_t> nowhere = InfoteamAnswer(Hex("F1 00 00 04 05"));
    expected.assign(1, kChunkAccepted);
    expected.insert(expected.end(), nowhere.begin(), nowhere.end());
    EXPECT_EQ(Send(Chunk(Hex("F1 10 07 00 10 00 02"))), expected);
}
