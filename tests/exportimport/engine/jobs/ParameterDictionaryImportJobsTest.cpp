/*
 * Runs the parameter import jobs against the recording model and checks how each ends, what it
 * sent and what the model holds afterwards. The srcf and sraf jobs just fill a dictionary from
 * their file, while the jdc job and the dictionary job write values to the device and store them.
 * A test usually calls Prepare, then RunJob, and then looks at the process state, the command log
 * and the report. TakeCommands empties the log, so a later check in the same test sees just the
 * commands sent since the last call.
 */
#include "core/platform/MemFile.h"
#include "exportimport/engine/devices/PraxParameterDevice.h"
#include "exportimport/engine/devices/SorivParameterDevice.h"
#include "exportimport/engine/jobs/JdcParameterImport.h"
#include "exportimport/engine/jobs/ParameterDictionaryParameterImport.h"
#include "exportimport/engine/jobs/SrafParameterImport.h"
#include "exportimport/engine/jobs/SrcfParameterImport.h"
#include "parameters/model/ParameterEntry.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/exportimport/formats/profile/ProfileFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace jobstest;
using profiletest::SParameter;

namespace
{
constexpr uint32_t kStore = KmxCommandId::Parameter::kStore;
constexpr uint32_t kRestore = KmxCommandId::Parameter::kRestore;

// The Soriv dictionary job with the description bytes the test gives in place of the factory's.
class CTemplateDictionaryImport : public CParameterDictionaryParameterImport
{
public:
    // CreateTemplateFile is called first because the bytes are written through m_templateFile.
    void SetTemplateBytes(const std::string& bytes)
    {
        CreateTemplateFile();
        m_templateFile->Write(bytes.data(), bytes.size());
    }
};

// Adds a Prax and a Soriv device to the CANopen device of the base. The three share one wrapper,
// so they reach the same model and the same log. The CANopen device serves here as the wrong
// device, which the jobs refuse.
class ParameterDictionaryImportJobsTest : public CJobFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: it connects the wrapper to the recorder that the two devices then
        // use.
        CJobFixture::SetUp();
        m_prax.SetCommunication(&m_wrapper);
        m_soriv.SetCommunication(&m_wrapper);
    }

    // If the job refuses the device, the ASSERT returns before report, factory, callback and file
    // name are set, so the callers check for a fatal failure. A job that takes its values from a
    // dictionary gets an empty path.
    void Prepare(CParameterImport& job, CParameterDevice& device, const std::string& path)
    {
        ASSERT_EQ(job.SetParameterDevice(&device), 1);
        job.SetReportHandling(&m_report);
        job.SetFactory(&m_factory);
        job.SetCallback(&m_callback);
        job.SetFileName(path);
    }

    // A Prax configuration file: a speed and the state parameter that the safe-state handler forces.
    std::string JdcFile() const
    {
        return profiletest::Document(
            {SParameter("Speed", "0x2000", 0, "UINT", "", "1500", "<access>readWrite</access>", " persistent=\"true\""),
             SParameter("State", "0x4122", 2, "UINT", "", "1", "<access>readWrite</access>", " persistent=\"true\"")});
    }

    CPraxParameterDevice m_prax;
    CSorivParameterDevice m_soriv;
};
}

