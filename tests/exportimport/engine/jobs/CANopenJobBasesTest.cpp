/*
 * Checks the parts that the CANopen import, conversion and export jobs share, by calling their
 * steps directly and without starting a run. A job talks to m_device, which goes through the
 * wrapper and the recording decorator down to an object model in memory, so a value set in the
 * model comes back in a report header or a commissioning record. Preparation steps are mostly
 * called first with a part missing, where they must return 0 and change nothing, and then with the
 * parts in place. Steps that take a run flag also get a zero flag, where they return 1 but write
 * nothing.
 */
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/jobs/CANopenParameterConversion.h"
#include "exportimport/engine/jobs/CANopenParameterExport.h"
#include "exportimport/engine/jobs/CANopenParameterImport.h"
#include "exportimport/formats/FileInfo.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "exportimport/formats/qpf/QpfParameterFile.h"
#include "parameters/description/DcfSections.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
// The three bases with the file types their jobs give, and their protected steps opened.
class CBaseImport : public CCANopenParameterImport
{
public:
    using CCANopenParameterImport::InitReport;
    // A stub that leaves both texts as they are and reports 0; no test of this fixture calls it
    // directly.
    int GetFileType(CStdStr&, CStdStr&) override { return 0; }
};

class CBaseConversion : public CCANopenParameterConversion
{
public:
    using CCANopenParameterConversion::FillToolInfos;
    using CCANopenParameterConversion::InitReport;
    int GetFileTypes(CStdStr&, CStdStr&, CStdStr&, CStdStr&) override { return 0; }
};

class CBaseExport : public CCANopenParameterExport
{
public:
    using CCANopenParameterExport::FillDeviceCommissioning;
    using CCANopenParameterExport::InitReport;
    int GetFileType(CStdStr&, CStdStr&) override { return 0; }
};

class CANopenJobBasesTest : public ::testing::Test
{
protected:
    // Builds the chain from the bottom up: the model answers for node 5, the recorder passes calls
    // on to it, the wrapper adds the handle, and the device speaks through the wrapper. The 5
    // comes back later as NodeID and in the header text "KORA4 [Node 5]".
    void SetUp() override
    {
        m_model.m_nodeId = 5;
        m_wrapper.SetCommunicationModel(&m_recorder);
        m_wrapper.SetHandle(0x40001);
        m_device.SetCommunication(&m_wrapper);
    }

    // The report as plain text: its header holds the file and device texts.
    std::string ReportText()
    {
        CStdStr text;
        // A report that can't be written fails the test here, but the text is still returned so
        // that the caller's own checks can print it.
        EXPECT_TRUE(m_report.WriteTextReport(&text));
        return text;
    }

    CObjectDeviceModel m_model;
    // Bound to m_model when it is constructed, so m_model has to be declared before it.
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    // Declared after the wrapper it points to, so it is destroyed before it.
    CCANopenParameterDevice m_device;
};
}

TEST_F(CANopenJobBasesTest, OnlyCANopenDevicesAreTakenAndARefusalKeepsTheDeviceHeld)
{
    CParameterDevice plain;
    CBaseImport import;
    CBaseConversion conversion;
    CBaseExport exportJob;
    ASSERT_EQ(import.SetParameterDevice(&m_device), 1);
    ASSERT_EQ(conversion.SetParameterDevice(&m_device), 1);
    ASSERT_EQ(exportJob.SetParameterDevice(&m_device), 1);
    // The cast gives both entries one type; a bare nullptr next to &plain would leave the list
    // without a type to deduce.
    for (CParameterDevice* refused : {&plain, static_cast<CParameterDevice*>(nullptr)})
    {
        EXPECT_EQ(import.SetParameterDevice(refused), 0);
        EXPECT_EQ(conversion.SetParameterDevice(refused), 0);
        EXPECT_EQ(exportJob.SetParameterDevice(refused), 0);
    }
    // Each job was offered two unsuitable devices after the good one, and must still hold the good
    // one: a refusal neither replaces nor clears it.
    EXPECT_EQ(import.GetParameterDevice(), &m_device);
    EXPECT_EQ(conversion.GetParameterDevice(), &m_device);
    EXPECT_EQ(exportJob.GetParameterDevice(), &m_device);
    // The tags run from the derived class to its base. The test classes add no tag of their own,
    // so the chain starts at the job base.
    EXPECT_EQ(import.GetClassTags(), "-CCANopenParameterImport-CParameterImport-");
    EXPECT_EQ(conversion.GetClassTags(), "-CCANopenParameterConversion-CParameterConversion-");
    EXPECT_EQ(exportJob.GetClassTags(), "-CCANopenParameterExport-CParameterExport-");
}

