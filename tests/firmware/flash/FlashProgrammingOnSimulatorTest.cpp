// The flash programming on the simulated Brel and Prax2, reached as a firmware download reaches
// them: the device communication bound to the communication model and the KMX handle of a device
// opened on one of the routes of the table: over "ZELTO SERIAL V2" on the simulator's
// pseudo-terminal, behind a device of the stand-in USB bridge and as the stand-in HID device, and
// over "CANopen" as a node on the simulated CAN bus. The simulator's program commands act at once
// and its restart is short; the test thread's sleeps take no real time (the progress bar's do).
#include "api/CommunicationModel.h"
#include "api/TarvexApp.h"
#include "core/platform/MemFile.h"
#include "firmware/download/DeviceFirmwareDownloadCommunication.h"
#include "firmware/flash/TarvexFlashProgramming.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/SimulatedDeviceRoute.h"
#include "tests/support/SimulatorModels.h"
#include "tests/support/SleepSkippingClock.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The device communication, with each program data write it passes on recorded.
class CSegmentRecordingCommunication : public CDeviceFirmwareDownloadCommunication
{
public:
    // Records writes of 0x1F50 alone, so time-outs, controls and other objects do not disturb the
    // comparison. The entry is made before the call and therefore appears even when the device
    // refuses the write.
    int WriteObject(uint16_t index, uint8_t subIndex, const void* data, uint32_t size, uint32_t* errorCode) override
    {
        if (index == 0x1F50)
        {
            m_writes.push_back("write " + std::to_string(size));
        }
        return CDeviceFirmwareDownloadCommunication::WriteObject(index, subIndex, data, size, errorCode);
    }
    int InitiateSegmentedWrite(uint16_t index, uint8_t subIndex, uint32_t size) override
    {
        m_writes.push_back("initiate " + std::to_string(size));
        return CDeviceFirmwareDownloadCommunication::InitiateSegmentedWrite(index, subIndex, size);
    }
    // Recorded after the call, because the written count is known only then. A refused segment is
    // recorded as well, which the fault test relies on.
    int SegmentedWrite(int toggle, int last, const void* data, uint32_t size, uint32_t& written) override
    {
        const int result = CDeviceFirmwareDownloadCommunication::SegmentedWrite(toggle, last, data, size, written);
        m_writes.push_back("segment " + std::to_string(size) + " toggle " + std::to_string(toggle) + " last " +
                           std::to_string(last) + " written " + std::to_string(written));
        return result;
    }

    std::vector<std::string> m_writes;
};

// The factor 29 is odd, so the pattern repeats only after 256 bytes. The second 255-byte segment
// starts with 230 where the first starts with 3, so a swapped or repeated segment shows in the
// comparison.
Bytes CodeBytes(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 29 + 3);
    }
    return bytes;
}

using ETransport = ESimulatedTransport;

struct SFlashRoute
{
    SSimulatedRoute route;
    // The most program bytes the device takes with one segment: on the CAN bus those of an SDO
    // segment.
    uint32_t segmentBytes;
};

// Used twice, for the simulated node and for the opened handle; both must name the same node or
// the device never answers.
constexpr uint8_t kCanNode = 5;

// The three routes with 255 take a full offer at once. The CAN row makes the host shrink its
// segments to the 7 bytes taken.
const SFlashRoute kRoutes[] = {
    {{"Rs232", ETransport::Pty, "BREL", "ZELTO SERIAL V2", "RS232"}, 255},
    {{"UsbBridge", ETransport::UsbBridge, "PRAX2", "ZELTO SERIAL V2", "USB"}, 255},
    {{"UsbHid", ETransport::UsbHid, "PRAX2", "ZELTO SERIAL V2", "USB"}, 255},
    {{"CanOpen", ETransport::CanNode, "BREL", "CANopen", "IXXAT_USB-to-CAN V2 0"}, 7},
};

