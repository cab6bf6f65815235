// PraxSimulator started with its chip in the serial boot loader: the host programs it with raw
// boot-loader frames on the pseudo-terminal, and after Go the device answers on the same line;
// the same boot loader under stm32flash, and the device's control that sends its chip back into
// the boot loader.
#include "tests/simulator/SimulatorLineFixture.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolRun.h"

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

    // Every request sent here is answered: the answer is what comes from its first byte until the
    // line has been quiet for 50 ms, waited for up to 2 s (a loaded machine's simulator may take
    // longer than the quiet time to begin).
    Bytes Send(const Bytes& bytes)
    {
        EXPECT_TRUE(m_line.Write(bytes));
        Bytes answer;
        for (int waited = 0; answer.empty() && waited < 2000; waited += 50)
        {
            answer = m_line.ReadUntilQuiet(50, 2000);
        }
        return answer;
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

    // Where the simulator leaves the chip's memory, until it has stopped.
    CTemporaryFolder m_folder;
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

TEST_F(PraxSimulatorBootLoader, TheControlSendsTheChipItDescribesIntoTheBootLoaderAndGoBringsTheDeviceBack)
{
    const std::string memory = m_folder.PathOf("chip.memory");
    const std::string file = m_process.WriteFile("kora4.sim", GetKora4ModelText());
    ASSERT_NO_FATAL_FAILURE(StartOnPty({"--pty", "-cf:" + file, "--boot-memory:" + memory}));
    uint32_t deviceType = 0;
    ASSERT_EQ(m_line.ReadUInt(0x1000, 0, deviceType), 0u);
    // Chip 0x419 with Extended Erase: its id and erase code answer.
    ASSERT_EQ(m_line.WriteObject(0x5F00, 4, 0x10419), 0u);
    ASSERT_EQ(Send({0x7F}), Bytes{kAck});
    EXPECT_EQ(Send({0x02, 0xFD}), (Bytes{kAck, 0x01, 0x04, 0x19, kAck}));
    const Bytes get = Send({0x00, 0xFF});
    ASSERT_EQ(get.size(), 15u);
    EXPECT_EQ(get[9], 0x44);
    EXPECT_EQ(Send({0x44, 0xBB}), Bytes{kAck});
    EXPECT_EQ(Send({0xFF, 0xFF, 0x00}), Bytes{kAck});
    ASSERT_NO_FATAL_FAILURE(Write(0x08000000, {0x00, 0x10, 0x00, 0x20, 0x09, 0x01, 0x00, 0x08}));
    ASSERT_EQ(Send({0x21, 0xDE}), Bytes{kAck});
    ASSERT_EQ(Send(Address(0x08000000)), Bytes{kAck});
    EXPECT_EQ(m_line.ReadUInt(0x1000, 0, deviceType), 0u);
    // The memory as the boot loader left it: the Go address, then flash.
    const std::string bytes = m_folder.ReadFile("chip.memory");
    ASSERT_EQ(bytes.size(), 4u + 0x100000 + 0x20000);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x00, 0x00, 0x00, 0x08}));
    EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 12), (Bytes{0x00, 0x10, 0x00, 0x20, 0x09, 0x01, 0x00, 0x08}));
    // Again, as a readout-protected chip of the default id.
    ASSERT_EQ(m_line.WriteObject(0x5F00, 4, 1U << 17), 0u);
    ASSERT_EQ(Send({0x7F}), Bytes{kAck});
    EXPECT_EQ(Send({0x02, 0xFD}), (Bytes{kAck, 0x01, 0x04, 0x13, kAck}));
    EXPECT_EQ(Send({0x11, 0xEE}), Bytes{0x1F});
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
        {{"-pn:Boot", "-cf:" + model, "--boot-memory:chip.memory"}, "--boot-memory: needs --pty"},
        {{"--pty", "-cf:" + model, "--boot-memory:"}, "--boot-memory: needs a file"},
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

// The boot loader against an independent client of the protocol, Debian's stm32flash: it reads the
// chip's id, erases the flash, writes a file and reads it back, each run a process of its own on
// the simulator's pseudo-terminal. In 8N1: a pseudo-terminal clears the parity bit of its
// settings, and stm32flash, which reads its settings back, refuses 8E1 there ("Failed to set
// terminal flags"); a pty carries no parity either way.
TEST(PraxSimulatorBootLoaderStm32flash, ReadsTheIdWritesAndReadsBack)
{
    if (!IsOnPath("stm32flash"))
    {
        GTEST_SKIP() << "stm32flash is not installed (scripts/install-deps installs it)";
    }
    CSimulatorProcess simulator;
    const std::string model = simulator.WriteFile("kora4.sim", GetKora4ModelText());
    ASSERT_TRUE(simulator.Start({"--pty", "-cf:" + model, "--boot-loader"}));
    std::string port;
    ASSERT_TRUE(simulator.ReadLine(port, 5000)) << simulator.GetErrorOutput();
    CTemporaryFolder folder;
    Bytes image(3000);
    for (size_t i = 0; i < image.size(); ++i)
    {
        image[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    folder.WriteFile("image.bin", std::string(image.begin(), image.end()));
    const std::string output = folder.PathOf("output.txt");
    const std::string errors = folder.PathOf("errors.txt");
    // The first run synchronises; the later ones resume the connection (-c).
    const std::vector<std::string> stm32flash = {"stm32flash", "-b", "115200", "-m", "8n1"};
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), stm32flash.begin(), stm32flash.end());
        arguments.push_back(port);
        return RunTool(arguments, output, errors, std::chrono::seconds(30));
    };
    ASSERT_EQ(run({}), 0) << folder.ReadFile("errors.txt");
    EXPECT_NE(folder.ReadFile("output.txt").find("Device ID    : 0x0413"), std::string::npos)
        << folder.ReadFile("output.txt");
    // The whole flash at once is the global erase; a write then erases nothing more (-e 0).
    ASSERT_EQ(run({"-c", "-o"}), 0) << folder.ReadFile("errors.txt");
    ASSERT_EQ(run({"-c", "-e", "0", "-w", folder.PathOf("image.bin"), "-v", "-S", "0x08000400"}), 0)
        << folder.ReadFile("output.txt") << folder.ReadFile("errors.txt");
    ASSERT_EQ(run({"-c", "-r", folder.PathOf("read.bin"), "-S", "0x08000400:3000"}), 0)
        << folder.ReadFile("errors.txt");
    const std::string read = folder.ReadFile("read.bin");
    EXPECT_EQ(Bytes(read.begin(), read.end()), image);
    int exitCode = 0;
    EXPECT_TRUE(simulator.Stop(SIGTERM, 5000, exitCode));
}
