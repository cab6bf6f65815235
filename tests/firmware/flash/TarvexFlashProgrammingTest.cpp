// The flash programming against a scripted device: the shape of the program data transfer and
// the checks of the device's written counts, the program status waits, the steps with their texts,
// time-outs and progress, and the identity reads. Time stands still but for the sleeps.
#include "core/platform/MemFile.h"
#include "firmware/flash/TarvexFlashProgramming.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/firmware/flash/FlashAnswerCommunication.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace
{
// The factor 13 is odd, so the values repeat only after 256 bytes. The segment starting at byte
// 255 begins with 250 and not with 7, which makes a wrongly placed segment visible.
std::vector<uint8_t> CodeBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 13 + 7);
    }
    return bytes;
}

// Binds a scripted device, a method and a recording callback to one flash object. Many tests bind
// a device of their own instead; such a device lives only in its block, so another one must be
// bound before m_flash is used again.
class FlashProgrammingTest : public ::testing::Test
{
protected:
    FlashProgrammingTest()
    {
        m_method.SetCallback(&m_callback);
        m_flash.SetCommunication(&m_device);
        m_flash.SetMethod(&m_method);
    }

    bool Download(const std::vector<uint8_t>& code)
    {
        CMemFile file;
        file.Write(code.data(), code.size());
        return m_flash.DownloadProgram("Device", file);
    }

    // The texts of the steps that started and ended, in id order.
    std::vector<std::string> StartedSteps() const
    {
        std::vector<std::string> texts;
        CStdStr text;
        for (int id = 1; m_method.FindStartedStep(id, text); ++id)
        {
            texts.push_back(text);
        }
        return texts;
    }
    // Walks the ids from 1 to the first without an ended step. The success flag is not handed on;
    // the tests tell success from failure by the text.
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
    // The per mille of the last progress report.
    int LastPerMille()
    {
        // Stays -1 when there was no progress report, a value no real report can be mistaken for.
        int last = -1;
        for (const std::string& report : m_callback.Take())
        {
            if (report.rfind("progress ", 0) == 0)
            {
                // "progress " has nine characters, and stoi stops at the slash: "progress
                // 800/10000" gives 800.
                last = std::stoi(report.substr(9));
            }
        }
        return last;
    }

    // Declared first, so the manual time is in place before the other members are built and until
    // after they are destroyed.
    CManualClockScope m_clock;
    CScriptedMethod m_method{1};
    CRecordingCallback m_callback;
    CFlashAnswerCommunication m_device;
    CTarvexFlashProgramming m_flash;
};

TEST_F(FlashProgrammingTest, ProgramDataGoesInOneWriteOrInSegmentsOfAtMost255Bytes)
{
    struct SCase
    {
        size_t length;
        // The device's counts, one per segment (none: it takes every byte).
        std::vector<long> written;
        // Each segment sent: its size, toggle and last flag.
        std::vector<std::vector<int>> segments;
    };
    // With 300 bytes and counts of 100, the first offer is 255, then 200 remain and go as two
    // offers of 100. With 20 bytes and a count of 7, the first offer covers everything and is
    // flagged last; 13 bytes remain, so an offer of 7 without the flag follows, then one of 6 with
    // it. The toggle changes with every segment, even after one flagged last.
    const SCase cases[] = {
        {1, {}, {}},
        {4, {}, {}},
        {5, {}, {{5, 0, 1}}},
        {255, {}, {{255, 0, 1}}},
        {256, {}, {{255, 0, 0}, {1, 1, 1}}},
        {510, {}, {{255, 0, 0}, {255, 1, 1}}},
        {600, {}, {{255, 0, 0}, {255, 1, 0}, {90, 0, 1}}},
        // A device that takes fewer bytes gets the rest in segments no larger than its count.
        {300, {100, 100, 100}, {{255, 0, 0}, {100, 1, 0}, {100, 0, 1}}},
        {20, {7, 7, 6}, {{20, 0, 1}, {7, 1, 0}, {6, 0, 1}}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.length);
        CFlashAnswerCommunication device;
        for (const long written : test.written)
        {
            device.m_segmentScript.push_back({true, written});
        }
        m_flash.SetCommunication(&device);
        const std::vector<uint8_t> code = CodeBytes(test.length);
        ASSERT_TRUE(Download(code));
        // Up to four bytes go in a single object write without an initiate, so the segment column
        // of the table stays empty for these lengths.
        if (test.length <= 4)
        {
            ASSERT_EQ(device.m_objectWrites.size(), 1u);
            EXPECT_EQ(device.m_objectWrites[0].index, 0x1F50);
            EXPECT_EQ(device.m_objectWrites[0].subIndex, 1);
            EXPECT_EQ(device.m_objectWrites[0].value, code);
            EXPECT_TRUE(device.m_initiated.empty());
            continue;
        }
        EXPECT_TRUE(device.m_objectWrites.empty());
        ASSERT_EQ(device.m_initiated.size(), 1u);
        EXPECT_EQ(device.m_initiated[0].index, 0x1F50);
        EXPECT_EQ(device.m_initiated[0].subIndex, 1);
        EXPECT_EQ(device.m_initiated[0].size, test.length);
        ASSERT_EQ(device.m_segments.size(), test.segments.size());
        for (size_t i = 0; i < test.segments.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(device.m_segments[i].bytes.size(), static_cast<size_t>(test.segments[i][0]));
            EXPECT_EQ(device.m_segments[i].toggle, test.segments[i][1]);
            EXPECT_EQ(device.m_segments[i].last, test.segments[i][2]);
        }
        // Holds what the device took, not what it was offered: in the 300-byte case the offers add
        // up to 455 bytes, and the bytes not taken must come again from the right position.
        EXPECT_EQ(device.m_taken, code);
    }
}

