/*
 * Checks how a file name leads to a job, how a job's end becomes a result code, and what the
 * manager shows the user on the way. The manager owns a factory that selects the current job by
 * file extension, and starts that job with or without messages. The tests replace the job's work
 * with a body that fills the report and calls SetFinished, so the outcome of a run is under their
 * control. The result is then read from the factory, whose error code is derived from the report.
 * Messages are caught by a recording service, which also plays the user's answer.
 */
#include "core/error/ErrorCodes.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/TarvexParameterExportImportManager.h"
#include "tests/core/platform/RecordingMessageService.h"
#include "tests/exportimport/engine/TestJobs.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace enginetest;

namespace
{
// The first class tag is the job's own class. In tags starting "-CDcfExport-" the second dash is
// at position 11, so substr(1, 10) returns "CDcfExport". A null job gives "none", which is how the
// tables name a refused selection.
CStdStr ClassOf(CParameterProcessBase* job)
{
    return job != nullptr ? CStdStr(job->GetClassTags().substr(1, job->GetClassTags().find('-', 1) - 1)) : "none";
}
}

TEST(ParameterExportImportFactoryTest, TheFileExtensionSelectsTheJob)
{
    CTestFamilyManager manager;
    CParameterExportImportFactory& factory = *manager.GetFactory();
    // The extension is what follows the last dot of the file name itself, in any case. A dot in a
    // folder name does not count, with either slash as separator, while ".dcf" counts as an
    // extension with an empty name before it. Near misses such as "a.dcfx" get no job.
    const struct
    {
        const char* name;
        const char* job;
    } exports[] = {
        {"/data/axis.dcf", "CDcfExport"}, {"AXIS.DCF", "CDcfExport"},    {"a.srcf", "CSrcfExport"},
        {"dir.x\\file", "none"},          {"dir.dcf/file", "none"},      {".dcf", "CDcfExport"},
        {"dcf", "none"},                  {"a.sraf", "none"},            {"a.dcfx", "none"},
        {"a.xd", "none"},
    };
    for (const auto& test : exports)
    {
        // The factory is reused for the whole table, so a refused name also has to clear the job
        // that an earlier row selected: "dir.x\file" comes right after "a.srcf". The job name is
        // wrapped in a string so that texts are compared, not pointers.
        EXPECT_EQ(factory.SelectExportProcess(test.name), CStdStr(test.job) != "none" ? 1 : 0) << test.name;
        EXPECT_EQ(ClassOf(factory.GetCurrentExportProcess()), test.job) << test.name;
    }
    // A data sheet downloads through the job of its DCF; an upload writes no data sheet.
    for (const char* name : {"b.Dcf", "b.eds", "B.EDS"})
    {
        ASSERT_EQ(factory.SelectImportProcess(name), 1) << name;
        EXPECT_EQ(ClassOf(factory.GetCurrentImportProcess()), "CTestImport") << name;
    }
    EXPECT_EQ(factory.SelectExportProcess("b.eds"), 0);
    // One current job at a time.
    ASSERT_EQ(factory.SelectImportProcess("b.Dcf"), 1);
    EXPECT_EQ(factory.GetCurrentExportProcess(), nullptr);
    // Selecting a conversion drops the import job selected before it. A conversion has a
    // direction: DCF to XDC has a job, XDC to DCF has none, and that refusal clears the current
    // conversion as well.
    EXPECT_EQ(factory.SelectConversionProcess("a.dcf", "b.XDC"), 1);
    EXPECT_EQ(factory.GetCurrentImportProcess(), nullptr);
    EXPECT_EQ(factory.SelectConversionProcess("a.xdc", "b.dcf"), 0);
    EXPECT_EQ(factory.GetCurrentConversionProcess(), nullptr);
}

