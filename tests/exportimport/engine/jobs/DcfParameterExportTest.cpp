/*
 * Runs the DCF export job against an object model in memory and reads the written file back with
 * an independent parser. A test hands the job a template file object, the template's bytes, a
 * device, a report, a factory and a callback, then runs it and looks at the final state, the file,
 * the report and the closing message. A DCF template is updated and keeps its other entries, while
 * a device description is turned into a new DCF. When a run fails or is stopped, the target must
 * not exist afterwards.
 */
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/jobs/DcfParameterExport.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/xdd/XddParameterFile.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace jobstest;

namespace
{
// The export job with the template bytes the test gives in place of the factory's.
class CTemplateDcfExport : public CDcfParameterExport
{
public:
    void SetTemplateBytes(const std::string& bytes)
    {
        // Has to come before the write, which goes through m_templateFile. Calling this method
        // again after Prepare puts other bytes in place of the first ones.
        CreateTemplateFile();
        m_templateFile->Write(bytes.data(), bytes.size());
    }
};

// A device whose family names the two variant texts of a description.
class CVariantDevice : public CCANopenParameterDevice
{
public:
    // The text has to match type="CAN" in DescriptionTemplate, because that is how the restriction
    // on the brake parameter is found.
    int GetFieldbus(CStdStr& text) override
    {
        text = "CAN";
        return 1;
    }
    int GetControllerType(CStdStr& text) override
    {
        text = "Servo";
        return 1;
    }
};

// A description of a drive with a speed parameter on every fieldbus and one that the CAN bus
// takes away.
std::string DescriptionTemplate()
{
    // Speed carries its access rights itself, while Brake refers to the "NotOnCan" flags, which
    // give read and write access but make it unavailable on CAN. So the device's fieldbus text
    // decides whether 0x2001 is part of the export.
    const std::string process =
        "<ApplicationProcess><templateList><flags uniqueID=\"NotOnCan\"><Access>rw</Access>"
        "<FieldbusA type=\"CAN\" restrictions=\"NotAvailable\"/></flags></templateList><parameterList>" +
        XddTest::Parameter("Speed", "0x2000", "<subIndex>0</subIndex>",
                           "<dataType><type>UINT</type></dataType><access>rw</access><objFlags>0</objFlags>") +
        XddTest::Parameter("Brake", "0x2001", "<subIndex>0</subIndex>",
                           "<dataType><type>UINT</type></dataType><flagsIDRef uniqueIDRef=\"NotOnCan\"/>"
                           "<objFlags>0</objFlags>") +
        "</parameterList></ApplicationProcess>";
    return XddTest::Sections("<DeviceIdentity><vendorName>Maker</vendorName><productName>Drive 5</productName>"
                             "<version versionType=\"SW\">0x0170</version></DeviceIdentity>",
                             XddTest::Manager(""), "<DeviceHardware/>", process);
}

// Base 0 accepts "5" as well as "0x5", so the checks don't depend on how the export writes
// numbers. An empty text makes stol throw, so a missing entry fails the test instead of counting
// as 0.
long Number(const std::string& text)
{
    return std::stol(text, nullptr, 0);
}

// Gives each test a temporary target path and one way to equip a job; the model, device, report,
// factory and callback come from the base fixture.
class DcfParameterExportTest : public CJobFixture
{
protected:
    // The job owns templateFile once it is accepted, so callers pass a new object. Without a
    // device argument the fixture's own device is used. The settings can be replaced afterwards,
    // which the failure tests do.
    void Prepare(CTemplateDcfExport& job, CParameterFile* templateFile, const std::string& bytes,
                 CCANopenParameterDevice* device = nullptr)
    {
        ASSERT_EQ(job.SetParameterFile(templateFile), 1);
        ASSERT_EQ(job.SetParameterDevice(device != nullptr ? device : &m_device), 1);
        job.SetReportHandling(&m_report);
        job.SetFactory(&m_factory);
        job.SetCallback(&m_callback);
        job.SetFileName(m_target);
        job.SetTemplateBytes(bytes);
    }

    // Returns the text alone. Where the return value of GetMessage matters, as after a stop, the
    // test calls it directly.
    CStdStr Message(CParameterProcessBase& job, int key, int success)
    {
        CStdStr text;
        job.GetMessage(key, success, text);
        return text;
    }