TEST_F(FlashProgrammingTest, WrittenCountOfNoneOrMoreThanSentFailsTheTransfer)
{
    struct SCase
    {
        std::vector<SSegmentAnswer> answers;
        size_t segmentsSent;
    };
    // All cases send 300 bytes, as 255 and then 45. A count of 0 would never finish, 256 exceeds
    // the first segment by one and 46 the second by one. In the last case the call itself fails.
    // The expected number of segments shows that the transfer stops at the bad answer.
    const SCase cases[] = {
        {{{true, 0}}, 1},
        {{{true, 256}}, 1},
        {{{true, 255}, {true, 300}}, 2},
        // A count past the segment would have moved the cursor beyond the data's end.
        {{{true, 255}, {true, 46}}, 2},
        {{{true, 255}, {false, -1}}, 2},
    };
    for (const SCase& test : cases)
    {
        CFlashAnswerCommunication device;
        device.m_segmentScript.assign(test.answers.begin(), test.answers.end());
        m_flash.SetCommunication(&device);
        EXPECT_FALSE(Download(CodeBytes(300)));
        EXPECT_EQ(device.m_segments.size(), test.segmentsSent);
        EXPECT_EQ(device.m_timeout, 500u) << "the time-out is restored";
    }
    EXPECT_EQ(EndedSteps().back(), "Failed downloading Device program");

    // When the device refuses the initiate, the download fails before any segment is sent.
    CFlashAnswerCommunication refusing;
    refusing.m_initiateOk = false;
    m_flash.SetCommunication(&refusing);
    EXPECT_FALSE(Download(CodeBytes(300)));
    EXPECT_TRUE(refusing.m_segments.empty());
}

TEST_F(FlashProgrammingTest, StatusCountsAsReachedAfterFiveMatchingReadsInARow)
{
    const SStatusAnswer one{true, 1, 0};
    const SStatusAnswer zero{true, 0, 0};
    // Carries the value waited for, so the test shows that a failed read does not count even when
    // its value would match.
    const SStatusAnswer failed{false, 1, 0};
    struct SCase
    {
        const char* what;
        uint8_t status;
        std::vector<SStatusAnswer> reads;
        bool reached;
        int readsTaken;
    };
    // Four matches, a zero and five matches make ten reads. A failed read neither counts nor
    // resets: two matches before it and three after it reach five in six reads. Code 0x10000025
    // ends the wait for status 1 at the first successful read, although the status is 0. In the
    // wait for 0 it has no effect, and that read is simply the first of five.
    const SCase cases[] = {
        {"five in a row", 1, {one, one, one, one, one}, true, 5},
        {"another value restarts the count", 1, {one, one, one, one, zero, one, one, one, one, one}, true, 10},
        {"a failed read keeps the count", 1, {one, one, failed, one, one, one}, true, 6},
        {"no logic supply voltage while waiting for running", 1, {{true, 0, 0x10000025}}, true, 1},
        {"no logic supply voltage counts only for running", 0, {{true, 0, 0x10000025}, zero, zero, zero, zero}, true,
         5},
        {"a failed read with that code is no answer", 1, {{false, 1, 0x10000025}, one, one, one, one, one}, true, 6},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        CFlashAnswerCommunication device;
        device.m_statusScript.assign(test.reads.begin(), test.reads.end());
        // Beyond the script the device answers a status no one waits for.
        device.m_status = 9;
        m_flash.SetCommunication(&device);
        // 8000 ms leave room for 80 reads, so no case ends by its time-out unless it runs past its
        // script.
        EXPECT_EQ(m_flash.WaitForProgramStatus(test.status, 8000, false), test.reached);
        EXPECT_EQ(device.m_statusReads, test.readsTaken);
    }
}

