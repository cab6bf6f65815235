// The Brel model's program in-process: the program status behind the commands of 0x1F51 sub 1 with
// their times, the program data that only a stopped or cleared program takes, the statusword that
// answers only while the program runs, the program kept in the state file across a restart, and
// the faults injected into the segments of a program download.
#include "simulator/SimAbortCodes.h"
#include "simulator/SimConfigFile.h"
#include "simulator/SimDeviceFactory.h"
#include "simulator/SimFlashProgram.h"
#include "simulator/SimSegmentedTransfer.h"
#include "tests/support/SimulatorModels.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Bytes = std::vector<uint8_t>;

// Drives a device built from the brel.sim model through object reads and writes, with a clock that
// moves only when a test moves it. The tests write a command to 0x1F51 sub 1, let time pass, then
// read back the status, the program data and the abort code of the statusword. A restart is played
// by calling Create again and attaching the same state file: the device is new, while the clock
// and the fault plan carry over.
class SimBrelProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Create()); }

    // With the default of 0 percent a command shows its result right after Control; 100 makes
    // commands take their full times. The assertions leave only this method, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Create(uint32_t timePercent = 0)
    {
        CSimDeviceConfig config;
        CStdStr error;
        ASSERT_TRUE(CSimConfigFile::Parse(SimulatorModelText("brel.sim"), "brel", config, error)) << error;
        m_device = CreateSimDevice(config.m_family, std::move(config.m_dictionary), error);
        ASSERT_NE(m_device, nullptr) << error;
        SSimFlashOptions options;
        options.m_timePercent = timePercent;
        // The device gets a pointer, so faults a test adds to m_faults after this call still reach
        // it.
        options.m_faults = &m_faults;
        m_device->SetFlashOptions(options);
        m_device->Advance(m_now);
    }

    // A request at the device's time moved on by that many milliseconds.
    void Later(uint64_t milliseconds)
    {
        // The clock counts microseconds: 5 milliseconds add 5000.
        m_now += milliseconds * 1000;
        m_device->Advance(m_now);
    }
    uint32_t Control(uint8_t control)
    {
        const uint32_t code = m_device->WriteObject(0x1F51, 1, {control});
        // Gives the device a turn at the unchanged time, so that a command taking no time is
        // finished when the caller reads the status.
        Later(0);
        return code;
    }
    int Status()
    {
        Bytes value;
        // -1 stands for a failed read or a value that is not one byte long; no status byte can
        // equal it.
        return m_device->ReadObject(0x1F51, 1, value) == 0 && value.size() == 1 ? value[0] : -1;
    }
    // Returns the abort code of the read, not the statusword itself; 0 means the device answered.
    uint32_t ReadStatusword()
    {
        Bytes value;
        return m_device->ReadObject(0x6041, 0, value);
    }
    Bytes Program()
    {
        Bytes value;
        EXPECT_EQ(m_device->ReadObject(0x1F50, 1, value), 0u);
        return value;
    }
    // The program sent as the serial and CAN servers pass it on: a segmented download in pieces.
    uint32_t Download(const Bytes& program, size_t piece)
    {
        CSimSegmentedTransfer transfer;
        transfer.StartDownload(*m_device, 0x1F50, 1, static_cast<uint32_t>(program.size()));
        for (size_t at = 0; at < program.size(); at += piece)
        {
            // 1000 bytes in pieces of 255 go out as 255, 255, 255 and 235, and only the fourth is
            // marked as last. The first refused piece ends the download with its code.
            const size_t count = std::min(piece, program.size() - at);
            if (const uint32_t code = transfer.AddPiece(program.data() + at, count, at + count == program.size()))
            {
                return code;
            }
        }
        return 0;
    }

    // Declared before m_device and therefore destroyed after it, which keeps the device's pointer
    // to the plan valid.
    CSimFaultPlan m_faults;
    std::unique_ptr<CSimDevice> m_device;
    uint64_t m_now = 1000000;
};

TEST_F(SimBrelProgramTest, CommandsLeadToTheirStatusAndTheStatuswordFollowsTheRunningProgram)
{
    EXPECT_EQ(Status(), 1) << "the factory program runs";
    EXPECT_EQ(ReadStatusword(), 0u);
    EXPECT_FALSE(Program().empty());

    EXPECT_EQ(Control(0), 0u);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(ReadStatusword(), kSimAbortDeviceState);
    EXPECT_EQ(Control(0), 0u);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Control(3), 0u);
    EXPECT_EQ(Status(), 3);
    EXPECT_TRUE(Program().empty());
    EXPECT_EQ(Control(0), 0u);
    EXPECT_EQ(Status(), 3) << "a stop leaves a cleared program cleared";
    EXPECT_EQ(Control(1), 0u);
    EXPECT_EQ(Status(), 3) << "nothing to start";
    EXPECT_EQ(Control(2), 0u);
    EXPECT_EQ(Status(), 3) << "a reset brings up no program";
    EXPECT_EQ(m_device->WriteObject(0x1F51, 1, {4}), kSimAbortValueTooHigh);

    const Bytes program{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(m_device->WriteObject(0x1F50, 1, program), 0u);
    EXPECT_EQ(Control(1), 0u);
    EXPECT_EQ(Status(), 1);
    EXPECT_EQ(ReadStatusword(), 0u);
    EXPECT_EQ(m_device->WriteObject(0x1F50, 1, {9}), kSimAbortDeviceState) << "a running program is not replaced";
    EXPECT_EQ(Control(2), 0u);
    EXPECT_EQ(Status(), 1);
    EXPECT_EQ(Program(), program);
}

