// The flash programming on the simulated Brel, reached as a firmware download reaches it: the
// device communication bound to the communication model and the KMX handle of a device opened
// over "ZELTO SERIAL V2" on the simulator's pseudo-terminal. The simulator's program commands act
// at once and its restart is short; sleeps take no real time.
#include "api/CommunicationModel.h"
#include "api/TarvexApp.h"
#include "core/platform/MemFile.h"
#include "firmware/download/DeviceFirmwareDownloadCommunication.h"
#include "firmware/flash/TarvexFlashProgramming.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/SleepSkippingClock.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Bytes = std::vector<uint8_t>;

// The device communication, with each program data write it passes on recorded.
class CSegmentRecordingCommunication : public CDeviceFirmwareDownloadCommunication
{
public:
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
    int SegmentedWrite(int toggle, int last, const void* data, uint32_t size, uint32_t& written) override
    {
        const int result = CDeviceFirmwareDownloadCommunication::SegmentedWrite(toggle, last, data, size, written);
        m_writes.push_back("segment " + std::to_string(size) + " toggle " + std::to_string(toggle) + " last " +
                           std::to_string(last) + " written " + std::to_string(written));
        return result;
    }

    std::vector<std::string> m_writes;
};

Bytes CodeBytes(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 29 + 3);
    }
    return bytes;
}

class FlashProgrammingOnSimulatorTest : public CExportsOnSimulatorTest
{
protected:
    std::string ModelName() const override { return "Brel"; }
    std::string DeviceName() const override { return "BREL"; }
    std::vector<std::string> SimulatorOptions() const override
    {
        std::vector<std::string> options{"--program-time:0", "--reset-time:100", "--state:" + m_state};
        options.insert(options.end(), m_faults.begin(), m_faults.end());
        return options;
    }

    void SetUp() override
    {
        CExportsOnSimulatorTest::SetUp();
        ASSERT_NE(m_handle, nullptr);
        m_model = GetTarvexApp().GetExistingCommunicationModel();
        ASSERT_NE(m_model, nullptr);
        m_communication.SetCommunicationModel(m_model.get());
        m_communication.SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
        m_method.SetCallback(&m_callback);
        m_flash.SetCommunication(&m_communication);
        m_flash.SetMethod(&m_method);
    }

    bool Download(const Bytes& code)
    {
        CMemFile file;
        file.Write(code.data(), code.size());
        return m_flash.DownloadProgram("Device", file);
    }

    Bytes ReadProgram(DWORD size)
    {
        Bytes program(size + 1, 0xEE);
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, 0x1F50, 1, program.data(), size + 1, &read, &code)) << std::hex << code;
        program.resize(read);
        return program;
    }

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

    CTemporaryFolder m_folder;
    std::string m_state = m_folder.PathOf("brel.state");
    std::vector<std::string> m_faults;
    CSleepSkippingClock m_clock;
    std::shared_ptr<CCommunicationModel> m_model;
    CSegmentRecordingCommunication m_communication;
    CScriptedMethod m_method{1};
    CRecordingCallback m_callback;
    CTarvexFlashProgramming m_flash;
};

TEST_F(FlashProgrammingOnSimulatorTest, StopClearDownloadStartResetLeaveExactlyTheCodeInTheDevice)
{
    const Bytes code = CodeBytes(510);
    m_method.AddToTotal(10000 + 20000 + 510 + 10000 + 10000);
    ASSERT_TRUE(m_flash.StopProgram("Device", true));
    EXPECT_TRUE(m_flash.IsProgramStoppedOrCleared());
    EXPECT_FALSE(m_flash.IsApplicationRunning());
    ASSERT_TRUE(m_flash.ClearProgram("Device", true));
    ASSERT_TRUE(Download(code));
    ASSERT_TRUE(m_flash.StartProgram("Device", true));
    EXPECT_TRUE(m_flash.IsApplicationRunning());
    ASSERT_TRUE(m_flash.ResetProgram("Device", true));

    EXPECT_EQ(m_communication.m_writes,
              (std::vector<std::string>{"initiate 510", "segment 255 toggle 0 last 0 written 255",
                                        "segment 255 toggle 1 last 1 written 255"}));
    EXPECT_EQ(EndedSteps(), (std::vector<std::string>{"Device program stopped", "Device program cleared",
                                                      "Device program downloaded", "Device program started",
                                                      "Device program reset"}));
    std::string last;
    for (const std::string& report : m_callback.Take())
    {
        last = report.rfind("progress ", 0) == 0 ? report : last;
    }
    EXPECT_EQ(last, "progress 1000/50510");
    m_flash.StopProgram("Device", false);
    EXPECT_EQ(ReadProgram(510), code);
    uint32_t timeout = 0;
    ASSERT_EQ(m_communication.GetTimeout(timeout), 1);
    EXPECT_FALSE(m_flash.IsTimeoutSet());
}