TEST_F(FlashProgrammingTest, StatusWaitEndsAtItsTimeOutAndAccountsItsWholeTime)
{
    m_device.m_status = 2;
    // The two waits below share this total: 8000 of 10000 gives 800 per mille, even though the
    // first wait fails, and the 2000 of the second complete it.
    m_method.AddToTotal(10000);
    const uint64_t start = m_clock.Now();
    EXPECT_FALSE(m_flash.WaitForProgramStatus(1, 8000, false));
    EXPECT_EQ(m_clock.Now() - start, 8000u);
    // One read every 100 ms, the pace on which the read counts and times of the other tests rest
    // as well.
    EXPECT_EQ(m_device.m_statusReads, 80);
    EXPECT_EQ(LastPerMille(), 800);

    // Reached early with fill: the rest of the time is reported quickly and accounted.
    m_device.m_status = 1;
    // Five reads take about 500 ms of the 2000. Without the fill the remaining weight would be
    // missing and the progress would stop short of 1000.
    EXPECT_TRUE(m_flash.WaitForProgramStatus(1, 2000, true));
    EXPECT_EQ(LastPerMille(), 1000);
}

TEST_F(FlashProgrammingTest, StopOnAClearedProgramSucceedsOnTheSecondWait)
{
    // The status stays 3 whatever control is written, so the first wait, for status 0, has to run
    // out completely.
    m_device.m_followsControl = false;
    m_device.m_status = 3;
    m_method.AddToTotal(10000);
    const uint64_t start = m_clock.Now();
    EXPECT_TRUE(m_flash.StopProgram("Device", true));
    // Control 0 is written once; the second attempt only waits, this time for status 3.
    EXPECT_EQ(m_device.m_controls, std::vector<uint8_t>{0});
    // 10 s of reads for status 0, then five reads of status 3.
    EXPECT_EQ(m_device.m_statusReads, 105);
    EXPECT_GE(m_clock.Now() - start, 10500u);
    EXPECT_EQ(LastPerMille(), 1000) << "the retry adds its own weight to the total";
    EXPECT_EQ(StartedSteps(), std::vector<std::string>{"Stopping Device program"});
    EXPECT_EQ(EndedSteps(), std::vector<std::string>{"Device program stopped"});

    // Status 1 satisfies neither the wait for 0 nor the one for 3, so the step fails after both.
    m_device.m_status = 1;
    EXPECT_FALSE(m_flash.StopProgram("Device", false));
    EXPECT_EQ(EndedSteps().back(), "Failed stopping Device program");
}

TEST_F(FlashProgrammingTest, StartWritesAgainBeforeItsSecondWaitAndResetDoesNot)
{
    for (const uint8_t control : {uint8_t{1}, uint8_t{2}})
    {
        SCOPED_TRACE(control);
        CFlashAnswerCommunication device;
        device.m_followsControl = false;
        // Running only from the second wait on: 80 reads of the first wait see the program stopped.
        for (int i = 0; i < 80; ++i)
        {
            device.m_statusScript.push_back({true, 0, 0});
        }
        // This answer and four more from m_status make the five matching reads of the second wait:
        // 80 + 5 = 85.
        device.m_statusScript.push_back({true, 1, 0});
        device.m_status = 1;
        m_flash.SetCommunication(&device);
        const bool started =
            control == 1 ? m_flash.StartProgram("Device", false) : m_flash.ResetProgram("Device", false);
        EXPECT_TRUE(started);
        // Start sends its control 1 again before waiting a second time, while reset sends control
        // 2 just once.
        EXPECT_EQ(device.m_controls, (control == 1 ? std::vector<uint8_t>{1, 1} : std::vector<uint8_t>{2}));
        EXPECT_EQ(device.m_statusReads, 85);
        // The short time-out is set and restored once per step, also when the step writes its
        // control twice.
        EXPECT_EQ(device.m_timeoutWrites, (std::vector<uint32_t>{50, 500}));
    }
    // The method outlives both passes of the loop, so the two steps get consecutive ids.
    EXPECT_EQ(StartedSteps(), (std::vector<std::string>{"Starting Device program", "Resetting Device program"}));
    EXPECT_EQ(EndedSteps(), (std::vector<std::string>{"Device program started", "Device program reset"}));
}