// The segments of a program download as recorded, when the device takes at most that many bytes
// a segment: the host offers 255 bytes at first, then no more than the device took.
std::vector<std::string> SegmentsOf(uint32_t length, uint32_t segmentBytes)
{
    // For 510 bytes at 7 a segment: the first entry offers 255 and has 7 taken, then come offers
    // of 7, and the 73rd segment carries the remaining 6 with toggle 0 and last 1.
    std::vector<std::string> writes{"initiate " + std::to_string(length)};
    uint32_t offered = std::min(length, 255u);
    for (uint32_t sent = 0, toggle = 0; sent < length; toggle ^= 1)
    {
        const uint32_t taken = std::min(offered, segmentBytes);
        // The flag follows the bytes offered, not those taken. With 20 bytes at 7 a segment the
        // first offer of 20 is already marked last, though 13 bytes still have to follow.
        const bool last = sent + offered == length;
        writes.push_back("segment " + std::to_string(offered) + " toggle " + std::to_string(toggle) + " last " +
                         std::to_string(last ? 1 : 0) + " written " + std::to_string(taken));
        sent += taken;
        offered = std::min(length - sent, taken);
    }
    return writes;
}

// GoogleTest appends this to the test name and accepts only letters, digits and underscores, so
// the route names in the table must keep to these.
std::string RouteName(const ::testing::TestParamInfo<SFlashRoute>& info)
{
    return info.param.route.name;
}

class FlashProgrammingOnSimulatorTest : public ::testing::TestWithParam<SFlashRoute>
{
protected:
    // A node on the CAN bus keeps no state file.
    bool HasStateFile() const { return GetParam().route.transport != ETransport::CanNode; }

    // The faults come from m_faults, which is empty unless a derived fixture fills it before the
    // simulator starts.
    std::vector<std::string> SimulatorOptions() const
    {
        std::vector<std::string> options{"--program-time:0", "--reset-time:100"};
        if (HasStateFile())
        {
            options.push_back("--state:" + m_state);
        }
        options.insert(options.end(), m_faults.begin(), m_faults.end());
        return options;
    }

    void SetUp() override
    {
        m_clock.SkipOnlyOnThisThread();
        std::string reason;
        // The same brel.sim model serves all routes, the PRAX2 ones too. A fatal failure here or
        // further down skips the test body, but TearDown still runs.
        ASSERT_TRUE(m_route.Start(GetParam().route.transport, "brel.sim", SimulatorModelText("brel.sim"),
                                  SimulatorOptions(), kCanNode, reason))
            << reason;
        const SSimulatedRoute& route = GetParam().route;
        m_handle = OpenExportedDevice(route.device, route.stack, route.interfaceName, m_route.GetPort());
        ASSERT_NE(m_handle, nullptr);
        DWORD code = 0;
        if (GetParam().route.transport == ETransport::CanNode)
        {
            // The node has to be set before the wait below, as the handle must address the
            // simulated node to get an answer.
            ASSERT_TRUE(KMX2_SetNodeId(m_handle, kCanNode, &code)) << std::hex << code;
        }
        ASSERT_TRUE(WaitUntilDeviceAnswers(m_handle, code)) << std::hex << code;
        m_model = GetTarvexApp().GetExistingCommunicationModel();
        ASSERT_NE(m_model, nullptr);
        m_communication.SetCommunicationModel(m_model.get());
        // The communication takes the handle as a 32-bit number. The cast goes through uintptr_t
        // because a pointer cannot be cast directly to a narrower integer; the handle's value has
        // to fit in 32 bits.
        m_communication.SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
        m_method.SetCallback(&m_callback);
        m_flash.SetCommunication(&m_communication);
        m_flash.SetMethod(&m_method);
    }

    void TearDown() override { m_route.Stop(); }

    bool Download(const Bytes& code)
    {
        CMemFile file;
        file.Write(code.data(), code.size());
        return m_flash.DownloadProgram("Device", file);
    }