TEST_F(ParameterDictionaryImportJobsTest, SrcfAndSrafImportsFillTheJobAndSendNoCommand)
{
    const std::string document = profiletest::Document(
        {SParameter("Speed", "0x2000", 0, "UINT", "Saved", "1500"), SParameter("Temp", "0x2001", 0, "UINT", "Volatile", "3")});
    CSrcfParameterImport srcf;
    CSrafParameterImport sraf;
    const struct
    {
        // One pointer type serves both jobs because the sraf job can be converted to the srcf job.
        // The tags of the sraf job do not name the srcf job, though.
        CSrcfParameterImport* job;
        const char* extension;
        const char* tags;
    } cases[] = {{&srcf, "srcf", "-CSrcfParameterImport-CParameterImport-"},
                 {&sraf, "sraf", "-CSrafParameterImport-CParameterImport-"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(c.job->GetClassTags(), c.tags);
        CStdStr description, extension;
        ASSERT_EQ(c.job->GetFileType(description, extension), 1);
        EXPECT_EQ(extension, c.extension);
        // The refused device does not spoil the job: Prepare gives it the Soriv device next, and
        // the run succeeds.
        EXPECT_EQ(c.job->SetParameterDevice(&m_prax), 0);
        ASSERT_NO_FATAL_FAILURE(Prepare(*c.job, m_soriv, m_folder.WriteFile(std::string("axis.") + c.extension, document)));
        ASSERT_NO_FATAL_FAILURE(RunJob(*c.job));
        EXPECT_EQ(c.job->GetProcessState(), CParameterProcessBase::kStateSucceeded);
        // The values end up in the job's dictionary, and nothing has gone to the device.
        EXPECT_TRUE(m_recorder.TakeCommands().empty());
        CParameterDictionary values;
        ASSERT_EQ(c.job->GetParameterDictionary(values), 1);
        ASSERT_NE(values.FindParameterEntry("Speed"), nullptr);
        // Both parameters are in the file, but the one marked Volatile is not taken over, while
        // the one marked Saved is.
        EXPECT_EQ(values.FindParameterEntry("Temp"), nullptr);
        CStdStr text;
        // In these tests the second argument is 1 where the text of a success is expected and 0
        // where that of a failure is.
        ASSERT_EQ(c.job->GetMessage(1, 1, text), 1);
        EXPECT_EQ(text, "Parameters imported");
    }
    // A file that does not parse fails the job, still without a command.
    ASSERT_NO_FATAL_FAILURE(Prepare(srcf, m_soriv, m_folder.WriteFile("broken.srcf", "<ProfileContainer>")));
    // The same srcf job runs a second time after its success, so this also shows that an earlier
    // result does not linger in the process state.
    ASSERT_NO_FATAL_FAILURE(RunJob(srcf));
    EXPECT_EQ(srcf.GetProcessState(), CParameterProcessBase::kStateFailed);
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
    // A file that cannot be parsed is reported as the file error, not as the error of an object.
    EXPECT_NE(m_report.GetFileError(), nullptr);
}

TEST_F(ParameterDictionaryImportJobsTest, TheAxisJobRestoresTheDefaultsWithAMessage)
{
    CSrafParameterImport sraf;
    // No device has been set yet, so there is nothing to restore and the call returns 0.
    EXPECT_EQ(sraf.RestoreDefaultParameters(0), 0);
    sraf.SetParameterDevice(&m_soriv);
    EXPECT_EQ(sraf.RestoreDefaultParameters(0), 1);
    CStdStr text;
    ASSERT_EQ(sraf.GetMessage(1, 1, text), 1);
    EXPECT_EQ(text, "Default Parameters Restored");
    // From here on the model answers the restore command with an error, so the same call that has
    // just returned 1 now returns 0 and yields the failure text.
    m_model.FailCommand(kRestore, 0x10000003);
    EXPECT_EQ(sraf.RestoreDefaultParameters(0), 0);
    ASSERT_EQ(sraf.GetMessage(2, 0, text), 1);
    EXPECT_EQ(text, "Failed restoring default parameters.");
    // The controller job restores nothing.
    CSrcfParameterImport srcf;
    srcf.SetParameterDevice(&m_soriv);
    EXPECT_EQ(srcf.RestoreDefaultParameters(0), 0);
}

TEST_F(ParameterDictionaryImportJobsTest, AJdcFileIsRestoredOverWrittenAndStored)
{
    CJdcParameterImport job;
    EXPECT_EQ(job.SetParameterDevice(&m_device), 0);
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_prax, m_folder.WriteFile("drive.jdc", JdcFile())));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ::testing::PrintToString(ObjectErrors());
    // The callback's text carries two flags. Across these job tests a success gives "finished 1
    // 0", a failure "finished 0 0" and a stop "finished 0 1".
    EXPECT_TRUE(m_callback.WaitFor("finished 1 0"));
    const auto commands = m_recorder.TakeCommands();
    const auto ids = CommandIds(commands);
    const auto restore = std::find(ids.begin(), ids.end(), kRestore);
    ASSERT_NE(restore, ids.end());
    // The search for the store command begins at the restore command, so a store sent just before
    // the restore would not satisfy the check. The order matters because restoring the defaults
    // after storing would undo the import.
    EXPECT_NE(std::find(restore, ids.end(), kStore), ids.end());
    ASSERT_NE(m_model.FindObject(0x2000, 0), nullptr);
    // SetUp does not create object 0x2000, so its presence shows that the job wrote it. The UINT
    // 1500 takes two bytes, 0x05DC.
    EXPECT_EQ(*m_model.FindObject(0x2000, 0), LittleEndian(1500, 2));
    // Stored only, not restarted.
    EXPECT_FALSE(Contains(ids, KmxCommandId::ErrorHandling::kResetDevice));
}

TEST_F(ParameterDictionaryImportJobsTest, AJdcDownloadThatCannotRestoreTheDefaultsStoresNothing)
{
    // With the restore failing, the job has to give up before the first value: object 0x2000 stays
    // absent from the model and no store command is sent.
    m_model.FailCommand(kRestore, 0x10000003);
    CJdcParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_prax, m_folder.WriteFile("drive.jdc", JdcFile())));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    const auto commands = m_recorder.TakeCommands();
    EXPECT_FALSE(Contains(CommandIds(commands), kStore));
    EXPECT_EQ(m_model.FindObject(0x2000, 0), nullptr);
}