TEST_F(FlashProgrammingTest, WholeDownloadRunsItsStepsWithTheirTimeOutsToAProgressOf1000)
{
    const std::vector<uint8_t> code = CodeBytes(1000);
    uint32_t stop = 0;
    uint32_t clear = 0;
    uint32_t start = 0;
    uint32_t reset = 0;
    m_flash.GetStepWeights(stop, clear, start, reset);
    EXPECT_EQ(std::vector<uint32_t>({stop, clear, start, reset}), (std::vector<uint32_t>{10000, 20000, 10000, 10000}));
    m_flash.SetProgressUnit(0);
    // From here on four program bytes count as one unit of progress, so the 1000 bytes weigh 250
    // in the total below. The total has to use the same unit or the last report would not be 1000.
    m_flash.SetProgressUnit(4);
    m_method.AddToTotal(stop + clear + start + reset + 1000 / 4);

    m_device.m_status = 1;
    EXPECT_TRUE(m_flash.StopProgram("Device", true));
    EXPECT_TRUE(m_flash.ClearProgram("Device", true));
    EXPECT_TRUE(Download(code));
    EXPECT_TRUE(m_flash.StartProgram("Device", true));
    EXPECT_TRUE(m_flash.ResetProgram("Device", true));

    EXPECT_EQ(m_device.m_controls, (std::vector<uint8_t>{0, 3, 1, 2}));
    EXPECT_EQ(m_device.m_taken, code);
    // One pair per step, the step's own time-out and then the 500 it found: 100 for stop, 20000
    // for clear, 10000 for the download and 50 each for start and reset.
    EXPECT_EQ(m_device.m_timeoutWrites,
              (std::vector<uint32_t>{100, 500, 20000, 500, 10000, 500, 50, 500, 50, 500}));
    EXPECT_FALSE(m_flash.IsTimeoutSet());
    EXPECT_EQ(StartedSteps(), (std::vector<std::string>{"Stopping Device program", "Clearing Device program",
                                                        "Downloading Device program", "Starting Device program",
                                                        "Resetting Device program"}));
    EXPECT_EQ(EndedSteps(), (std::vector<std::string>{"Device program stopped", "Device program cleared",
                                                      "Device program downloaded", "Device program started",
                                                      "Device program reset"}));
    const std::vector<std::string> reports = m_callback.Take();
    int previous = 0;
    for (const std::string& report : reports)
    {
        if (report.rfind("progress ", 0) == 0)
        {
            const int perMille = std::stoi(report.substr(9));
            EXPECT_LE(perMille, 1000) << report;
            // Holds the latest report after the loop. Each report is checked against the upper
            // limit, the last one for the exact value.
            previous = perMille;
        }
    }
    EXPECT_EQ(previous, 1000);
}

TEST_F(FlashProgrammingTest, ClearWithoutAnAnswerStillSucceedsAndWaitsOutItsTime)
{
    // One refused control for each of the two clears below, the first with progress and the second
    // without.
    m_device.m_controlScript = {false, false};
    m_method.AddToTotal(20000);
    EXPECT_TRUE(m_flash.ClearProgram("Device", true));
    // The full weight of the clear is accounted although the device never confirmed it.
    EXPECT_EQ(LastPerMille(), 1000);
    EXPECT_TRUE(m_flash.ClearProgram("Device", false));
    EXPECT_EQ(EndedSteps(), (std::vector<std::string>{"Device program cleared", "Device program cleared"}));
    EXPECT_EQ(m_device.m_timeout, 500u);
}

