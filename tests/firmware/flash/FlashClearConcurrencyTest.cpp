// The clear step's progress thread beside the step: while the device takes its time to answer the
// clear, the thread reports the elapsed time for the method; then the step accounts the rest of
// the clear's weight. Meanwhile another thread reads the step records, as the dialog does. Runs
// on the real clock.
#include "firmware/flash/TarvexFlashProgramming.h"
#include "tests/firmware/download/DownloadDoubles.h"
#include "tests/firmware/flash/FlashAnswerCommunication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A device that answers the clear only after a while.
class CSlowClearCommunication : public CFlashAnswerCommunication
{
protected:
    bool NextControlResult() override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        return true;
    }
};

TEST(FlashClearConcurrency, ProgressThreadReportsWhileTheClearRunsAndTheStepAccountsItsWeight)
{
    CSlowClearCommunication device;
    CScriptedMethod method(1);
    CRecordingCallback callback;
    method.SetCallback(&callback);
    CTarvexFlashProgramming flash;
    flash.SetCommunication(&device);
    flash.SetMethod(&method);
    method.AddToTotal(20000);

    std::atomic<bool> ended{false};
    std::atomic<bool> cleared{false};
    std::thread worker([&] {
        cleared = flash.ClearProgram("Device", true);
        ended = true;
    });
    int reads = 0;
    while (!ended)
    {
        CStdStr text;
        int success = 0;
        method.FindStartedStep(1, text);
        method.FindEndedStep(1, text, success);
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_TRUE(cleared);
    EXPECT_GT(reads, 0);

    std::vector<int> perMille;
    for (const std::string& report : callback.Take())
    {
        if (report.rfind("progress ", 0) == 0)
        {
            perMille.push_back(std::stoi(report.substr(9)));
        }
    }
    ASSERT_GE(perMille.size(), 3u) << "the thread reported while the device had not answered";
    EXPECT_TRUE(std::is_sorted(perMille.begin(), perMille.end()));
    EXPECT_EQ(perMille.back(), 1000);
    EXPECT_EQ(device.m_controls, std::vector<uint8_t>{3});
}
} // namespace