TEST_F(CANopenJobBasesTest, TheExportTakesOnlyCANopenTemplatesAndOwnsThem)
{
    CBaseExport exportJob;
    CStdStr description, extension;
    // With no template held there is no type to give, which is reported as 0.
    EXPECT_EQ(exportJob.GetTemplateFileType(description, extension), 0);
    auto dcf = std::make_unique<CDcfParameterFile>();
    // release() hands the file over, since the job deletes the template it accepted. Keeping the
    // unique_ptr as owner would delete the file twice.
    ASSERT_EQ(exportJob.SetParameterFile(dcf.release()), 1);
    // Lives on the stack, so the job must not become its owner when it refuses it.
    CParameterFile notCANopen;
    EXPECT_EQ(exportJob.SetParameterFile(&notCANopen), 0);
    EXPECT_EQ(exportJob.SetParameterFile(nullptr), 0);
    // The two refusals left the DCF template in place, so its extension is still the answer.
    ASSERT_EQ(exportJob.GetTemplateFileType(description, extension), 1);
    EXPECT_EQ(extension, "dcf");
    // A second template replaces the first (which the job deletes; the leak checker watches).
    ASSERT_EQ(exportJob.SetParameterFile(new CQpfParameterFile()), 1);
    ASSERT_EQ(exportJob.GetTemplateFileType(description, extension), 1);
    EXPECT_EQ(extension, "qpf");
}

TEST_F(CANopenJobBasesTest, CommissioningValuesComeFromTheDeviceAndStayUntouchedWithoutOne)
{
    CBaseExport exportJob;
    CBaseConversion conversion;
    // Start values that no device here gives, so a getter that writes despite returning 0 shows up
    // in the three checks below.
    uint8_t nodeId = 77;
    CStdStr name = "unchanged";
    uint32_t number = 77;
    EXPECT_EQ(exportJob.GetNodeId(nodeId), 0);
    EXPECT_EQ(exportJob.GetNodeName(name), 0);
    EXPECT_EQ(exportJob.GetNetNumber(number), 0);
    EXPECT_EQ(exportJob.GetNetworkName(name), 0);
    EXPECT_EQ(exportJob.GetLssSerialNumber(number), 0);
    EXPECT_EQ(conversion.GetNodeId(nodeId), 0);
    EXPECT_EQ(conversion.GetNetworkName(name), 0);
    EXPECT_EQ(nodeId, 77);
    EXPECT_EQ(name, "unchanged");
    EXPECT_EQ(number, 77u);

    // The bytes are little-endian: 78 56 34 12 is read as 0x12345678, which is expected as
    // LSS_SerialNumber.
    m_model.SetObject(0x1018, 4, {0x78, 0x56, 0x34, 0x12});
    exportJob.SetParameterDevice(&m_device);
    conversion.SetParameterDevice(&m_device);
    // The run flag as the steps see it: non-zero means go on, zero means the job has been stopped.
    const std::atomic<int> running{1};
    CDeviceCommissioning commissioning;
    EXPECT_EQ(exportJob.FillDeviceCommissioning(commissioning, &running), 1);
    EXPECT_EQ(commissioning.NodeID, 5);
    EXPECT_EQ(commissioning.NodeName, "KORA4");
    EXPECT_EQ(commissioning.NetNumber, 0u);
    // The model has net number 0, and the name expected for it carries that number.
    EXPECT_EQ(commissioning.NetworkName, "Network 0");
    EXPECT_EQ(commissioning.CANopenManager, 0);
    EXPECT_EQ(commissioning.LSS_SerialNumber, 0x12345678u);
    ASSERT_EQ(conversion.GetNodeId(nodeId), 1);
    EXPECT_EQ(nodeId, 5);
    ASSERT_EQ(conversion.GetNetworkName(name), 1);
    EXPECT_EQ(name, "Network 0");

    // A stopped job stores nothing into the record.
    const std::atomic<int> stopped{0};
    CDeviceCommissioning untouched;
    // Set to values that a filled record would not have (it would get 5 and 0), so a write after
    // the stop can't go unnoticed.
    untouched.NodeID = 9;
    untouched.CANopenManager = 1;
    // Returns 1 although nothing was filled in. A caller can't tell from the result that the job
    // was stopped and has to look at the run flag.
    EXPECT_EQ(exportJob.FillDeviceCommissioning(untouched, &stopped), 1);
    EXPECT_EQ(untouched.NodeID, 9);
    EXPECT_EQ(untouched.CANopenManager, 1);
    EXPECT_EQ(untouched.NodeName, "");
}

