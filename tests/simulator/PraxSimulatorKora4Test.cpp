// The Kora4 device's behaviours as a host sees them on the line to PraxSimulator: the silence
// after a reset and the stored and factory parameters it comes back with, a fault raised by the
// test with its histories and the fault reset, values set through the simulator's control
// object, and a profile position move recorded by the data recorder.
#include "tests/simulator/SimulatorLineFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr uint32_t kSave = 0x65766173;
constexpr uint32_t kLoad = 0x64616F6C;

class PraxSimulatorKora4 : public CSimulatorLineTest
{
protected:
    void Start(const std::vector<std::string>& options = {}, const std::string& extraLines = std::string())
    {
        const std::string file = m_process.WriteFile("kora4.sim", GetKora4ModelText(extraLines));
        std::vector<std::string> arguments = {"--pty", "-cf:" + file};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_NO_FATAL_FAILURE(StartOnPty(arguments));
    }

    uint32_t Read(uint16_t index, uint8_t subIndex)
    {
        uint32_t value = 0;
        EXPECT_EQ(m_line.ReadUInt(index, subIndex, value), 0u) << std::hex << index << " sub " << int(subIndex);
        return value;
    }

    void Write(uint16_t index, uint8_t subIndex, uint32_t value)
    {
        EXPECT_EQ(m_line.WriteObject(index, subIndex, value), 0u) << std::hex << index << " sub " << int(subIndex);
    }

    // Reads the object again and again until the device answers (at most 3 s); the requests
    // that the device does not hear are lost. Answers the milliseconds that passed.
    int64_t ReadWhenBack(uint16_t index, uint8_t subIndex, uint32_t& value)
    {
        const int64_t start = NowMilliseconds();
        std::vector<uint8_t> answer;
        while (NowMilliseconds() - start < 3000)
        {
            if (m_line.Exchange(0x60, {1, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), subIndex},
                                answer, 50) &&
                answer.size() == 8)
            {
                value = answer[4] | (answer[5] << 8) | (answer[6] << 16) | (static_cast<uint32_t>(answer[7]) << 24);
                return NowMilliseconds() - start;
            }
        }
        ADD_FAILURE() << "the device did not come back";
        return -1;
    }

    // Reads the object every 10 ms until (value AND mask) equals wanted, at most 3 s.
    bool WaitFor(uint16_t index, uint8_t subIndex, uint32_t mask, uint32_t wanted)
    {
        const int64_t start = NowMilliseconds();
        while (NowMilliseconds() - start < 3000)
        {
            if ((Read(index, subIndex) & mask) == wanted)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

};
} // namespace

TEST_F(PraxSimulatorKora4, AfterAResetTheDeviceIsSilentThenBackWithItsStoredParameters)
{
    ASSERT_NO_FATAL_FAILURE(Start({"--reset-time:400"}));
    Write(0x2005, 0, 1234);
    Write(0x1010, 1, kSave);
    Write(0x2005, 0, 999);
    Write(0x6040, 0, 0x06);
    // The reset through the program control object is answered, then the line is silent.
    std::vector<uint8_t> answer;
    ASSERT_TRUE(m_line.Exchange(0x68, Hex("01 51 1F 01 02 00 00 00"), answer));
    EXPECT_EQ(ToHexText(answer), "00 00 00 00");
    const int64_t reset = NowMilliseconds();
    ASSERT_TRUE(m_line.Write(EncodeTestFrame(0x60, Hex("01 05 20 00"))));
    EXPECT_EQ(ToHexText(m_line.ReadUntilQuiet(250, 250)), "") << "a request during the reset";
    uint32_t value = 0;
    ReadWhenBack(0x2005, 0, value);
    EXPECT_GE(NowMilliseconds() - reset, 390);
    EXPECT_EQ(value, 1234u) << "the stored value";
    EXPECT_EQ(Read(0x6041, 0), 0x0270u) << "the state machine starts afresh";

    // "load" to the factory sub takes effect at the next reset, here NMT reset node.
    Write(0x1011, 4, kLoad);
    EXPECT_EQ(Read(0x2005, 0), 1234u);
    ASSERT_TRUE(m_line.Exchange(0x70, Hex("00 00 81 00"), answer));
    EXPECT_EQ(ToHexText(answer), "00 00 00 00");
    EXPECT_GT(ReadWhenBack(0x2005, 0, value), 200);
    EXPECT_EQ(value, 500u) << "the model's value";
}