// Each case ends a job in one way and states what GetProcessResult must return and write. A
// stopped job has no result, just like one that never ran.
TEST(ParameterExportImportFactoryTest, AResultComesOnlyFromAJobThatEnded)
{
    struct Case
    {
        const char* name;
        CTestExport::Body body;
        int answer;
        int success;
        uint32_t code;
    };
    // When a job fails, a file error decides the code before object errors do: its own code if it
    // has one, otherwise kBadParameter, even next to an object error with 0x06020000. Among object
    // errors the first real code wins, where 0 and 0xFFFFFFFF count as none, so 0x06020000 is
    // taken and the later 0x06090030 is not. If no record has a code, the kind of the first one
    // decides, here kind 4 giving kBadFileContent. A device error alone gives kParameterStore, and
    // an empty report the unknown failure.
    const Case cases[] = {
        {"succeeded", [](CTestExport& job) { job.SetFinished(1, 0); }, 1, 1, 0},
        {"stopped", [](CTestExport& job) { job.SetFinished(0, 1); }, 0, -1, 7},
        {"failed, nothing in the report", [](CTestExport& job) { job.SetFinished(0, 0); }, 1, 0,
         ErrorCode::kUnknownParameterExportImportFailure},
        {"failed with object errors",
         [](CTestExport& job) {
             job.GetReportHandling()->AddObjectError(4, 0x1000, 0, "a", "", 0xFFFFFFFF, "no code of its own");
             job.GetReportHandling()->AddObjectError(2, 0x2000, 1, "b", "", 0x06020000, "no object");
             job.GetReportHandling()->AddObjectError(2, 0x3000, 1, "c", "", 0x06090030, "range");
             job.SetFinished(0, 0);
         },
         1, 0, 0x06020000},
        // Records without a code: the first one's kind names the cause.
        {"failed with object errors without codes",
         [](CTestExport& job) {
             job.GetReportHandling()->AddObjectError(4, 0x2000, 1, "b", "", 0, "unreadable value");
             job.GetReportHandling()->AddObjectError(1, 0x3000, 1, "c", "", 0xFFFFFFFF, "not written");
             job.SetFinished(0, 0);
         },
         1, 0, ErrorCode::kBadFileContent},
        {"failed with a device error alone",
         [](CTestExport& job) {
             job.GetReportHandling()->AddDeviceError(1, "", 0);
             job.SetFinished(0, 0);
         },
         1, 0, ErrorCode::kParameterStore},
        {"failed with a file error of its own code",
         [](CTestExport& job) {
             job.GetReportHandling()->AddFileError(1, "pkg", "no description", ErrorCode::kPathDoesNotExist);
             job.SetFinished(0, 0);
         },
         1, 0, ErrorCode::kPathDoesNotExist},
        {"failed with a file error too",
         [](CTestExport& job) {
             job.GetReportHandling()->AddObjectError(2, 0x2000, 1, "b", "", 0x06020000, "no object");
             job.GetReportHandling()->AddFileError(1, "a.dcf", "Failed Parsing File");
             job.SetFinished(0, 0);
         },
         1, 0, ErrorCode::kBadParameter},
        {"failed with a file error that names its cause",
         [](CTestExport& job) {
             job.GetReportHandling()->AddFileError(2, "a.xdc", "a text XML cannot carry", ErrorCode::kFailedSavingData);
             job.SetFinished(0, 0);
         },
         1, 0, ErrorCode::kFailedSavingData},
    };
    for (const Case& test : cases)
    {
        CTestFamilyManager manager;
        manager.Family().exportBody = test.body;
        // The values -1 and 7 are markers that no finished job in the table produces. In the
        // stopped case they must survive both calls, which shows that a call answering 0 leaves
        // its outputs alone.
        int success = -1;
        uint32_t code = 7;
        EXPECT_EQ(manager.GetFactory()->GetProcessResult(&success, &code), 0) << test.name;
        EXPECT_EQ(manager.RunExport("out.dcf", 0, 0), test.success == 1 ? 1 : 0) << test.name;
        EXPECT_EQ(manager.GetFactory()->GetProcessResult(&success, &code), test.answer) << test.name;
        EXPECT_EQ(success, test.success) << test.name;
        EXPECT_EQ(code, test.code) << test.name;
    }
}