TEST_F(CANopenJobBasesTest, TheImportReportIsHeadedWithTheInputAndGivenToDeviceAndFile)
{
    CBaseImport import;
    CDcfParameterFile file;
    import.SetFileName("/data/drive.dcf");
    import.SetReportHandling(&m_report);
    // The file is there but the device is missing; below it is the other way round. Both are
    // needed before the report is set up.
    EXPECT_EQ(import.InitReport(&file), 0);
    import.SetParameterDevice(&m_device);
    EXPECT_EQ(import.InitReport(nullptr), 0);
    // The failed call must not have handed the report to the device already: the parts are checked
    // before anything is connected.
    EXPECT_EQ(m_device.GetReportHandling(), nullptr);

    // With both parts present the device and the file get the same report, so errors of either end
    // up in one place.
    ASSERT_EQ(import.InitReport(&file), 1);
    EXPECT_EQ(m_device.GetReportHandling(), &m_report);
    EXPECT_EQ(file.GetReportHandling(), &m_report);
    const std::string text = ReportText();
    EXPECT_NE(text.find("/data/drive.dcf"), std::string::npos) << text;
    EXPECT_NE(text.find("KORA4 [Node 5]"), std::string::npos) << text;
    EXPECT_NE(text.find("Parameter Import Report"), std::string::npos) << text;
}

TEST_F(CANopenJobBasesTest, TheImportRestoresThroughItsDevice)
{
    CBaseImport import;
    // Restoring goes through the device, so without one the call fails with 0.
    EXPECT_EQ(import.RestoreDefaultParameters(1), 0);
    import.SetParameterDevice(&m_device);
    EXPECT_EQ(import.RestoreDefaultParameters(0), 1);
    const auto commands = m_recorder.TakeCommands();
    // Stops here if nothing was recorded, because front() on an empty list is undefined.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front().id, KmxCommandId::Parameter::kRestore);
}

TEST_F(CANopenJobBasesTest, TheConversionReportNamesTheSourceAndNeedsBothFiles)
{
    CBaseConversion conversion;
    CDcfParameterFile first;
    CDcfParameterFile second;
    conversion.SetSourceFileName("/data/source.xdc");
    conversion.SetTargetFileName("/data/target.dcf");
    conversion.SetReportHandling(&m_report);
    conversion.SetParameterDevice(&m_device);
    // A marker: it survives as long as InitReport refuses and disappears once InitReport accepts,
    // which shows whether the report was touched.
    m_report.AddFileError(1, "earlier.dcf", "Failed Opening File");

    EXPECT_EQ(conversion.InitReport(&first, nullptr), 0);
    EXPECT_EQ(conversion.InitReport(nullptr, &second), 0);
    // Untouched: the earlier error is still there, and neither file got the report.
    ASSERT_NE(m_report.GetFileError(), nullptr);
    EXPECT_EQ(first.GetReportHandling(), nullptr);

    ASSERT_EQ(conversion.InitReport(&first, &second), 1);
    // A successful InitReport starts a fresh report, so the marker is gone.
    EXPECT_EQ(m_report.GetFileError(), nullptr);
    EXPECT_EQ(first.GetReportHandling(), &m_report);
    EXPECT_EQ(second.GetReportHandling(), &m_report);
    // Unlike the import, the conversion gives its report to the two files and leaves the device
    // without one.
    EXPECT_EQ(m_device.GetReportHandling(), nullptr);
    const std::string text = ReportText();
    EXPECT_NE(text.find("source.xdc"), std::string::npos) << text;
    // The header names the file that was read, not the one being written.
    EXPECT_EQ(text.find("target.dcf"), std::string::npos) << text;
    EXPECT_NE(text.find("Parameter Conversion Report"), std::string::npos) << text;
}