TEST_F(FlashProgrammingTest, TimeOutIsSavedOnceAndRestoredAgainAfterAFailedRestore)
{
    // Saves the device's 500 and writes 100. The next call writes nothing, as a change is already
    // in force and its second argument is false.
    EXPECT_TRUE(m_flash.SetTimeout(100, false));
    EXPECT_TRUE(m_flash.SetTimeout(200, false)) << "a change in force stays";
    EXPECT_EQ(m_device.m_timeout, 100u);
    // Makes the next write fail, which is the restore. The saved 500 must survive this, or the
    // original time-out would be lost.
    m_device.m_timeoutWriteScript = {false};
    EXPECT_FALSE(m_flash.RestoreTimeout());
    EXPECT_TRUE(m_flash.IsTimeoutSet());
    // With true the change in force is replaced: the restore is repeated first and then 300 is
    // written, which gives the sequence 100, 500, 500, 300 with the failed write included.
    EXPECT_TRUE(m_flash.SetTimeout(300, true));
    EXPECT_EQ(m_device.m_timeoutWrites, (std::vector<uint32_t>{100, 500, 500, 300}));
    EXPECT_TRUE(m_flash.RestoreTimeout());
    EXPECT_EQ(m_device.m_timeout, 500u);
    EXPECT_TRUE(m_flash.RestoreTimeout()) << "nothing to restore";

    // A step whose time-out cannot be set reaches no further.
    m_device.m_timeoutWriteScript = {false};
    EXPECT_FALSE(m_flash.StopProgram("Device", false));
    EXPECT_TRUE(m_device.m_controls.empty());
    // Neither a control nor a status read may follow when the step could not set its time-out, yet
    // the step is still reported as ended with a failure.
    EXPECT_EQ(m_device.m_statusReads, 0);
    EXPECT_EQ(EndedSteps().back(), "Failed stopping Device program");

    CTarvexFlashProgramming unbound;
    EXPECT_FALSE(unbound.SetTimeout(100, false));
    EXPECT_FALSE(unbound.RestoreTimeout());
}

TEST_F(FlashProgrammingTest, StepWithoutMethodOrCommunication)
{
    // Without a method the step fails before it writes any control to the device.
    CTarvexFlashProgramming noMethod;
    noMethod.SetCommunication(&m_device);
    EXPECT_FALSE(noMethod.StopProgram("Device", false));
    EXPECT_TRUE(m_device.m_controls.empty());

    // Without a communication the step is still reported to the method, first as started and then
    // as failed, so the started and ended lists stay paired.
    CTarvexFlashProgramming noCommunication;
    noCommunication.SetMethod(&m_method);
    EXPECT_FALSE(noCommunication.StartProgram("Device", false));
    EXPECT_EQ(StartedSteps(), std::vector<std::string>{"Starting Device program"});
    EXPECT_EQ(EndedSteps(), std::vector<std::string>{"Failed starting program"});
}

TEST_F(FlashProgrammingTest, IdentityWordsAndProgramStateReads)
{
    // Stored little-endian: 0x12345678 splits into hardware version 0x1234 and number 0x5678. The
    // revision 0x01210110 of the next line splits into software version 0x0121 and version 0x0110.
    m_device.SetObject(0x1018, 2, {0x78, 0x56, 0x34, 0x12});
    m_device.SetObject(0x1018, 3, {0x10, 0x01, 0x21, 0x01});
    for (const bool recovery : {false, true})
    {
        uint16_t software = 0;
        uint16_t hardware = 0;
        uint16_t number = 0;
        uint16_t version = 0;
        ASSERT_TRUE(m_flash.ReadDeviceVersions(software, hardware, number, version, recovery));
        EXPECT_EQ(std::vector<int>({software, hardware, number, version}),
                  (std::vector<int>{0x0121, 0x1234, 0x5678, 0x0110}));
        EXPECT_TRUE(m_flash.CheckSoftwareVersion(recovery));
    }
    // This device has no objects set, so the identity reads fail and the application does not
    // count as running.
    CFlashAnswerCommunication bare;
    m_flash.SetCommunication(&bare);
    uint16_t value = 0;
    EXPECT_FALSE(m_flash.GetHardwareVersion(value));
    EXPECT_FALSE(m_flash.CheckSoftwareVersion(false));
    EXPECT_FALSE(m_flash.IsApplicationRunning());
    // 0x6041 is the statusword of the CiA 402 drive profile, here 0x0237. Setting it is the one
    // difference between the two checks of the running application.
    bare.SetObject(0x6041, 0, {0x37, 0x02});
    EXPECT_TRUE(m_flash.IsApplicationRunning());
    // Status 0 and status 3 are the two ends that StopProgram accepts, so both count here; 1 and 2
    // do not.
    for (const auto& [status, stoppedOrCleared] :
         {std::pair{0, true}, std::pair{3, true}, std::pair{1, false}, std::pair{2, false}})
    {
        bare.m_status = static_cast<uint8_t>(status);
        EXPECT_EQ(m_flash.IsProgramStoppedOrCleared(), stoppedOrCleared) << status;
    }

    // The device level alone, with nothing bound to it, answers false to both questions.
    CDeviceFlashProgramming device;
    EXPECT_FALSE(device.GetSoftwareVersion(value));
    EXPECT_FALSE(device.IsApplicationRunning());
}
} // namespace
