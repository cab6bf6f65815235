// KMX2_FirmwareDownload end to end on the simulated devices with program download, over the routes
// of one table: a Brel and a Prax2 behind the stand-in USB bridge over "ZELTO SERIAL V2", and a
// Brel node on the simulated CAN bus over "CANopen", each opened and given its node id as a host
// does before a download. The packages are made from the Prax2 fixture for the device's family and
// hardware version. A C host downloads on the Prax2 and over CANopen; on the Brel it is killed in
// the middle of a download, after which a fresh host recovers the device. In-process the dialog
// runs on the scripted host, a half-megabyte code file counts in units of ten bytes, a cut link
// leaves a device that the recovery method brings back, and the refusals leave the device as it
// was: also a package of another family, on every family that program download reaches.
// Sleeps take no real time, so that the program status waits of the download are short.
#include "api/Tarvex.h"

#include "api/CommunicationModel.h"
#include "api/FirmwareDownload.h"
#include "api/TarvexApp.h"
#include "api/ui/ScriptedUiHost.h"
#include "core/log/Log.h"
#include "firmware/download/FirmwareDownloader.h"
#include "firmware/download/TarvexFirmwareDownloadManager.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/SimulatedDeviceRoute.h"
#include "tests/support/SimulatorModels.h"
#include "tests/support/SleepSkippingClock.h"
#include "tests/support/StandardOutputLogSettings.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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


// The Prax2 fixture as a package of the family ("Brel" or "Prax2") for the hardware version (the
// Brel model's 0x0200 unless told) whose code file is the bytes.
std::string FamilyPackage(const PackageFixture::CPackageFolder& folder, const std::string& name,
                          const std::string& family, const Bytes& code, const std::string& hardwareVersion = "0x0200")
{
    const std::string tree = folder.CopyFixture("prax2", name);
    const std::string firmware = family + "Firmware1";
    if (family != "Prax2")
    {
        std::filesystem::rename(tree + "/Prax2Firmware1", tree + "/" + firmware);
    }
    const std::string path = tree + "/" + firmware + "/";
    std::string summary = ReadAll(path + "Summary.txt");
    Replace(summary, "HardwareVersion=0x6050", "HardwareVersion=" + hardwareVersion);
    Replace(summary, "Prax2Code.vbnc", family + "Code.vbnc");
    WriteAll(path + "Summary.txt", summary);
    std::filesystem::remove(path + "BinaryFiles/Prax2Code.vbnc");
    WriteAll(path + "BinaryFiles/" + family + "Code.vbnc", std::string(code.begin(), code.end()));
    return folder.BuildTree(name);
}

DWORD ReadObject32(HANDLE handle, WORD index, BYTE subIndex)
{
    DWORD value = 0xFFFFFFFF;
    DWORD count = 0;
    DWORD code = 0;
    EXPECT_TRUE(KMX2_GetObject(handle, index, subIndex, &value, 4, &count, &code)) << std::hex << code;
    return value;
}

Bytes ReadProgram(HANDLE handle, size_t size)
{
    // The program data is read while the program is stopped.
    BYTE stop = 0;
    DWORD count = 0;
    DWORD code = 0;
    EXPECT_TRUE(KMX2_SetObject(handle, 0x1F51, 1, &stop, 1, &count, &code)) << std::hex << code;
    Bytes program(size + 1, 0xEE);
    EXPECT_TRUE(KMX2_GetObject(handle, 0x1F50, 1, program.data(), static_cast<DWORD>(program.size()), &count, &code))
        << std::hex << code;
    program.resize(count);
    return program;
}

// The program control reads 1 and the drive's statusword answers: the program runs.
bool ProgramRuns(HANDLE handle)
{
    BYTE status = 0xFF;
    BYTE statusword[2] = {};
    DWORD count = 0;
    DWORD code = 0;
    return KMX2_GetObject(handle, 0x1F51, 1, &status, 1, &count, &code) && status == 1 &&
           KMX2_GetObject(handle, 0x6041, 0, statusword, 2, &count, &code);
}

struct SDownloadRoute
{
    SSimulatedRoute route;
    // The family whose package the device takes.
    const char* family;
};

// The node id the host sets after the open, as a firmware download needs one: the node's on the
// CAN bus.
constexpr uint8_t kNodeId = 1;

const SDownloadRoute kRoutes[] = {
    {{"BrelUsbBridge", ESimulatedTransport::UsbBridge, "BREL", "ZELTO SERIAL V2", "USB"}, "Brel"},
    {{"Prax2UsbBridge", ESimulatedTransport::UsbBridge, "PRAX2", "ZELTO SERIAL V2", "USB"}, "Prax2"},
    {{"BrelCanOpen", ESimulatedTransport::CanNode, "BREL", "CANopen", "IXXAT_USB-to-CAN V2 0"}, "Brel"},
};