TEST_F(FlashProgrammingOnSimulatorTest, SmallProgramsGoInOneWriteOrOneLastSegment)
{
    ASSERT_TRUE(m_flash.StopProgram("Device", false));
    for (const size_t length : {size_t{4}, size_t{5}})
    {
        SCOPED_TRACE(length);
        m_communication.m_writes.clear();
        const Bytes code = CodeBytes(length);
        ASSERT_TRUE(Download(code));
        EXPECT_EQ(m_communication.m_writes,
                  (length == 4 ? std::vector<std::string>{"write 4"}
                               : std::vector<std::string>{"initiate 5", "segment 5 toggle 0 last 1 written 5"}));
        EXPECT_EQ(ReadProgram(static_cast<DWORD>(length)), code);
    }
}

TEST_F(FlashProgrammingOnSimulatorTest, StopOnAClearedProgramSucceedsOnTheSecondWaitAndTheStateFileKeepsIt)
{
    ASSERT_TRUE(m_flash.StopProgram("Device", false));
    ASSERT_TRUE(m_flash.ClearProgram("Device", false));
    const uint64_t start = CDvxClock::NowMilliseconds();
    EXPECT_TRUE(m_flash.StopProgram("Device", false));
    EXPECT_GE(CDvxClock::NowMilliseconds() - start, 10500u) << "10 s of the first wait, then five reads";
    EXPECT_FALSE(m_flash.StartProgram("Device", false)) << "a cleared program does not start";
    EXPECT_EQ(EndedSteps().back(), "Failed starting program");
    EXPECT_NE(m_folder.ReadFile("brel.state").find("Parameter 0x1F50 0x01\n"), std::string::npos);
}

TEST_F(FlashProgrammingOnSimulatorTest, VersionsComeFromTheIdentityObject)
{
    uint16_t software = 0;
    uint16_t hardware = 0;
    uint16_t number = 0;
    uint16_t version = 0;
    ASSERT_TRUE(m_flash.ReadDeviceVersions(software, hardware, number, version, false));
    // Product code 0x02000001 and revision number 0x01000000 of the model.
    EXPECT_EQ(std::vector<int>({software, hardware, number, version}), (std::vector<int>{0x0100, 0x0200, 0x0001, 0}));
}

class FlashFaultOnSimulatorTest : public FlashProgrammingOnSimulatorTest
{
protected:
    void SetUp() override
    {
        m_faults = {"--fault:segment-refuse@2:0x08000021"};
        FlashProgrammingOnSimulatorTest::SetUp();
    }
};

TEST_F(FlashFaultOnSimulatorTest, RefusedSegmentFailsTheDownloadAndLeavesTheProgramCleared)
{
    ASSERT_TRUE(m_flash.StopProgram("Device", false));
    ASSERT_TRUE(m_flash.ClearProgram("Device", false));
    EXPECT_FALSE(Download(CodeBytes(600)));
    ASSERT_EQ(m_communication.m_writes.size(), 3u);
    EXPECT_EQ(m_communication.m_writes[2].rfind("segment 255 toggle 1 last 0", 0), 0u) << m_communication.m_writes[2];
    EXPECT_EQ(EndedSteps().back(), "Failed downloading Device program");
    EXPECT_NE(m_folder.ReadFile("brel.state").find("Parameter 0x1F50 0x01\n"), std::string::npos)
        << "the program stays cleared";
    EXPECT_FALSE(m_flash.IsTimeoutSet());
}
} // namespace