    // Initialised from the base class's m_folder, which exists by the time the members of this
    // class are set up.
    std::string m_target = m_folder.PathOf("out.dcf");
};
}

TEST_F(DcfParameterExportTest, ADcfTemplateIsUpdatedInPlaceAndKeepsWhatTheExportDoesNotWrite)
{
    CTemplateDcfExport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, new CDcfParameterFile(), DriveDcf()));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ::testing::PrintToString(ObjectErrors());
    EXPECT_TRUE(m_callback.WaitFor("finished 1 0"));
    EXPECT_EQ(Message(job, 1, 1), "Parameters exported");

    SIniSections dcf = ReadDcfWithPython(m_target);
    // Kept from the template.
    EXPECT_EQ(dcf["DeviceInfo"]["VendorName"], "Zelto");
    EXPECT_EQ(dcf["DummyUsage"]["Dummy0002"], "1");
    EXPECT_EQ(dcf["Comments"]["Line1"], "Software Version: 0x0170");
    EXPECT_EQ(dcf["FileInfo"]["FileVersion"], "1");
    // Updated.
    EXPECT_EQ(dcf["FileInfo"]["FileName"], "out.dcf");
    EXPECT_EQ(dcf["FileInfo"]["CreatedBy"], "Ann Author");
    EXPECT_EQ(dcf["FileInfo"]["ModifiedBy"], "Ann Author");
    EXPECT_EQ(dcf["FileInfo"]["Description"], "Drive settings");
    EXPECT_FALSE(dcf["ToolInfos"]["ToolVersion"].empty());
    // One section exactly: the update must not add a second one to what the template holds.
    ASSERT_EQ(dcf.count("DeviceComissioning"), 1u);
    EXPECT_EQ(Number(dcf["DeviceComissioning"]["NodeID"]), 5);
    EXPECT_EQ(dcf["DeviceComissioning"]["NetworkName"], "Network 0");
    EXPECT_EQ(Number(dcf["DeviceComissioning"]["CANopenManager"]), 0);
    // The device's value, which replaces whatever the template had for this object.
    EXPECT_EQ(Number(dcf["3001sub1"]["ParameterValue"]), 2000);
    EXPECT_EQ(Number(dcf["6060"]["ParameterValue"]), 3);

    // The same job again writes a complete file with the device's new values.
    m_model.SetObject(0x3001, 1, LittleEndian(2500, 4));
    job.SetCallback(&m_callback);
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    // The second run gets no new template bytes, so this also shows that the first run left the
    // job able to start again.
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    dcf = ReadDcfWithPython(m_target);
    EXPECT_EQ(Number(dcf["3001sub1"]["ParameterValue"]), 2500);
    // Template entries are still there after the second run, so the file is complete and not just
    // a list of changes.
    EXPECT_EQ(dcf["DeviceInfo"]["VendorName"], "Zelto");
    EXPECT_EQ(dcf["FileInfo"]["CreatedBy"], "Ann Author");
}

TEST_F(DcfParameterExportTest, ADescriptionTemplateGivesADcfBuiltSectionBySection)
{
    // A separate device with variant texts, connected to the fixture's wrapper so that it reads
    // the same model.
    CVariantDevice device;
    device.SetCommunication(&m_wrapper);
    // Two bytes to fit the UINT type: 1234 is 0x04D2 and is stored as D2 04.
    m_model.SetObject(0x2000, 0, LittleEndian(1234, 2));
    // The model can answer for the brake object as well, so its absence from the file can't be due
    // to a failed read.
    m_model.SetObject(0x2001, 0, LittleEndian(99, 2));
    CTemplateDcfExport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, new CXddParameterFile(), DescriptionTemplate(), &device));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    ASSERT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ::testing::PrintToString(ObjectErrors());

    SIniSections dcf = ReadDcfWithPython(m_target);
    EXPECT_EQ(dcf["FileInfo"]["CreatedBy"], "Ann Author");
    EXPECT_FALSE(dcf["ToolInfos"]["ToolVersion"].empty());
    EXPECT_EQ(Number(dcf["DeviceComissioning"]["CANopenManager"]), 0);
    EXPECT_EQ(Number(dcf["DeviceComissioning"]["NodeID"]), 5);
    // Without this check an empty section would pass, because the loop below would have nothing to
    // compare.
    ASSERT_FALSE(dcf["DummyUsage"].empty());
    for (const auto& [key, value] : dcf["DummyUsage"])
    {
        EXPECT_EQ(value, "0") << key;
    }
    EXPECT_EQ(Number(dcf["2000"]["ParameterValue"]), 1234);
    // The device's fieldbus took the brake parameter away.
    EXPECT_EQ(dcf.count("2001"), 0u);
    // A description names no DCF sections, so this value had to be carried over from its
    // vendorName element.
    EXPECT_EQ(dcf["DeviceInfo"]["VendorName"], "Maker");
}