std::string RouteName(const ::testing::TestParamInfo<SDownloadRoute>& info)
{
    return info.param.route.name;
}

// The simulated Brel model on a route, with its program kept in a state file where the route
// keeps one, and the device opened there in-process.
class CDownloadRouteFixture
{
protected:
    // The simulator started with the options, and the device opened.
    void StartAndOpen(const SDownloadRoute& route, const std::vector<std::string>& faults = {})
    {
        m_currentRoute = &route;
        std::vector<std::string> options{"--program-time:0", "--reset-time:100"};
        if (route.route.transport != ESimulatedTransport::CanNode)
        {
            options.push_back("--state:" + m_folder.PathOf("brel.state"));
        }
        options.insert(options.end(), faults.begin(), faults.end());
        std::string reason;
        ASSERT_TRUE(m_route.Start(route.route.transport, "brel.sim", ModelText(), options, kNodeId, reason)) << reason;
        ASSERT_NO_FATAL_FAILURE(Open());
    }

    virtual std::string ModelText() const { return SimulatorModelText(ModelFileOf("Brel")); }

    // The device opened again, and its node id set.
    void Open()
    {
        const SSimulatedRoute& route = m_currentRoute->route;
        m_handle = OpenExportedDevice(route.device, route.stack, route.interfaceName, m_route.GetPort());
        ASSERT_NE(m_handle, nullptr);
        DWORD code = 0;
        ASSERT_TRUE(KMX2_SetNodeId(m_handle, kNodeId, &code)) << std::hex << code;
        ASSERT_TRUE(WaitUntilDeviceAnswers(m_handle, code)) << std::hex << code;
    }

    std::string Package(const std::string& name, const Bytes& code) const
    {
        return FamilyPackage(m_folder, name, m_currentRoute->family, code);
    }

    CTemporarySettingsRoot m_root;
    PackageFixture::CPackageFolder m_folder;
    CSimulatedDeviceRoute m_route;
    const SDownloadRoute* m_currentRoute = nullptr;
    HANDLE m_handle = nullptr;
};

// The in-process tests on the first route, the Brel behind the USB bridge.
class FirmwareDownloadOnSimulatorTest : public CDownloadRouteFixture, public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartAndOpen(kRoutes[0], FaultOptions())); }
    void TearDown() override { m_route.Stop(); }
    // Faults of the simulator's first start.
    virtual std::vector<std::string> FaultOptions() const { return {}; }

    std::string BrelPackage(const std::string& name, const Bytes& code) const { return Package(name, code); }
    Bytes ReadProgram(size_t size) const { return ::ReadProgram(m_handle, size); }
    bool ProgramRuns() const { return ::ProgramRuns(m_handle); }
    DWORD ReadObject32(WORD index, BYTE subIndex) const { return ::ReadObject32(m_handle, index, subIndex); }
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
    // The history as the dialog ends: each step's text as it ended, the code file's load first, and
    // the download's outcome.
    const auto controls = std::find_if(record.rbegin(), record.rend(), [](const std::string& line) {
        return line.rfind("{\"controls\"", 0) == 0;
    });
    ASSERT_NE(controls, record.rend());
    EXPECT_NE(controls->find("\"items\":[\"Program code source file loaded\",\"Device program stopped\","
                             "\"Device program cleared\",\"Device program downloaded\",\"Device program started\","
                             "\"Device program reset\",\"Firmware download successful\"]"),
              std::string::npos)
        << *controls;
    EXPECT_TRUE(ProgramRuns());
    EXPECT_EQ(ReadProgram(code.size()), code);
}

// A Brel whose program memory holds half a megabyte (the model's holds 256 KiB).
class FirmwareDownloadOfHalfAMegabyteTest : public FirmwareDownloadOnSimulatorTest
{
protected:
    std::string ModelText() const override
    {
        std::string text = FirmwareDownloadOnSimulatorTest::ModelText();
        const std::string modelSize = "size=262144";
        const size_t at = text.find(modelSize);
        return at == std::string::npos ? text : text.replace(at, modelSize.size(), "size=524288");
    }
};

