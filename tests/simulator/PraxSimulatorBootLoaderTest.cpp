// PraxSimulator started with its chip in the serial boot loader: the host programs it with raw
// boot-loader frames on the pseudo-terminal, and after Go the device answers on the same line.
#include "tests/simulator/SimulatorLineFixture.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<uint8_t>;
constexpr uint8_t kAck = 0x79;

Bytes Address(uint32_t address)
{
    Bytes bytes = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                   static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    bytes.push_back(static_cast<uint8_t>(bytes[0] ^ bytes[1] ^ bytes[2] ^ bytes[3]));
    return bytes;
}

class PraxSimulatorBootLoader : public CSimulatorLineTest
{
protected:
    void Start(const std::string& chip)
    {
        const std::string file = m_process.WriteFile("kora4.sim", GetKora4ModelText());
        ASSERT_NO_FATAL_FAILURE(StartOnPty({"--pty", "-cf:" + file, "--boot-loader" + chip}));
    }

    Bytes Send(const Bytes& bytes)
    {
        EXPECT_TRUE(m_line.Write(bytes));
        return m_line.ReadUntilQuiet(50, 2000);
    }

    void Write(uint32_t address, const Bytes& data)
    {
        ASSERT_EQ(Send({0x31, 0xCE}), Bytes{kAck});
        ASSERT_EQ(Send(Address(address)), Bytes{kAck});
        Bytes frame = {static_cast<uint8_t>(data.size() - 1)};
        frame.insert(frame.end(), data.begin(), data.end());
        uint8_t checksum = 0;
        for (uint8_t b : frame)
        {
            checksum ^= b;
        }
        frame.push_back(checksum);
        ASSERT_EQ(Send(frame), Bytes{kAck});
    }
};
} // namespace

TEST_F(PraxSimulatorBootLoader, GoStartsTheDeviceOnTheSameLine)
{
    ASSERT_NO_FATAL_FAILURE(Start(":0x419"));
    ASSERT_EQ(Send({0x7F}), Bytes{kAck});
    EXPECT_EQ(Send({0x02, 0xFD}), (Bytes{kAck, 0x01, 0x04, 0x19, kAck}));
    // A program in flash, and a program in RAM that restarts the chip.
    ASSERT_NO_FATAL_FAILURE(Write(0x08000000, {0x00, 0x10, 0x00, 0x20, 0x09, 0x01, 0x00, 0x08}));
    ASSERT_NO_FATAL_FAILURE(Write(0x20002000, {0x00, 0x10, 0x00, 0x20, 0x09, 0x20, 0x00, 0x20, 0x70, 0x47, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(Send({0x21, 0xDE}), Bytes{kAck});
    ASSERT_EQ(Send(Address(0x20002000)), Bytes{kAck});
    uint32_t deviceType = 0;
    EXPECT_EQ(m_line.ReadUInt(0x1000, 0, deviceType), 0u);
}

TEST(PraxSimulatorBootLoaderCommandLine, RefusesWhatIsNoBootLoaderChip)
{
    CSimulatorProcess files;
    const std::string model = files.WriteFile("kora4.sim", GetKora4ModelText());
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"-pn:Boot", "-cf:" + model, "--boot-loader"}, "--boot-loader needs --pty"},
        {{"--pty", "-cf:" + model, "--boot-loader:"}, "--boot-loader: unknown chip setting \"\""},
        {{"--pty", "-cf:" + model, "--boot-loader:0x413,fast"}, "--boot-loader: unknown chip setting \"fast\""},
        {{"--pty", "-cf:" + model, "--boot-loader:0x10000"}, "--boot-loader: unknown chip setting \"0x10000\""},
    };
    for (const auto& testCase : cases)
    {
        CSimulatorProcess process;
        ASSERT_TRUE(process.Start(testCase.arguments));
        int exitCode = 0;
        ASSERT_TRUE(process.WaitForExit(3000, exitCode)) << testCase.message;
        EXPECT_EQ(exitCode, 2) << testCase.message;
        EXPECT_NE(process.GetErrorOutput().find(testCase.message), std::string::npos)
            << "got: " << process.GetErrorOutput() << "\nwanted: " << testCase.message;
    }
}