// The counterpart of the test above with the same description and values, but with the plain
// fixture device. With no fieldbus text the CAN restriction doesn't apply, and 0x2001 is exported
// with its 99.
TEST_F(DcfParameterExportTest, ADescriptionWithoutVariantTextsStillExports)
{
    m_model.SetObject(0x2000, 0, LittleEndian(1234, 2));
    m_model.SetObject(0x2001, 0, LittleEndian(99, 2));
    CTemplateDcfExport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, new CXddParameterFile(), DescriptionTemplate()));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    ASSERT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded);
    SIniSections dcf = ReadDcfWithPython(m_target);
    EXPECT_EQ(Number(dcf["2000"]["ParameterValue"]), 1234);
    EXPECT_EQ(Number(dcf["2001"]["ParameterValue"]), 99);
}

TEST_F(DcfParameterExportTest, FailuresStoreNoFileAndEndTheRun)
{
    struct SCase
    {
        const char* name;
        // Runs after Prepare, so it spoils a single part of a job that would otherwise succeed.
        std::function<void(CTemplateDcfExport&, DcfParameterExportTest&)> arrange;
        // Whether the failure must show in the report, either as an object error or as a file
        // error.
        bool withReportEntry;
    };
    const SCase cases[] = {
        {"unreadable object", [](CTemplateDcfExport&, DcfParameterExportTest& test) {
             // Allows no read of sub-object 2, so the export fails on one object while the others
             // can be read.
             test.m_model.LimitReads(0x3001, 2, 0);
         }, true},
        {"template that does not parse", [](CTemplateDcfExport& job, DcfParameterExportTest&) {
             // The section header has no closing bracket, so the template is refused when it is
             // parsed.
             job.SetTemplateBytes("[FileInfo\r\nbroken");
         }, true},
        {"no factory for the file information", [](CTemplateDcfExport& job, DcfParameterExportTest&) {
             // The file information needs the factory, so the run fails, but no object or file is
             // at fault and the report stays empty.
             job.SetFactory(nullptr);
         }, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTemplateDcfExport job;
        // A new job for each row, because the arranged damage stays in the job.
        ASSERT_NO_FATAL_FAILURE(Prepare(job, new CDcfParameterFile(), DriveDcf()));
        c.arrange(job, *this);
        ASSERT_NO_FATAL_FAILURE(RunJob(job));
        EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
        EXPECT_FALSE(std::filesystem::exists(m_target));
        EXPECT_EQ(Message(job, 1, 0), "Failed exporting parameters");
        // The last row expects no entry although the rows before it left some in the same report,
        // so a new run has to clear it.
        EXPECT_EQ(!ObjectErrors().empty() || m_report.GetFileError() != nullptr, c.withReportEntry);
        // The model is shared by the rows, so reading is allowed again before the next one.
        m_model.LimitReads(0x3001, 2, 100);
    }
}

TEST_F(DcfParameterExportTest, AStoreThatFailsWithADcfTemplateIsAFileError)
{
    CTemplateDcfExport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, new CDcfParameterFile(), DriveDcf()));
    // The folder doesn't exist, so the template is read and filled as usual and the failure comes
    // when the file is stored.
    job.SetFileName(m_folder.PathOf("missing-folder/out.dcf"));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    // Checked as fatal because the next line uses the pointer.
    ASSERT_NE(m_report.GetFileError(), nullptr);
    EXPECT_EQ(m_report.GetFileError()->GetKind(), CParameterFile::kFileErrorStoring);
}

