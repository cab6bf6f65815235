// The DCF export across threads: two jobs on two devices at once, and a stop from the host's
// thread while a job reads.
#include "core/platform/MemFile.h"
#include "exportimport/engine/jobs/DcfParameterExport.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>

using namespace jobstest;

namespace
{
// Lets a test supply the template's bytes itself. CreateTemplateFile has to run first, since the
// bytes are written through m_templateFile.
class CTemplateDcfExport : public CDcfParameterExport
{
public:
    void SetTemplateBytes(const std::string& bytes)
    {
        CreateTemplateFile();
        m_templateFile->Write(bytes.data(), bytes.size());
    }
};

// One device on its own model, with the job that exports it.
struct SExportedDrive
{
    // The gain is stored as object 0x3001 sub 1 and tells the drives apart: 1111 in one file and
    // 2222 in the other prove that neither job read the other's device.
    explicit SExportedDrive(uint32_t gain)
    {
        model.SetObject(0x1000, 0, LittleEndian(0x00020192, 4));
        model.SetObject(0x6060, 0, {3});
        model.SetObject(0x3001, 0, {2});
        model.SetObject(0x3001, 1, LittleEndian(gain, 4));
        model.SetObject(0x3001, 2, LittleEndian(4000, 4));
        wrapper.SetCommunicationModel(&model);
        wrapper.SetHandle(0x40001);
        device.SetCommunication(&wrapper);
        // The job becomes the owner of this file and deletes it.
        job.SetParameterFile(new CDcfParameterFile());
        job.SetParameterDevice(&device);
        job.SetReportHandling(&report);
        job.SetTemplateBytes(DriveDcf());
    }

    // The members are destroyed in reverse order, so the job goes first, while the device, report,
    // wrapper and model it works with still exist.
    CObjectDeviceModel model;
    CExportImportCommunicationWrapper wrapper;
    CParameterExportImportReportHandling report;
    CCANopenParameterDevice device;
    CTemplateDcfExport job;
};
}

TEST(DcfExportConcurrency, TwoExportsAtOnceWriteTwoCompleteFiles)
{
    CTemporaryFolder folder;
    // The one object both jobs share; model, wrapper, report and device are separate for each
    // drive.
    CParameterExportImportFactory factory;
    SExportedDrive first(1111);
    SExportedDrive second(2222);
    for (SExportedDrive* drive : {&first, &second})
    {
        drive->job.SetFactory(&factory);
    }
    first.job.SetFileName(folder.PathOf("first.dcf"));
    second.job.SetFileName(folder.PathOf("second.dcf"));
    // Both jobs are started before either is waited for, so that their runs can overlap.
    ASSERT_EQ(first.job.Start(), 1);
    ASSERT_EQ(second.job.Start(), 1);
    ASSERT_TRUE(enginetest::WaitUntilEnded(first.job));
    ASSERT_TRUE(enginetest::WaitUntilEnded(second.job));
    EXPECT_EQ(first.job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    EXPECT_EQ(second.job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    // Base 0 lets stol accept the value in decimal or with a 0x prefix.
    EXPECT_EQ(std::stol(ReadDcfWithPython(folder.PathOf("first.dcf"))["3001sub1"]["ParameterValue"], nullptr, 0), 1111);
    EXPECT_EQ(std::stol(ReadDcfWithPython(folder.PathOf("second.dcf"))["3001sub1"]["ParameterValue"], nullptr, 0),
              2222);
}

TEST(DcfExportConcurrency, AStopFromTheHostEndsTheRunWithoutAFile)
{
    // The device read waits until the host has asked for the stop.
    class CWaitingCallback : public enginetest::CRecordingCallback
    {
    public:
        // Atomic because the test's thread sets it while the job's thread polls it.
        std::atomic<bool> stopAsked{false};
        int OnProgress(unsigned perMille) override
        {
            // The wait has a limit, so a stop that never arrives makes the test fail instead of
            // hang.
            const auto deadline = std::chrono::steady_clock::now() + enginetest::kWaitBound;
            while (!stopAsked && std::chrono::steady_clock::now() < deadline)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return CRecordingCallback::OnProgress(perMille);
        }
    } callback;
    CTemporaryFolder folder;
    CParameterExportImportFactory factory;
    SExportedDrive drive(1111);
    drive.job.SetFactory(&factory);
    drive.job.SetCallback(&callback);
    drive.job.SetFileName(folder.PathOf("out.dcf"));
    ASSERT_EQ(drive.job.Start(), 1);
    // Waits until the run has begun, so that the stop meets a working job.
    ASSERT_TRUE(callback.WaitFor("started"));
    // Stop clears the run flag and waits for the worker, which goes on once the flag is down.
    std::thread stopper([&] { drive.job.Stop(); });
    // The worker is released only after the flag reads 0. Setting stopAsked earlier could let the
    // job finish its read and succeed before the stop takes effect.
    const auto deadline = std::chrono::steady_clock::now() + enginetest::kWaitBound;
    while (*drive.job.GetRunFlag() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    callback.stopAsked = true;
    // Stop returns once the worker has ended, so after the join the state and the folder no longer
    // change.
    stopper.join();
    EXPECT_EQ(drive.job.GetProcessState(), CParameterProcessBase::kStateStopped);
    EXPECT_FALSE(std::filesystem::exists(folder.PathOf("out.dcf")));
    // A stopped run is reported as "0 1", which differs from the "1 0" of a success and the "0 0"
    // of a failure.
    EXPECT_TRUE(callback.WaitFor("finished 0 1"));
}