TEST_F(CANopenJobBasesTest, ToolAndFileInformationAreFilledOnlyWhileRunning)
{
    CBaseConversion conversion;
    CParameterExportImportFactory factory;
    factory.SetFileAuthor("Ann Author");
    factory.SetFileDescription("Drive settings");
    const std::atomic<int> running{1};
    const std::atomic<int> stopped{0};

    CFileInfo info;
    info.FileVersion = 3;
    info.CreationTime = 0;
    // The author and description come from the factory, so without one the step fails even while
    // the job is running.
    EXPECT_EQ(conversion.FillFileInfo(info, "/data/out.dcf", &running), 0);
    conversion.SetFactory(&factory);
    // A stopped job is no failure: the result is 1 and the record stays as it was.
    EXPECT_EQ(conversion.FillFileInfo(info, "/data/out.dcf", &stopped), 1);
    EXPECT_EQ(info.FileName, "");
    EXPECT_EQ(info.CreationTime, 0);

    // A backslash counts as a separator too, so "C:\\data\\out.dcf" is cut down to "out.dcf"
    // whatever the platform.
    ASSERT_EQ(conversion.FillFileInfo(info, "C:\\data\\out.dcf", &running), 1);
    EXPECT_EQ(info.FileName, "out.dcf");
    EXPECT_EQ(info.Description, "Drive settings");
    EXPECT_EQ(info.CreatedBy, "Ann Author");
    EXPECT_EQ(info.ModifiedBy, "Ann Author");
    EXPECT_NE(info.CreationTime, 0);
    // The step leaves the version alone: the 3 set at the start is still there.
    EXPECT_EQ(info.FileVersion, 3);

    CToolInfos tools;
    EXPECT_EQ(conversion.FillToolInfos(tools, &stopped), 1);
    EXPECT_EQ(tools.ToolVersion, "");
    EXPECT_EQ(conversion.FillToolInfos(tools, &running), 1);
    EXPECT_FALSE(tools.ToolVersion.empty());
}

TEST_F(CANopenJobBasesTest, NetworkFileNamesStayInTheTargetFolderAndNeverCollide)
{
    // Slashes, backslashes and colons become underscores and dots at the front are dropped:
    // "../../etc/passwd" turns into ".._.._etc_passwd" and then "_.._etc_passwd". If nothing
    // usable is left, as with "..", the name is "Network" plus the net number.
    struct SCase
    {
        const char* target;
        const char* networkName;
        uint32_t netNumber;
        const char* expected;
    };
    // One run: the names given earlier in the table count for the later rows.
    const SCase cases[] = {
        {"/out/dev.dcf", "Line", 0, "/out/dev-Line.dcf"},
        {"/out/dev.dcf", "", 2, "/out/dev-Network2.dcf"},
        {"/out/dev.dcf", "Line", 0, "/out/dev-Line_2.dcf"},
        {"/out/dev.dcf", "line", 0, "/out/dev-line_3.dcf"},
        {"/out/dev.dcf", "../../etc/passwd", 0, "/out/dev-_.._etc_passwd.dcf"},
        {"/out/dev.dcf", "a\\b:c", 0, "/out/dev-a_b_c.dcf"},
        {"/out/dev.dcf", "..", 4, "/out/dev-Network4.dcf"},
        {"/out/dev.dcf", " . ", 5, "/out/dev-Network5.dcf"},
        {"/out/dev.DCF", "Belt", 0, "/out/dev-Belt.dcf"},
        {"/out/dev.xml", "Belt", 0, "/out/dev.xml-Belt.dcf"},
        {"ab", "Belt", 0, "ab-Belt.dcf"},
    };
    // One job serves all rows because it remembers the names it gave. Names that differ only in
    // case collide: after "Line" and "Line_2", the name "line" has to become "line_3". A ".dcf"
    // ending of the target is removed in either case, while ".xml" stays part of the name.
    CBaseConversion conversion;
    for (const SCase& c : cases)
    {
        conversion.SetTargetFileName(c.target);
        CDeviceCommissioning commissioning;
        commissioning.SetNetworkName(c.networkName);
        commissioning.NetNumber = c.netNumber;
        CStdStr fileName;
        ASSERT_EQ(conversion.MakeNetworkFileName(commissioning, fileName), 1);
        EXPECT_EQ(fileName, c.expected) << c.target << " " << c.networkName;
    }
    // A new run gives the names again.
    CDeviceCommissioning line;
    line.SetNetworkName("Line");
    CStdStr fileName;
    // Without this call "Line" would still count as taken and get a number again.
    conversion.ForgetNetworkFileNames();
    conversion.SetTargetFileName("/out/dev.dcf");
    ASSERT_EQ(conversion.MakeNetworkFileName(line, fileName), 1);
    EXPECT_EQ(fileName, "/out/dev-Line.dcf");
}
