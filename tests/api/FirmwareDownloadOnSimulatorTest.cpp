// KMX2_FirmwareDownload end to end: the simulated Brel behind the stand-in USB bridge (the
// simulator's USB socket, listed as USB0), opened over "ZELTO SERIAL V2", gets a firmware package
// made from the Prax2 fixture for its family and hardware version. Sleeps take no real time, so
// that the program status waits of the download are short.
#include "api/Tarvex.h"

#include "simulator/launcher/SimulatorProcess.h"
#include "support/StandinFtdiDevices.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/drivers/usb/SysfsFixture.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "api/ui/ScriptedUiHost.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/SimulatorModels.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
// Only the download's long waits are skipped: the clock is shared, and the transport's time-outs,
// the caller's 10 ms polls and the progress ticks of 25 ms, which run while a transfer waits,
// keep their real time.
constexpr uint32_t kShortestSkippedSleep = 30;

void Put(Bytes& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A code file of one record (file type 2, section "P_X") of the data at the address.
Bytes CodeFile(uint32_t address, size_t length)
{
    Bytes bytes;
    Put(bytes, 2, 2);
    Put(bytes, address, 4);
    Put(bytes, 0, 2);
    Bytes name(128, 0);
    name[0] = 'P';
    name[1] = '_';
    name[2] = 'X';
    bytes.insert(bytes.end(), name.begin(), name.end());
    Put(bytes, 0, 4);
    Put(bytes, length, 4);
    Put(bytes, address, 4);
    Put(bytes, length, 4);
    for (size_t i = 0; i < length; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(i * 13 + 7));
    }
    return bytes;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class FirmwareDownloadOnSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tree.AddBus(1, 4);
        m_tree.AddDevice("1-3", 1, 2, "0403", "6001", "FT12AB34");
        m_tree.AddInterface("1-3:1.0", "ttyUSB0/tty/ttyUSB0");
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(FaultOptions()));
    }
    // Options of the simulator's first start.
    virtual std::vector<std::string> FaultOptions() const { return {}; }

    // The simulator started on its state file with the options, and the device opened.
    void StartAndOpen(const std::vector<std::string>& options)
    {
        const std::string model = m_simulator.WriteFile("brel.sim", SimulatorModelText(ModelFileOf("Brel")));
        const std::string socketPath = m_simulator.GetRuntimeFolder() + "/brel-usb.sock";
        std::vector<std::string> arguments{"--usb:" + socketPath, "-cf:" + model, "--program-time:0",
                                           "--reset-time:100", "--state:" + m_folder.PathOf("brel.state")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_TRUE(m_simulator.Start(arguments));
        std::string printed;
        ASSERT_TRUE(m_simulator.ReadLine(printed, 5000)) << m_simulator.GetErrorOutput();
        m_devices.AddSocketDevice("FT12AB34", 0x21, "0403:6001", socketPath);
        m_handle = OpenExportedDevice("BREL", "ZELTO SERIAL V2", "USB", "USB0");
        ASSERT_NE(m_handle, nullptr);
        // The download reads the handle's node id, which an open leaves unset.
        DWORD code = 0;
        ASSERT_TRUE(KMX2_SetNodeId(m_handle, 1, &code)) << std::hex << code;
    }

    DWORD ReadObject32(WORD index, BYTE subIndex)
    {
        DWORD value = 0xFFFFFFFF;
        DWORD count = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, index, subIndex, &value, 4, &count, &code)) << std::hex << code;
        return value;
    }

    void TearDown() override { CloseAllDevicesAndStop(m_simulator); }

    // The Prax2 fixture as a Brel package of the model's hardware version 0x0200 whose code file
    // is the bytes.
    std::string BrelPackage(const std::string& name, const Bytes& code)
    {
        const std::string tree = m_folder.CopyFixture("prax2", name);
        std::filesystem::rename(tree + "/Prax2Firmware1", tree + "/BrelFirmware1");
        const std::string folder = tree + "/BrelFirmware1/";
        std::string summary = ReadAll(folder + "Summary.txt");
        Replace(summary, "HardwareVersion=0x6050", "HardwareVersion=0x0200");
        Replace(summary, "Prax2Code.vbnc", "BrelCode.vbnc");
        WriteAll(folder + "Summary.txt", summary);
        std::filesystem::remove(folder + "BinaryFiles/Prax2Code.vbnc");
        WriteAll(folder + "BinaryFiles/BrelCode.vbnc", std::string(code.begin(), code.end()));
        return m_folder.BuildTree(name);
    }

    Bytes ReadProgram(size_t size)
    {
        // The program data is read while the program is stopped.
        BYTE stop = 0;
        DWORD count = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_SetObject(m_handle, 0x1F51, 1, &stop, 1, &count, &code)) << std::hex << code;
        Bytes program(size + 1, 0xEE);
        EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1F50, 1, program.data(), static_cast<DWORD>(program.size()), &count,
                                   &code))
            << std::hex << code;
        program.resize(count);
        return program;
    }

    // The program control reads 1 and the drive's statusword answers: the program runs.
    bool ProgramRuns()
    {
        BYTE status = 0xFF;
        BYTE statusword[2] = {};
        DWORD count = 0;
        DWORD code = 0;
        return KMX2_GetObject(m_handle, 0x1F51, 1, &status, 1, &count, &code) && status == 1 &&
               KMX2_GetObject(m_handle, 0x6041, 0, statusword, 2, &count, &code);
    }

    CTemporarySettingsRoot m_root;
    CSysfsFixture m_tree;
    CStandinFtdiDevices m_devices;
    CSimulatorProcess m_simulator;
    PackageFixture::CPackageFolder m_folder;
    HANDLE m_handle = nullptr;
};