// The question comes before the job: a declined export must not run the body, and then has no
// result to give.
TEST(ParameterExportImportManagerTest, AnExistingFileIsOverwrittenOnlyWhenTheUserSaysYes)
{
    CTemporaryFolder folder;
    const std::string target = folder.PathOf("axis.dcf");
    std::ofstream(target) << "old";
    CRecordingMessageService messages;
    // Answer 7 declines and 6 agrees. A new manager for each answer keeps the first outcome out of
    // the second.
    for (const int answer : {7, 6})
    {
        CTestFamilyManager manager;
        int ran = 0;
        manager.Family().exportBody = [&ran](CTestExport& job) {
            ++ran;
            job.SetFinished(1, 0);
        };
        messages.SetAnswer(answer);
        EXPECT_EQ(manager.RunExport(target, 0, 1), answer == 6 ? 1 : 0);
        EXPECT_EQ(ran, answer == 6 ? 1 : 0);
        int success = 0;
        uint32_t code = 0;
        EXPECT_EQ(manager.GetFactory()->GetProcessResult(&success, &code), answer == 6 ? 1 : 0);
        // The state tells the two outcomes apart: 4 after the job has finished, 2 when the user
        // declined and it never ran.
        int state = 0;
        manager.GetFactory()->GetProcessState(&state);
        EXPECT_EQ(state, answer == 6 ? 4 : 2);
    }
    ASSERT_EQ(messages.GetShown().size(), 2u);
    EXPECT_EQ(messages.GetShown()[0].kind, 3);
    EXPECT_EQ(messages.GetShown()[0].mainText, "The existing parameter file will be overwritten.");
    EXPECT_EQ(messages.GetShown()[0].questionText, "Do you want to continue?");

    // Without messages nobody is asked.
    CTestFamilyManager manager;
    // The test body writes no file, so the old target still exists here and the export would have
    // to ask if messages were on. The count staying at 2 shows that it did not.
    EXPECT_EQ(manager.RunExport(target, 0, 0), 1);
    EXPECT_EQ(messages.GetShown().size(), 2u);
}

TEST(ParameterExportImportManagerTest, RefusalsShowTheirTextInTheWordingOnlyWithMessages)
{
    CRecordingMessageService messages;
    // The wording changes the text of a failed start, "parameter export" against "Parameter
    // Upload", but not the text about the file format.
    const struct
    {
        int wording;
        const char* file;
        bool prepareFails;
        const char* text;
    } cases[] = {
        {0, "a.xyz", false, "File format is not supported."},
        {1, "dir.x\\file", false, "File format is not supported."},
        {0, "a.dcf", true, "Failed starting parameter export."},
        {1, "a.dcf", true, "Failed starting Parameter Upload."},
    };
    for (const auto& test : cases)
    {
        CTestFamilyManager manager;
        manager.Family().exportPrepareFails = test.prepareFails;
        manager.SetDeviceFamily("TEST", "");
        manager.SetWording(test.wording);
        // The same start is refused twice, first silently and then with messages. Counting from
        // here shows that the silent refusal adds nothing and the other exactly one message.
        const size_t before = messages.GetShown().size();
        EXPECT_EQ(manager.StartExport(test.file, 0), 0) << test.file;
        EXPECT_EQ(messages.GetShown().size(), before);
        EXPECT_EQ(manager.StartExport(test.file, 1), 0) << test.file;
        ASSERT_EQ(messages.GetShown().size(), before + 1);
        EXPECT_EQ(messages.GetShown().back().kind, 0);
        EXPECT_EQ(messages.GetShown().back().mainText, test.text);
        // A file of a kind the family has no job for fails with a code that says so, and the
        // report names the file.
        if (!test.prepareFails)
        {
            // Unlike a declined question, an unsupported format does have a result: the answer is
            // 1, with success 0 and a code.
            int success = -1;
            uint32_t code = 0;
            EXPECT_EQ(manager.GetFactory()->GetProcessResult(&success, &code), 1) << test.file;
            EXPECT_EQ(success, 0) << test.file;
            EXPECT_EQ(code, ErrorCode::kFileFormatNotSupported) << test.file;
            const CParameterExportImportFileError* error = manager.GetReportHandling()->GetFileError();
            ASSERT_NE(error, nullptr) << test.file;
            EXPECT_EQ(error->GetFileName(), test.file);
            EXPECT_EQ(error->GetDescription(), "File format is not supported.");
        }
    }

    // A second start while the first job runs is refused and leaves the first alone.
    CTestFamilyManager manager;
    manager.SetWording(1);
    // The body runs until it is stopped, so the first import is sure to be active when the second
    // start arrives.
    manager.Family().importBody = RunUntilStopped<CTestImport>;
    ASSERT_EQ(manager.StartImport("a.dcf", 1), 1);
    EXPECT_EQ(manager.StartImport("a.dcf", 1), 0);
    EXPECT_EQ(messages.GetShown().back().mainText, "Process is running.\nParameter Download can not be started.");
    int state = 0;
    manager.GetFactory()->GetProcessState(&state);
    EXPECT_EQ(state, CParameterProcessBase::kStateRunning);
}

