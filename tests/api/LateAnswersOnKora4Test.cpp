// Late answers through the C interface: the simulated Kora4 on a pseudo-terminal answers every
// tenth request 600 ms late, at a time-out of 300 ms, and the request after it finds its own
// answer lost or slow. No call answers TRUE with the value of another object, and no write gets
// the answer of another.
#include "api/Tarvex.h"

#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/support/SerialPortMap.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kTimeout = 300;
constexpr WORD kIndex = 0x2200;
constexpr const char* kExtraObjects = "Object 0x2200 1 UInt32 rw 0x11111111\n"
                                      "Object 0x2200 2 UInt32 rw 0x22222222\n"
                                      "Object 0x2200 3 UInt32 rw 0x33333333\n";

struct SLateRow
{
    const char* name;
    // The fault of the request after the late one.
    std::string next;
};

// Starts the device with every tenth answer late and the faults given, and opens it at the
// time-out.
void Open(CSimulatorProcess& simulator, std::vector<std::string> faults, HANDLE& handle)
{
    const std::string model = simulator.WriteFile("kora4.sim", GetKora4ModelText(kExtraObjects));
    std::vector<std::string> arguments = {"--pty", "-cf:" + model, "--fault:late@12/10:" + std::to_string(2 * kTimeout)};
    arguments.insert(arguments.end(), faults.begin(), faults.end());
    ASSERT_TRUE(simulator.Start(arguments));
    std::string port;
    ASSERT_TRUE(simulator.ReadLine(port, 5000)) << simulator.GetErrorOutput();
    ASSERT_TRUE(ListSerialPort("\\Device\\Kora4Simulator", port));
    char device[] = "KORA4";
    char stack[] = "ZELTO SERIAL V2";
    char interfaceName[] = "RS232";
    DWORD code = 0;
    handle = KMX2_OpenDevice(device, stack, interfaceName, port.data(), &code);
    ASSERT_NE(handle, nullptr) << std::hex << code;
    ASSERT_TRUE(KMX2_SetProtocolStackSettings(handle, 115200, kTimeout, &code)) << std::hex << code;
}
}

TEST(LateAnswersOnKora4, NoCallAnswersTrueWithTheLateValue)
{
    const SLateRow rows[] = {
        {"the next answer lost", "--fault:drop@13/10"},
        {"the next answer slow", "--fault:late@13/10:" + std::to_string(kTimeout + 50)},
    };
    for (const SLateRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CTemporarySettingsRoot root;
        CSimulatorProcess simulator;
        HANDLE handle = nullptr;
        ASSERT_NO_FATAL_FAILURE(Open(simulator, {row.next}, handle));
        DWORD code = 0;
        int failures = 0;
        for (int round = 0; round < 30; ++round)
        {
            SCOPED_TRACE(round);
            const auto subIndex = static_cast<BYTE>(1 + round % 3);
            uint32_t value = 0;
            DWORD read = 0;
            if (KMX2_GetObject(handle, kIndex, subIndex, &value, sizeof(value), &read, &code))
            {
                EXPECT_EQ(value, 0x11111111u * subIndex);
                EXPECT_EQ(read, sizeof(value));
            }
            else
            {
                ++failures;
                EXPECT_EQ(code, 0x34000007u);
            }
        }
        EXPECT_GE(failures, 3) << "each late answer fails its own call";
        EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
        int exitCode = 0;
        simulator.Stop(SIGTERM, 5000, exitCode);
    }
}

// Writes take the same road: a write that the device refuses never answers TRUE, and a good write
// never gets the refusal of the one before it; each fails, when it does, only with its own lost or
// late answer.
TEST(LateAnswersOnKora4, NoWriteAnswersWithTheAnswerOfAnother)
{
    constexpr DWORD kRefusal = 0x06090030;
    CTemporarySettingsRoot root;
    CSimulatorProcess simulator;
    HANDLE handle = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(simulator, {"--fault:drop@13/10", "--fault:refuse@0x2200.1=0xBAD:0x06090030"}, handle));
    int refused = 0;
    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE(round);
        const bool refusedValue = round % 2 == 0;
        uint32_t value = refusedValue ? 0xBAD : 0x1234;
        DWORD code = 0;
        DWORD count = 0;
        const BOOL written = KMX2_SetObject(handle, kIndex, 1, &value, sizeof(value), &count, &code);
        if (refusedValue)
        {
            EXPECT_FALSE(written);
            EXPECT_TRUE(code == kRefusal || code == 0x34000007u) << std::hex << code;
            refused += code == kRefusal ? 1 : 0;
        }
        else if (!written)
        {
            EXPECT_EQ(code, 0x34000007u);
        }
    }
    EXPECT_GE(refused, 10);
    DWORD code = 0;
    EXPECT_TRUE(KMX2_CloseDevice(handle, &code)) << std::hex << code;
    int exitCode = 0;
    simulator.Stop(SIGTERM, 5000, exitCode);
}