TEST_F(SimBrelProgramTest, CommandsTakeTheTimeOfARealDevice)
{
    ASSERT_NO_FATAL_FAILURE(Create(100));
    struct SStep
    {
        uint8_t control;
        uint64_t milliseconds;
        int status;
    };
    const SStep steps[] = {
        {0, CSimFlashProgram::kStopMs, 0},
        {3, CSimFlashProgram::kClearMs, 3},
    };
    for (const SStep& step : steps)
    {
        const int before = Status();
        EXPECT_EQ(Control(step.control), 0u);
        // Stops one millisecond short of the command's end: the old status must still show and
        // program data must be refused. The next millisecond brings the new status.
        Later(step.milliseconds - 1);
        EXPECT_EQ(Status(), before);
        EXPECT_EQ(m_device->WriteObject(0x1F50, 1, {1}), kSimAbortDeviceState) << "a command is still running";
        Later(1);
        EXPECT_EQ(Status(), step.status);
    }
    EXPECT_EQ(m_device->WriteObject(0x1F50, 1, {1}), 0u);
    EXPECT_EQ(Control(1), 0u);
    Later(CSimFlashProgram::kStartMs - 1);
    EXPECT_EQ(ReadStatusword(), kSimAbortDeviceState);
    Later(1);
    EXPECT_EQ(Status(), 1);
    EXPECT_EQ(ReadStatusword(), 0u);
}

TEST_F(SimBrelProgramTest, ProgramIsKeptInTheStateFileAcrossARestart)
{
    CTemporaryFolder folder;
    const std::string state = folder.PathOf("brel.state");
    CStdStr error;
    ASSERT_TRUE(m_device->UseStateFile(state, error)) << error;
    Control(0);
    Control(3);
    Bytes program(700);
    for (size_t i = 0; i < program.size(); ++i)
    {
        // The cast keeps the low byte, so i = 9 gives 279 - 256 = 23. The pattern repeats only
        // after 256 bytes, so pieces of 255 differ from each other.
        program[i] = static_cast<uint8_t>(i * 31);
    }
    ASSERT_EQ(Download(program, 255), 0u);
    // "load" forgets the saved parameters, not the program.
    ASSERT_EQ(m_device->WriteObject(0x1011, 1, {'l', 'o', 'a', 'd'}), 0u);

    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_TRUE(m_device->UseStateFile(state, error)) << error;
    EXPECT_EQ(Program(), program);
    // No start command was sent after the download; the kept program runs because of the restart.
    EXPECT_EQ(Status(), 1);

    // A cleared program stays cleared after a restart.
    Control(0);
    Control(3);
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_TRUE(m_device->UseStateFile(state, error)) << error;
    EXPECT_TRUE(Program().empty());
    EXPECT_EQ(Status(), 3);
}

TEST_F(SimBrelProgramTest, SegmentFaultsRefuseOrCutTheDownloadAtTheirSegment)
{
    CStdStr error;
    ASSERT_TRUE(m_faults.AddFromText("segment-refuse@3:0x06060000", error)) << error;
    ASSERT_FALSE(m_faults.AddFromText("segment-cut@2:5", error));
    Control(0);
    const Bytes program(1000, 0x5A);
    // 1000 bytes make four segments, and the third is refused with the code given in the fault
    // text.
    EXPECT_EQ(Download(program, 255), 0x06060000u);
    EXPECT_FALSE(Program().empty()) << "the program in place stays";
    EXPECT_EQ(Download(Bytes(500, 1), 255), 0u) << "the third segment is not reached";
    EXPECT_EQ(m_device->TakeRestartSilence(), 0u);

    ASSERT_TRUE(m_faults.AddFromText("segment-cut@1", error)) << error;
    ASSERT_TRUE(m_faults.AddFromText("segment-refuse@2", error)) << error;
    EXPECT_EQ(Download(program, 255), kSimAbortDeviceState);
    EXPECT_GT(m_device->TakeRestartSilence(), 60000u) << "the link is cut after the first segment";
    // The 500 bytes of the last complete download remain, because a broken one replaces nothing.
    EXPECT_EQ(Program(), Bytes(500, 1));

    Control(1);
    EXPECT_EQ(Download(program, 255), kSimAbortDeviceState) << "a running program takes no segment";
}
} // namespace