TEST(ParameterExportImportManagerConcurrency, DestroyingAManagerWhoseJobRunsStopsTheJobFirst)
{
    // The callback is declared before the manager and so outlives it, because the job still
    // reports its end while the manager is being destroyed.
    CRecordingCallback callback;
    auto manager = std::make_unique<CTestFamilyManager>();
    // The body writes into the report until it is stopped; the report must outlive it.
    manager->Family().exportBody = [](CTestExport& job) {
        while (job.IsRunFlagSet())
        {
            job.GetReportHandling()->AddObjectError(2, 0x2000, 0, "x", "", 1, "again");
            CDvxClock::Sleep(1);
        }
        job.SetFinished(0, 1);
    };
    manager->SetCallback(&callback);
    ASSERT_EQ(manager->StartExport("a.dcf", 0), 1);
    // Waiting for the start makes sure the manager is destroyed under a running job. Without it
    // the job might not have begun, and the order of teardown would go untested.
    ASSERT_TRUE(callback.WaitFor("started"));
    // Destruction has to clear the run flag and wait for the body to leave its loop before the
    // report is freed. The body then calls SetFinished(0, 1), which the callback sees as "finished
    // 0 1".
    manager.reset();
    EXPECT_TRUE(callback.WaitFor("finished 0 1"));
}

// The family's device, the manager and the job must share one wrapper and one report, otherwise
// errors and traffic of the device would miss the job they belong to.
TEST(ParameterExportImportManagerTest, TheFamilysDeviceReachesTheDeviceThroughTheManagersWrapper)
{
    CTestFamilyManager manager;
    CParameterDevice* device = manager.GetFactory()->GetParameterDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetCommunication(), manager.GetCommunicationWrapper());
    EXPECT_NE(manager.GetCommunicationWrapper(), nullptr);
    EXPECT_EQ(device->GetReportHandling(), manager.GetReportHandling());
    ASSERT_EQ(manager.RunExport("a.dcf", 0, 0), 1);
    // The cast relies on the test family's job for a .dcf file being a CTestExport, and on the job
    // staying current after its run has ended.
    EXPECT_EQ(static_cast<CTestExport*>(manager.GetFactory()->GetCurrentExportProcess())->m_device, device);

    // A family the product's factory knows no device for is no family, and gets no jobs.
    CTarvexParameterExportImportManager product;
    EXPECT_EQ(product.SetDeviceFamily("KORA4", ""), 0);
    EXPECT_EQ(product.GetFactory()->GetParameterDevice(), nullptr);
    EXPECT_TRUE(product.GetFactory()->GetExportProcesses().empty());
    EXPECT_TRUE(product.GetFactory()->GetImportProcesses().empty());
    EXPECT_TRUE(product.GetFactory()->GetFileTypes().empty());
}