TEST_F(ParameterDictionaryImportJobsTest, AJdcDownloadWithoutTheDeviceVersionsFailsBeforeAnyWrite)
{
    // The job asks for the device's versions before it writes, so an error there must leave the
    // device untouched.
    m_model.FailCommand(KmxCommandId::Device::kGetVersion, 0x10000003);
    CJdcParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_prax, m_folder.WriteFile("drive.jdc", JdcFile())));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    const auto commands = m_recorder.TakeCommands();
    EXPECT_EQ(CountWrites(commands), 0u);
    EXPECT_FALSE(Contains(CommandIds(commands), kStore));
    // The error belongs to no single object of the file and is listed under index FFFF and
    // subindex 255. The two spaces in the text are part of what is expected.
    EXPECT_EQ(ObjectErrors(), std::vector<std::string>{"4 FFFF.255 Failed Converting  Parameters!"});
    CStdStr text;
    ASSERT_EQ(job.GetMessage(1, 0, text), 1);
    EXPECT_EQ(text, "Failed importing parameters");
}

TEST_F(ParameterDictionaryImportJobsTest, TheDictionaryJobWritesTheHostsValuesThatTheDescriptionHolds)
{
    // The description holds "-" where the configuration file below holds 700, so a 700 in the
    // model can come just from the dictionary handed to the job.
    const std::string description =
        profiletest::Document({SParameter("Speed", "0x2000", 0, "UINT", "Saved", "-", "", " persistent=\"true\"")});
    // The host's values: taken from a configuration file of the same description.
    CSrcfParameterImport reader;
    ASSERT_NO_FATAL_FAILURE(Prepare(reader, m_soriv,
                                    m_folder.WriteFile("axis.srcf", profiletest::Document({SParameter(
                                                                        "Speed", "0x2000", 0, "UINT", "Saved", "700", "",
                                                                        " persistent=\"true\"")}))));
    ASSERT_NO_FATAL_FAILURE(RunJob(reader));
    CParameterDictionary values;
    ASSERT_EQ(reader.GetParameterDictionary(values), 1);

    CTemplateDictionaryImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_soriv, ""));
    // The description has to be in place before the run; the last part of this test shows the job
    // failing without one.
    job.SetTemplateBytes(description);
    ASSERT_EQ(job.SetParameterDictionary(values), 1);
    CParameterFilter filter;
    // The filter names the parameter by the same unique id under which the dictionary holds it.
    filter.AddUniqueId("Speed");
    ASSERT_EQ(job.SetParameterFilter(filter), 1);
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ::testing::PrintToString(ObjectErrors());
    const auto ids = CommandIds(m_recorder.TakeCommands());
    EXPECT_TRUE(Contains(ids, kStore));
    ASSERT_NE(m_model.FindObject(0x2000, 0), nullptr);
    EXPECT_EQ(*m_model.FindObject(0x2000, 0), LittleEndian(700, 2));

    // Without a description the job does nothing and ends failed.
    CParameterDictionaryParameterImport withoutTemplate;
    ASSERT_NO_FATAL_FAILURE(Prepare(withoutTemplate, m_soriv, ""));
    ASSERT_NO_FATAL_FAILURE(RunJob(withoutTemplate));
    EXPECT_EQ(withoutTemplate.GetProcessState(), CParameterProcessBase::kStateFailed);
    // The commands of the first job were taken out above, so an empty log here speaks for the
    // second job alone.
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
}

TEST_F(ParameterDictionaryImportJobsTest, JobsWithoutTheirDeviceEndFailedAndTellTheCallback)
{
    CJdcParameterImport jdc;
    CSrcfParameterImport srcf;
    CParameterDictionaryParameterImport dictionary;
    for (CParameterImport* job : std::initializer_list<CParameterImport*>{&jdc, &srcf, &dictionary})
    {
        SCOPED_TRACE(job->GetClassTags());
        EXPECT_EQ(job->SetParameterDevice(&m_device), 0);
        // Each job gets its own callback, so the text waited for below cannot stem from the job
        // before it.
        enginetest::CRecordingCallback callback;
        job->SetCallback(&callback);
        // RunJob expects Start to return 1, so a missing device shows in the process state after
        // the run and not as a refusal to start.
        ASSERT_NO_FATAL_FAILURE(RunJob(*job));
        EXPECT_EQ(job->GetProcessState(), CParameterProcessBase::kStateFailed);
        EXPECT_TRUE(callback.WaitFor("finished 0 0"));
    }
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
}