    // The buffer is one byte larger than the expected program, so a program that is too long gives
    // a longer result instead of passing as a match. The result has the length the device
    // reported, and is empty for a cleared program.
    Bytes ReadProgram(DWORD size)
    {
        Bytes program(size + 1, 0xEE);
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1F50, 1, program.data(), size + 1, &read, &code)) << std::hex << code;
        program.resize(read);
        return program;
    }

    // Step ids count from 1, and the walk stops at the first id without an ended step. The success
    // flag is dropped, since a failed step shows by its text.
    std::vector<std::string> EndedSteps() const
    {
        std::vector<std::string> texts;
        CStdStr text;
        int success = 0;
        for (int id = 1; m_method.FindEndedStep(id, text, success); ++id)
        {
            texts.push_back(text);
        }
        return texts;
    }

    // The program is gone from the device, and from its state file where it keeps one.
    void ExpectProgramCleared()
    {
        EXPECT_TRUE(ReadProgram(16).empty());
        if (HasStateFile())
        {
            // The line break directly after the subindex means that the entry has no data; with
            // program bytes on the line the search would find nothing.
            EXPECT_NE(m_folder.ReadFile("brel.state").find("Parameter 0x1F50 0x01\n"), std::string::npos);
        }
    }

    CTemporarySettingsRoot m_root;
    CTemporaryFolder m_folder;
    // Initialised from m_folder, which must therefore stay declared above it.
    std::string m_state = m_folder.PathOf("brel.state");
    std::vector<std::string> m_faults;
    CSleepSkippingClock m_clock;
    // Shared ownership keeps the model alive while m_communication works with the raw pointer. It
    // is declared before m_communication and so destroyed after it.
    std::shared_ptr<CCommunicationModel> m_model;
    CSegmentRecordingCommunication m_communication;
    CScriptedMethod m_method{1};
    CRecordingCallback m_callback;
    CTarvexFlashProgramming m_flash;
    CSimulatedDeviceRoute m_route;
    HANDLE m_handle = nullptr;
};

TEST_P(FlashProgrammingOnSimulatorTest, StopClearDownloadStartResetLeaveExactlyTheCodeInTheDevice)
{
    const Bytes code = CodeBytes(510);
    // The weights of stop, clear, start and reset plus one unit for each of the 510 program bytes:
    // 50510 in total, the number in the last progress report below.
    m_method.AddToTotal(10000 + 20000 + 510 + 10000 + 10000);
    ASSERT_TRUE(m_flash.StopProgram("Device", true));
    EXPECT_TRUE(m_flash.IsProgramStoppedOrCleared());
    EXPECT_FALSE(m_flash.IsApplicationRunning());
    ASSERT_TRUE(m_flash.ClearProgram("Device", true));
    ASSERT_TRUE(Download(code));
    ASSERT_TRUE(m_flash.StartProgram("Device", true));
    EXPECT_TRUE(m_flash.IsApplicationRunning());
    ASSERT_TRUE(m_flash.ResetProgram("Device", true));

    // On the 255-byte routes these are two full segments, on the CAN bus 73 segments.
    EXPECT_EQ(m_communication.m_writes, SegmentsOf(510, GetParam().segmentBytes));
    EXPECT_EQ(EndedSteps(), (std::vector<std::string>{"Device program stopped", "Device program cleared",
                                                      "Device program downloaded", "Device program started",
                                                      "Device program reset"}));
    std::string last;
    for (const std::string& report : m_callback.Take())
    {
        last = report.rfind("progress ", 0) == 0 ? report : last;
    }
    EXPECT_EQ(last, "progress 1000/50510");
    // The program runs after the reset, so it is stopped before its bytes are read back. This stop
    // adds a sixth step and must stay behind the checks of the steps and the progress.
    m_flash.StopProgram("Device", false);
    EXPECT_EQ(ReadProgram(510), code);
    uint32_t timeout = 0;
    ASSERT_EQ(m_communication.GetTimeout(timeout), 1);
    // Each step changes the device's time-out for its own duration; none of these changes may be
    // left in force at the end.
    EXPECT_FALSE(m_flash.IsTimeoutSet());
}