// The download's own reports, as the dialog would get them: a 500000-byte code file counts in
// units of 10 bytes, 50000 of them beside the steps' 50000.
TEST_F(FirmwareDownloadOfHalfAMegabyteTest, TheCodeFileCountsInUnitsOfTenBytes)
{
    const Bytes code = CodeFile(0x08000000, 500000 - 152);
    ASSERT_EQ(code.size(), 500000u);
    std::string package = BrelPackage("big", code);
    CSleepSkippingClock clock(kShortestSkippedSleep);
    CRecordingCallback callback;
    const std::shared_ptr<CCommunicationModel> model = GetTarvexApp().GetExistingCommunicationModel();
    ASSERT_NE(model, nullptr);
    CFirmwareDownload download(model.get(), [&callback] {
        auto manager = std::make_unique<CTarvexFirmwareDownloadManager>();
        manager->GetDownloader()->SetCallback(&callback);
        return manager;
    });
    uint32_t errorCode = 0xABCD;
    ASSERT_EQ(download.ReadNodeId(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)), &errorCode), 1);
    download.ChooseMethod(&errorCode);
    ASSERT_EQ(download.Run(package.c_str(), 0, 0, 0, &errorCode), 1) << std::hex << errorCode;
    std::string lastProgress;
    for (const std::string& report : callback.Take())
    {
        if (report.rfind("progress ", 0) == 0)
        {
            lastProgress = report;
        }
    }
    EXPECT_EQ(lastProgress, "progress 1000/100000");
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
    std::string otherVersion = FamilyPackage(folder, "other-version", "Brel", CodeFile(0x08000000, 64), "0x0201");
    for (const SCase& c : {SCase{&otherVersion, 0x1000002A}, SCase{&prax2, 0x1000002B}, SCase{&kora4, 0x1000002B},
                           SCase{&notAPackage, 0x1000002B}})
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
    m_route.Stop();
    ASSERT_NO_FATAL_FAILURE(StartAndOpen(kRoutes[0]));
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

// The application key of the C host, under which its log reads its settings: its name and its
// version, which is the library's, linked in whole as in this program.
CStdStr HostKey()
{
    CStdStr name = CStdStr("FirmwareDownloadHost ") + GetHostVersion();
    name.Trim();
    return CStdStr("Software\\Zelto\\") + name;
}

// The C host on the routes, each device opened as the host opens it and checked in-process after.
class FirmwareDownloadFromHostTest : public CDownloadRouteFixture, public ::testing::TestWithParam<SDownloadRoute>
{
protected:
    void SetUp() override
    {
        // The hosts log the headless dialog's lines to their standard output, which a failed test prints.
        ASSERT_TRUE(WriteStandardOutputLogSettings("Dialog", "+Info, +Error, +Warning", HostKey()));
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam()));
        // The host opens the device on its own.
        KMX2_CloseAllDevices(nullptr);
    }
    void TearDown() override { m_route.Stop(); }

    std::vector<std::string> HostCommand(const std::string& package, const char* dialog) const
    {
        const SSimulatedRoute& route = GetParam().route;
        return {FIRMWARE_DOWNLOAD_HOST,
                route.device,
                route.stack,
                route.interfaceName,
                m_route.GetPort(),
                std::to_string(kNodeId),
                package,
                dialog,
                "1",
                "0"};
    }
    int RunHost(const std::vector<std::string>& command) const
    {
        return RunTool(command, m_folder.PathOf("host.out"), m_folder.PathOf("host.err"), std::chrono::seconds(60));
    }
    // The host's output and errors after its run.
    std::string HostOutput() const { return m_folder.ReadFile("host.out") + m_folder.ReadFile("host.err"); }
};

TEST_P(FirmwareDownloadFromHostTest, TheDeviceGetsExactlyTheCodeFileAndRunsIt)
{
    const Bytes code = CodeFile(0x08000000, 700);
    const std::string package = Package("host", code);
    const int exitCode = RunHost(HostCommand(package, "0"));
    EXPECT_EQ(exitCode, 0) << HostOutput();
    EXPECT_NE(HostOutput().find("result 1 0x0\n"), std::string::npos) << HostOutput();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(ProgramRuns(m_handle));
    EXPECT_EQ(ReadProgram(m_handle, code.size()), code);
}

// The first route's host runs in the test of the killed host below.
INSTANTIATE_TEST_SUITE_P(Routes, FirmwareDownloadFromHostTest, ::testing::ValuesIn(kRoutes + 1, std::end(kRoutes)),
                         RouteName);

class FirmwareDownloadHostKilledTest : public FirmwareDownloadFromHostTest
{
};