TEST_F(FirmwareDownloadOnSimulatorTest, WithoutTheDialogTheDeviceGetsExactlyTheCodeFileAndRunsIt)
{
    const Bytes code = CodeFile(0x08000000, 700);
    std::string package = BrelPackage("brel", code);
    CSleepSkippingClock clock(kShortestSkippedSleep);
    DWORD errorCode = 0xABCD;
    ASSERT_TRUE(KMX2_FirmwareDownload(m_handle, package.data(), 0, 0, 0, &errorCode)) << std::hex << errorCode;
    EXPECT_EQ(errorCode, 0u);
    EXPECT_GT(clock.CountSleeps(10), 0u) << "the caller polls every 10 ms";
    EXPECT_TRUE(ProgramRuns());
    EXPECT_EQ(ReadProgram(code.size()), code);
    EXPECT_NE(ReadAll(m_folder.PathOf("brel.state")).find("Parameter 0x1F50 0x01"), std::string::npos);
}

TEST_F(FirmwareDownloadOnSimulatorTest, TheDialogOnTheScriptedHostMovesItsBarToTheEndAndClosesWithOk)
{
    const Bytes code = CodeFile(0x08000000, 300);
    std::string package = BrelPackage("dialog", code);
    CSleepSkippingClock clock(kShortestSkippedSleep);
    CScriptedUiHost host("dialog 1461\nwait\n");
    DWORD errorCode = 0xABCD;
    ASSERT_TRUE(KMX2_FirmwareDownload(m_handle, package.data(), 1, 1, 0, &errorCode)) << std::hex << errorCode;
    const std::vector<std::string> record = host.GetRecord();
    ASSERT_GE(record.size(), 3u);
    EXPECT_EQ(record.front(), "{\"dialog\":1461,\"caption\":\"Firmware Download\",\"hidden\":false}");
    EXPECT_EQ(record.back(), "{\"end\":1461,\"result\":1}");
    int lastPosition = -1;
    bool rising = true;
    const std::string prefix = "{\"progress\":{\"id\":1467,\"position\":";
    for (const std::string& line : record)
    {
        if (line.rfind(prefix, 0) == 0)
        {
            const int position = std::stoi(line.substr(prefix.size()));
            rising = rising && position >= lastPosition;
            lastPosition = position;
        }
    }
    EXPECT_TRUE(rising);
    EXPECT_EQ(lastPosition, 1000);
    EXPECT_TRUE(ProgramRuns());
    EXPECT_EQ(ReadProgram(code.size()), code);
}