TEST_F(DcfParameterExportTest, AStopDuringTheReadLeavesNoFileAndNoSuccessMessage)
{
    // The first progress step asks the job to stop, as the dialog's Stop button does.
    class CStoppingCallback : public enginetest::CRecordingCallback
    {
    public:
        // Set after the job exists. The callback is declared first so that it outlives the job
        // that calls it.
        CThreadBase* job = nullptr;
        int OnProgress(unsigned perMille) override
        {
            // The stop comes from inside the progress call, and the base class still records the
            // step afterwards.
            job->Stop();
            return CRecordingCallback::OnProgress(perMille);
        }
    } callback;
    CTemplateDcfExport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, new CDcfParameterFile(), DriveDcf()));
    callback.job = &job;
    // Takes the place of the fixture's callback, which Prepare had set.
    job.SetCallback(&callback);
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateStopped);
    EXPECT_FALSE(std::filesystem::exists(m_target));
    EXPECT_TRUE(callback.WaitFor("finished 0 1"));
    CStdStr text;
    // Even when asked for the success text the job gives 0 after a stop, so no closing line can
    // claim that the export worked.
    EXPECT_EQ(job.GetMessage(1, 1, text), 0) << text;
}

TEST_F(DcfParameterExportTest, MissingPartsEndTheRunFailedWithoutAFile)
{
    // One job lacks the device and the other the file object. Template bytes alone are not enough:
    // the second job has them but nothing to parse them with.
    CTemplateDcfExport withoutDevice;
    withoutDevice.SetParameterFile(new CDcfParameterFile());
    withoutDevice.SetFileName(m_target);
    withoutDevice.SetTemplateBytes(DriveDcf());
    CTemplateDcfExport withoutTemplate;
    withoutTemplate.SetParameterDevice(&m_device);
    withoutTemplate.SetFileName(m_target);
    withoutTemplate.SetTemplateBytes(DriveDcf());
    for (CTemplateDcfExport* job : {&withoutDevice, &withoutTemplate})
    {
        job->SetCallback(&m_callback);
        ASSERT_NO_FATAL_FAILURE(RunJob(*job));
        EXPECT_EQ(job->GetProcessState(), CParameterProcessBase::kStateFailed);
        EXPECT_FALSE(std::filesystem::exists(m_target));
    }
    // Neither success nor stop: a run with missing parts ends as a failure and still reports its
    // end to the callback.
    EXPECT_TRUE(m_callback.WaitFor("finished 0 0"));
}

TEST_F(DcfParameterExportTest, PrepareStartWithoutATemplateFails)
{
    // The job class itself, without template bytes or a file object, so PrepareStart has nothing
    // to work with.
    CDcfParameterExport job;
    job.SetParameterDevice(&m_device);
    job.SetFactory(&m_factory);
    EXPECT_EQ(job.PrepareStart(), 0);
    // The failure already shows in the state although no run was started.
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    CStdStr description, extension;
    ASSERT_EQ(job.GetFileType(description, extension), 1);
    EXPECT_EQ(description, "Device Configuration File");
    EXPECT_EQ(extension, "dcf");
    uint16_t versions[4] = {};
    // The versions are asked from the device, so they are available even though the preparation
    // failed.
    ASSERT_EQ(job.GetDeviceVersions(&versions[0], &versions[1], &versions[2], &versions[3]), 1);
    EXPECT_EQ(versions[0], 0x0170);
    EXPECT_EQ(job.GetClassTags(), "-CDcfParameterExport-CCANopenParameterExport-CParameterExport-");
}

TEST_F(DcfParameterExportTest, TheClosingMessageFollowsTheUploadWording)
{
    CParameterExportImportManager manager;
    manager.SetWording(CParameterExportImportManager::kWordingUploadDownload);
    // The report gets its wording from the manager, so the manager is declared first and outlives
    // it.
    CParameterExportImportReportHandling report(&manager);
    CTemplateDcfExport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, new CDcfParameterFile(), DriveDcf()));
    // Replaces the report that Prepare had set. With that one the same message reads "Parameters
    // exported", so the wording reaches the job through its report.
    job.SetReportHandling(&report);
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(Message(job, 1, 1), "Parameters Uploaded");
}