TEST_F(PraxSimulatorKora4, FaultsAndValuesThatTheTestSetsThroughTheControlObject)
{
    ASSERT_NO_FATAL_FAILURE(Start({}, "Object 0x3160 1 Int16 ro -1000\n"));
    Write(0x6040, 0, 0x06);
    Write(0x6040, 0, 0x0F);
    EXPECT_EQ(Read(0x6041, 0), 0x0637u);
    // A device error raised by the test: Fault, error register, both histories.
    Write(0x5F00, 1, 0x8120);
    EXPECT_EQ(Read(0x6041, 0), 0x0238u);
    EXPECT_EQ(Read(0x1001, 0), 0x11u);
    EXPECT_EQ(Read(0x1003, 0), 1u);
    EXPECT_EQ(Read(0x1003, 1), 0x8120u);
    EXPECT_EQ(Read(0x10F3, 2), 6u);
    std::vector<uint8_t> message;
    ASSERT_EQ(m_line.ReadSegmented(0x10F3, 6, message), 0u);
    ASSERT_EQ(message.size(), 16u);
    EXPECT_EQ(ToHexText({message.begin(), message.begin() + 8}), "00 E0 20 81 02 00 00 00");
    EXPECT_EQ(m_line.ReadObject(0x10F3, 6, message), 0x0F00FFC2u) << "a message is read segmented";
    // The fault reset, then the histories cleared as the host clears them.
    Write(0x6040, 0, 0x00);
    Write(0x6040, 0, 0x80);
    EXPECT_EQ(Read(0x6041, 0), 0x0270u);
    EXPECT_EQ(Read(0x1001, 0), 0u);
    EXPECT_EQ(Read(0x1003, 0), 1u);
    Write(0x10F3, 3, 0);
    EXPECT_EQ(Read(0x10F3, 2), 0u);
    Write(0x1003, 0, 0);
    EXPECT_EQ(Read(0x1003, 0), 0u);

    // Inputs: from a model line, or set while the device runs; the host cannot write them.
    std::vector<uint8_t> data;
    ASSERT_EQ(m_line.ReadObject(0x3160, 1, data), 0u);
    EXPECT_EQ(ToHexText(data), "18 FC 00 00");
    Write(0x5F00, 2, 0x60FD0000);
    Write(0x5F00, 3, 0x01800004);
    EXPECT_EQ(Read(0x60FD, 0), 0x01800004u);
    EXPECT_EQ(m_line.WriteObject(0x60FD, 0, 0), 0x06010002u);
}

TEST_F(PraxSimulatorKora4, AProfilePositionMoveAndTheRecorderThatRecordsIt)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Write(0x6040, 0, 0x06);
    Write(0x6040, 0, 0x0F);
    // Channels: position and statusword every 1 ms; the trigger is the rising target reached
    // (statusword bit 10) at the end of the move, with 100 samples before it.
    const struct
    {
        uint16_t index;
        uint8_t subIndex;
        uint32_t value;
    } configuration[] =
    {
        {0x31E0, 1, 0x60640000}, {0x31E0, 2, 0x60410000}, {0x31E1, 1, 10}, {0x31E2, 1, 0x60410000},
        {0x31E2, 2, 9}, {0x31E2, 3, 0x0400}, {0x31E2, 4, 0}, {0x31E2, 5, 0x0400}, {0x31E2, 6, 100},
        {0x31E4, 1, 0xFFFE}, {0x31E4, 1, 1},
    };
    for (const auto& entry : configuration)
    {
        Write(entry.index, entry.subIndex, entry.value);
    }
    EXPECT_EQ(Read(0x31E4, 2), 1u);
    // 400 at 2000 units per second: 200 ms.
    Write(0x6081, 0, 2000);
    Write(0x607A, 0, 400);
    const int64_t start = NowMilliseconds();
    Write(0x6040, 0, 0x1F);
    EXPECT_EQ(Read(0x6041, 0) & 0x1400, 0x1000u) << "set-point acknowledged, target not reached";
    Write(0x6040, 0, 0x0F);
    EXPECT_TRUE(WaitFor(0x6041, 0, 0x1400, 0x0400));
    EXPECT_GE(NowMilliseconds() - start, 190);
    EXPECT_EQ(Read(0x6064, 0), 400u);

    // 400 samples of 1 ms after the trigger: the recorder stops by itself.
    EXPECT_TRUE(WaitFor(0x31E4, 2, 0x3, 0x2));
    EXPECT_EQ(Read(0x31E5, 1), 500u);
    std::vector<uint8_t> positions;
    std::vector<uint8_t> statuswords;
    std::vector<uint8_t> unused;
    ASSERT_EQ(m_line.ReadSegmented(0x31E6, 1, positions), 0u);
    ASSERT_EQ(m_line.ReadSegmented(0x31E7, 1, statuswords), 0u);
    ASSERT_EQ(m_line.ReadSegmented(0x31E8, 1, unused), 0u);
    ASSERT_EQ(positions.size(), 2000u);
    ASSERT_EQ(statuswords.size(), 2000u);
    EXPECT_EQ(unused, std::vector<uint8_t>(2000, 0));
    auto sample = [](const std::vector<uint8_t>& piece, size_t number)
    {
        const size_t offset = 4 * number;
        return piece[offset] | (piece[offset + 1] << 8) | (piece[offset + 2] << 16) |
               (static_cast<uint32_t>(piece[offset + 3]) << 24);
    };
    // The last 100 ms of the move (the second half, from about 200) precede the trigger.
    EXPECT_GT(sample(positions, 0), 100u);
    EXPECT_LT(sample(positions, 0), 300u);
    for (size_t number = 1; number < 500; ++number)
    {
        ASSERT_GE(sample(positions, number), sample(positions, number - 1)) << number;
    }
    EXPECT_EQ(sample(statuswords, 99), 0x0237u) << "on the way";
    // The axis may arrive within the sample before the one that shows target reached.
    EXPECT_LE(sample(positions, 99), 400u);
    EXPECT_EQ(sample(statuswords, 100), 0x0637u) << "the trigger sample";
    EXPECT_EQ(sample(positions, 100), 400u);
    EXPECT_EQ(sample(positions, 499), 400u);

    // Profile velocity: the axis runs at the target velocity.
    Write(0x6060, 0, 3);
    Write(0x60FF, 0, 1000);
    EXPECT_EQ(Read(0x606C, 0), 1000u);
    EXPECT_TRUE(WaitFor(0x6064, 0, 0xFFFFFF80, 0x180)) << "past 384";
}