TEST_F(FirmwareDownloadOnSimulatorTest, RefusedPackagesLeaveTheDeviceAsItWas)
{
    const Bytes before = ReadProgram(64);
    BYTE start = 1;
    DWORD count = 0;
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetObject(m_handle, 0x1F51, 1, &start, 1, &count, &code));
    PackageFixture::CPackageFolder folder;
    std::string prax2 = folder.Build("prax2");
    std::string kora4 = folder.Build("kora4");
    std::string notAPackage = folder.PathOf("text.pkg");
    WriteAll(notAPackage, "not a compound file");
    struct SCase
    {
        std::string* path;
        DWORD code;
    };
    CSleepSkippingClock clock(kShortestSkippedSleep);
    for (const SCase& c : {SCase{&prax2, 0x1000002A}, SCase{&kora4, 0x1000002B}, SCase{&notAPackage, 0x1000002B}})
    {
        SCOPED_TRACE(*c.path);
        DWORD errorCode = 0;
        EXPECT_FALSE(KMX2_FirmwareDownload(m_handle, c.path->data(), 0, 0, 0, &errorCode));
        EXPECT_EQ(errorCode, c.code) << std::hex << errorCode;
    }
    EXPECT_TRUE(ProgramRuns());
    EXPECT_EQ(ReadProgram(64), before);
}
class FirmwareDownloadInterruptedTest : public FirmwareDownloadOnSimulatorTest
{
protected:
    // The link goes after the second segment of the program data.
    std::vector<std::string> FaultOptions() const override { return {"--fault:segment-cut@2"}; }
};

TEST_F(FirmwareDownloadInterruptedTest, ACutDownloadLeavesADeviceThatTheRecoveryMethodBringsBack)
{
    const Bytes code = CodeFile(0x08000000, 700);
    std::string package = BrelPackage("brel", code);
    {
        CSleepSkippingClock clock(kShortestSkippedSleep);
        CScriptedUiHost host("message 1\n");
        DWORD errorCode = 0;
        EXPECT_FALSE(KMX2_FirmwareDownload(m_handle, package.data(), 0, 0, 1, &errorCode));
        EXPECT_EQ(errorCode, 0x1000000Au) << std::hex << errorCode;
        // With messages the host is told that the device lost its program and how to recover it.
        const std::vector<SMessageBoxRequest> messages = host.GetMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find("no running program"), std::string::npos) << messages[0].text;
        EXPECT_NE(messages[0].text.find("Download the firmware again"), std::string::npos) << messages[0].text;
    }
    // The device is switched off and on: it kept no program.
    CloseAllDevicesAndStop(m_simulator);
    ASSERT_NO_FATAL_FAILURE(StartAndOpen({}));
    EXPECT_EQ(ReadObject32(0x1018, 2), 0x02000000u) << "the hardware version only";
    EXPECT_EQ(ReadObject32(0x1018, 3), 0u);
    EXPECT_EQ(ReadObject32(0x2EC1, 3), 1u);
    EXPECT_FALSE(ProgramRuns());

    CSleepSkippingClock clock(kShortestSkippedSleep);
    CScriptedUiHost host("dialog 1461\nwait\n");
    DWORD errorCode = 0xABCD;
    ASSERT_TRUE(KMX2_FirmwareDownload(m_handle, package.data(), 1, 0, 0, &errorCode)) << std::hex << errorCode;
    const std::vector<std::string> record = host.GetRecord();
    ASSERT_GE(record.size(), 2u);
    EXPECT_NE(record[1].find("\"text\":\"Recovery Download\""), std::string::npos) << record[1];
    EXPECT_TRUE(ProgramRuns());
    EXPECT_EQ(ReadObject32(0x2EC1, 3), 0u);
    EXPECT_EQ(ReadProgram(code.size()), code);
}
} // namespace