// The host is killed while the program data goes; the device, left without a program, tells a fresh
// host so, which then recovers it.
TEST_P(FirmwareDownloadHostKilledTest, AFreshHostRecoversTheDeviceWithTheRecoveryMethod)
{
    // Long enough for the kill to come while the program data goes.
    const Bytes code = CodeFile(0x08000000, 200000);
    const std::string package = Package("killed", code);
    const pid_t host =
        SpawnTool(HostCommand(package, "1"), m_folder.PathOf("host.out"), m_folder.PathOf("host.err"));
    ASSERT_NE(host, 0);
    const int killed = WaitForTool(host, std::chrono::seconds(60), [this] {
        return m_folder.ReadFile("host.out").find("Firmware Download: Downloading Device program") != std::string::npos;
    });
    ASSERT_EQ(killed, -2) << HostOutput();
    EXPECT_EQ(HostOutput().find("result "), std::string::npos) << "killed before its end: " << HostOutput();

    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(ReadObject32(m_handle, 0x1018, 2), 0x02000000u) << "the hardware version only";
    EXPECT_EQ(ReadObject32(m_handle, 0x1018, 3), 0u);
    EXPECT_EQ(ReadObject32(m_handle, 0x2EC1, 3), 1u);
    EXPECT_FALSE(ProgramRuns(m_handle));
    KMX2_CloseAllDevices(nullptr);

    const int exitCode = RunHost(HostCommand(package, "1"));
    EXPECT_EQ(exitCode, 0) << HostOutput();
    EXPECT_NE(HostOutput().find("result 1 0x0\n"), std::string::npos) << HostOutput();
    EXPECT_NE(HostOutput().find("Firmware Download: Recovery Download\n"), std::string::npos) << HostOutput();
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(ProgramRuns(m_handle));
    EXPECT_EQ(ReadObject32(m_handle, 0x2EC1, 3), 0u);
    EXPECT_EQ(ReadProgram(m_handle, code.size()), code);
}

INSTANTIATE_TEST_SUITE_P(Route, FirmwareDownloadHostKilledTest, ::testing::Values(kRoutes[0]), RouteName);

// A device of a family whose folder the package does not hold, on a route and with a hardware
// version that every other check before the first write passes.
struct SForeignDevice
{
    // The route, and the family of the package it is given.
    SDownloadRoute download;
    const char* model;
    const char* hardwareVersion;
};

constexpr const char* kCanAdapter = "IXXAT_USB-to-CAN V2 0";
const SForeignDevice kForeignDevices[] = {
    {{{"Kora4UsbBridge", ESimulatedTransport::UsbBridge, "KORA4", "ZELTO SERIAL V2", "USB"}, "Brel"}, "Kora4", "0x0402"},
    {{{"Kora4CanOpen", ESimulatedTransport::CanNode, "KORA4", "CANopen", kCanAdapter}, "Prax2"}, "Kora4", "0x0402"},
    {{{"Kora3UsbBridge", ESimulatedTransport::UsbBridge, "KORA3", "ZELTO SERIAL V2", "USB"}, "Brel"}, "Kora3", "0x0200"},
    {{{"DektUsbBridge", ESimulatedTransport::UsbBridge, "DEKT", "ZELTO SERIAL V2", "USB"}, "Prax2"}, "Dekt", "0x0200"},
    {{{"TorvUsbBridge", ESimulatedTransport::UsbBridge, "TORV", "ZELTO SERIAL V2", "USB"}, "Brel"}, "Torv", "0x0200"},
    {{{"VintoUsbBridge", ESimulatedTransport::UsbBridge, "VINTO", "ZELTO SERIAL V2", "USB"}, "Prax2"}, "Vinto", "0x0200"},
    {{{"Prax2WithBrelPackage", ESimulatedTransport::UsbBridge, "PRAX2", "ZELTO SERIAL V2", "USB"}, "Brel"}, "Brel", "0x0200"},
    {{{"BrelWithPrax2Package", ESimulatedTransport::CanNode, "BREL", "CANopen", kCanAdapter}, "Prax2"}, "Brel", "0x0200"},
};

class FirmwareDownloadForAnotherFamilyTest : public CDownloadRouteFixture,
                                             public ::testing::TestWithParam<SForeignDevice>
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartAndOpen(GetParam().download)); }
    void TearDown() override { m_route.Stop(); }
    std::string ModelText() const override { return SimulatorModelText(ModelFileOf(GetParam().model)); }

    // The program control as it reads (one byte on most families, four on some).
    DWORD ProgramStatus() const
    {
        DWORD status = 0;
        DWORD count = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1F51, 1, &status, sizeof(status), &count, &code)) << std::hex << code;
        return status;
    }
};