TEST_P(FlashProgrammingOnSimulatorTest, SmallProgramsGoInOneWriteOrOneLastSegment)
{
    ASSERT_TRUE(m_flash.StopProgram("Device", false));
    // The two lengths lie on either side of the limit: four bytes fit in one object write, five
    // need a segmented transfer.
    for (const size_t length : {size_t{4}, size_t{5}})
    {
        SCOPED_TRACE(length);
        m_communication.m_writes.clear();
        const Bytes code = CodeBytes(length);
        ASSERT_TRUE(Download(code));
        // Five bytes are below both segment limits, so every route expects "initiate 5" and one
        // segment with toggle 0, last 1 and 5 written.
        EXPECT_EQ(m_communication.m_writes,
                  (length == 4 ? std::vector<std::string>{"write 4"} : SegmentsOf(5, GetParam().segmentBytes)));
        EXPECT_EQ(ReadProgram(static_cast<DWORD>(length)), code);
    }
}

TEST_P(FlashProgrammingOnSimulatorTest, StopOnAClearedProgramSucceedsOnTheSecondWaitAndTheProgramStaysCleared)
{
    ASSERT_TRUE(m_flash.StopProgram("Device", false));
    ASSERT_TRUE(m_flash.ClearProgram("Device", false));
    // The skipped sleeps still count on this clock, so the waits can be measured without taking
    // their real time.
    const uint64_t start = CDvxClock::NowMilliseconds();
    EXPECT_TRUE(m_flash.StopProgram("Device", false));
    EXPECT_GE(CDvxClock::NowMilliseconds() - start, 10500u) << "10 s of the first wait, then five reads";
    EXPECT_FALSE(m_flash.StartProgram("Device", false)) << "a cleared program does not start";
    // Unlike the other failure texts used here, the one for a failed start does not contain the
    // name passed in.
    EXPECT_EQ(EndedSteps().back(), "Failed starting program");
    ExpectProgramCleared();
}

TEST_P(FlashProgrammingOnSimulatorTest, VersionsComeFromTheIdentityObject)
{
    uint16_t software = 0;
    uint16_t hardware = 0;
    uint16_t number = 0;
    uint16_t version = 0;
    // The high words are the software version 0x0100, from the revision number, and the hardware
    // version 0x0200, from the product code. The low words give the number 0x0001 and the version
    // 0.
    ASSERT_TRUE(m_flash.ReadDeviceVersions(software, hardware, number, version, false));
    // Product code 0x02000001 and revision number 0x01000000 of the model.
    EXPECT_EQ(std::vector<int>({software, hardware, number, version}), (std::vector<int>{0x0100, 0x0200, 0x0001, 0}));
}

class FlashFaultOnSimulatorTest : public FlashProgrammingOnSimulatorTest
{
protected:
    void SetUp() override
    {
        // Has to be set before the base SetUp, which hands the options to the simulator when it
        // starts the route.
        m_faults = {"--fault:segment-refuse@2:0x08000021"};
        FlashProgrammingOnSimulatorTest::SetUp();
    }
};

TEST_P(FlashFaultOnSimulatorTest, RefusedSegmentFailsTheDownloadAndLeavesTheProgramCleared)
{
    ASSERT_TRUE(m_flash.StopProgram("Device", false));
    ASSERT_TRUE(m_flash.ClearProgram("Device", false));
    EXPECT_FALSE(Download(CodeBytes(600)));
    // The initiate, the accepted first segment and the refused second one; nothing is sent after
    // the refusal.
    ASSERT_EQ(m_communication.m_writes.size(), 3u);
    // Compares just the beginning of the entry and so leaves out the written count, which has no
    // meaning for a refused segment. Of 600 bytes at least 345 remain after the first segment, so
    // the second is not the last on any route.
    EXPECT_EQ(m_communication.m_writes[2].rfind("segment " + std::to_string(GetParam().segmentBytes) + " toggle 1 last 0", 0),
              0u)
        << m_communication.m_writes[2];
    EXPECT_EQ(EndedSteps().back(), "Failed downloading Device program");
    ExpectProgramCleared();
    EXPECT_FALSE(m_flash.IsTimeoutSet());
}

INSTANTIATE_TEST_SUITE_P(Routes, FlashProgrammingOnSimulatorTest, ::testing::ValuesIn(kRoutes), RouteName);
// A derived fixture does not inherit the tests of its base, so this suite needs its own
// instantiation and runs its single test once per route.
INSTANTIATE_TEST_SUITE_P(Routes, FlashFaultOnSimulatorTest, ::testing::ValuesIn(kRoutes), RouteName);
} // namespace