// Refused at the package check with the code of a package that does not match, before the stop and
// the clear: the device keeps its program and its program status.
TEST_P(FirmwareDownloadForAnotherFamilyTest, IsRefusedBeforeAnythingIsWritten)
{
    const SForeignDevice& device = GetParam();
    std::string package =
        FamilyPackage(m_folder, "foreign", device.download.family, CodeFile(0x08000000, 64), device.hardwareVersion);
    const DWORD before = ProgramStatus();
    CSleepSkippingClock clock(kShortestSkippedSleep);
    DWORD errorCode = 0;
    EXPECT_FALSE(KMX2_FirmwareDownload(m_handle, package.data(), 0, 0, 0, &errorCode));
    EXPECT_EQ(errorCode, 0x1000002Bu) << std::hex << errorCode;
    EXPECT_EQ(ProgramStatus(), before);
}

INSTANTIATE_TEST_SUITE_P(Families, FirmwareDownloadForAnotherFamilyTest, ::testing::ValuesIn(kForeignDevices),
                         [](const ::testing::TestParamInfo<SForeignDevice>& info)
                         { return std::string(info.param.download.route.name); });

// A device on the simulator's pseudo-terminal over "RS232" whose download is refused before anything
// is sent to it: the simulator's state file stays as it was.
template <const char* Model, const char* Device>
class FirmwareDownloadRefusedOnRs232Test : public CExportsOnSimulatorTest
{
protected:
    std::string ModelName() const override { return Model; }
    std::string DeviceName() const override { return Device; }
    std::vector<std::string> SimulatorOptions() const override
    {
        return {"--state:" + m_packages.PathOf("device.state")};
    }

    // The export with messages refuses the package with the code; the messages shown.
    std::vector<SMessageBoxRequest> ExpectRefused(const std::string& package, DWORD expected)
    {
        const std::string before = m_packages.ReadFile("device.state");
        CSleepSkippingClock clock(kShortestSkippedSleep);
        CScriptedUiHost host("message 1\nmessage 1\nmessage 1\n");
        std::string path = package;
        DWORD errorCode = 0;
        EXPECT_FALSE(KMX2_FirmwareDownload(m_handle, path.data(), 0, 0, 1, &errorCode));
        EXPECT_EQ(errorCode, expected) << std::hex << errorCode;
        EXPECT_EQ(m_packages.ReadFile("device.state"), before);
        return host.GetMessages();
    }

    PackageFixture::CPackageFolder m_packages;
};

constexpr char kBrelModel[] = "Brel";
constexpr char kBrelDevice[] = "BREL";
constexpr char kSorivModel[] = "Soriv";
constexpr char kSorivDevice[] = "SORIV";
using FirmwareDownloadOnBrelOverRs232Test = FirmwareDownloadRefusedOnRs232Test<kBrelModel, kBrelDevice>;
using FirmwareDownloadOnSorivOverRs232Test = FirmwareDownloadRefusedOnRs232Test<kSorivModel, kSorivDevice>;

// A handle opened on a port has no node id until the host sets one, and is refused for it. With one,
// the standard method, which downloads over USB only, is refused on a serial line, and the host is
// told to connect the controller to the USB interface.
TEST_F(FirmwareDownloadOnBrelOverRs232Test, TheNodeIdIsNeededAndTheStandardMethodIsRefusedOnASerialLine)
{
    // A package of the family for the model's hardware version, which every check before the
    // interface's passes.
    const std::string package = FamilyPackage(m_packages, "brel", "Brel", CodeFile(0x08000000, 64));
    EXPECT_TRUE(ExpectRefused(package, 0x10000017).empty());
    DWORD code = 0;
    ASSERT_TRUE(KMX2_SetNodeId(m_handle, 1, &code)) << std::hex << code;
    const std::vector<SMessageBoxRequest> messages = ExpectRefused(package, 0x10000028);
    ASSERT_EQ(messages.size(), 1u);
    const std::string shown = messages[0].title + "\n" + messages[0].text;
    EXPECT_NE(shown.find("Firmware update is not supported!"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Connect the controller to the USB interface."), std::string::npos) << shown;
    EXPECT_EQ(ReadObject32(m_handle, 0x1018, 3), 0x01000000u);
}

// A family that declares no node id: the handle has none to read.
TEST_F(FirmwareDownloadOnSorivOverRs232Test, AHandleWithoutANodeIdIsRefused)
{
    const std::vector<SMessageBoxRequest> messages =
        ExpectRefused(FamilyPackage(m_packages, "brel", "Brel", CodeFile(0x08000000, 64)), 0x10000017);
    EXPECT_TRUE(messages.empty());
}
} // namespace
