// The DCF export and import jobs on the simulated Kora4, reached as the exports reach it: a KMX
// handle of KMX2_OpenDevice over the simulator's pseudo-terminal and the communication model
// behind the exports, inside a decorator that records every KMX command.
#include "api/CommunicationModel.h"
#include "api/Tarvex.h"
#include "api/TarvexApp.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/jobs/DcfParameterExport.h"
#include "exportimport/engine/jobs/DcfParameterImport.h"
#include "exportimport/formats/dcf/DcfParameterFile.h"
#include "simulator/launcher/SimulatorProcess.h"
#include "tests/core/settings/TemporarySettingsRoot.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/support/ExportsSimulatorFixture.h"
#include "tests/support/SleepSkippingClock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

using namespace jobstest;

namespace
{
// Takes the template from the test's bytes; CreateTemplateFile comes first because the bytes go
// through m_templateFile.
class CTemplateDcfExport : public CDcfParameterExport
{
public:
    void SetTemplateBytes(const std::string& bytes)
    {
        CreateTemplateFile();
        m_templateFile->Write(bytes.data(), bytes.size());
    }
};

// The text with the ParameterValue of the section replaced.
std::string WithParameterValue(std::string text, const std::string& section, const std::string& value)
{
    // The brackets make the match exact, so "3001" can't hit "[3001sub1]". The search for the key
    // runs on past the section's end, so the section must have a ParameterValue of its own.
    const size_t start = text.find("[" + section + "]");
    const size_t key = text.find("ParameterValue=", start);
    const size_t end = text.find("\r\n", key);
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(key, std::string::npos);
    // If a part isn't found the text is returned unchanged, and the checks above have already
    // marked the test as failed. A find that starts at npos gives npos again, so a missing section
    // also leaves the key missing.
    if (start != std::string::npos && key != std::string::npos && end != std::string::npos)
    {
        text.replace(key, end - key, "ParameterValue=" + value);
    }
    return text;
}

class DcfJobsOnSimulatorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The devices are closed while the simulator still answers on its port. This also runs
        // after a fatal failure in a test.
        KMX2_CloseAllDevices(nullptr);
        StopSimulator();
    }

    void StartAndOpen()
    {
        // Called a second time after a restart, this writes the same model text again; what
        // carries over is the state file in m_folder.
        const std::string model = m_simulator->WriteFile("kora4.sim", GetKora4ModelText("Object 0x3001 0 UInt8 ro 4\n"));
        ASSERT_TRUE(m_simulator->Start({"--pty", "--register-port", "--state:" + m_folder.PathOf("kora4.state"),
                                        "-cf:" + model}));
        std::string port;
        // The simulator's first output line is the name of its port, which the open call below
        // needs.
        ASSERT_TRUE(m_simulator->ReadLine(port, 5000)) << m_simulator->GetErrorOutput();
        m_handle = OpenExportedDevice("KORA4", "ZELTO SERIAL V2", "RS232", port);
        ASSERT_NE(m_handle, nullptr);
        m_model = GetTarvexApp().GetExistingCommunicationModel();
        ASSERT_NE(m_model, nullptr);
        // The recorder wraps the model behind the exports, so the jobs' commands are noted on
        // their way to the real communication.
        m_recorder = std::make_unique<CRecordingCommunicationModel>(*m_model);
        m_wrapper.SetCommunicationModel(m_recorder.get());
        // The wrapper takes the handle as a 32-bit number, so the pointer-typed handle is
        // converted.
        m_wrapper.SetHandle(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_handle)));
        m_device.SetCommunication(&m_wrapper);
    }

    void StopSimulator()
    {
        int exitCode = 0;
        m_simulator->Stop(SIGTERM, 5000, exitCode);
    }

    // Reads with the open handle and past the recorder, so a check of the device's value adds
    // nothing to the recorded commands. The value starts at 0, so an object shorter than four
    // bytes leaves the upper bytes clear.
    uint32_t ReadThroughExports(uint16_t index, uint8_t subIndex)
    {
        uint32_t value = 0;
        DWORD read = 0;
        DWORD code = 0;
        EXPECT_TRUE(KMX2_GetObject(m_handle, index, subIndex, &value, sizeof(value), &read, &code)) << std::hex << code;
        return value;
    }

    // Has to be wrapped in ASSERT_NO_FATAL_FAILURE by the caller, because a failed ASSERT leaves
    // only this function and not the test.
    template <typename Job>
    void Prepare(Job& job, const std::string& path)
    {
        ASSERT_EQ(job.SetParameterDevice(&m_device), 1);
        job.SetReportHandling(&m_report);
        job.SetFactory(&m_factory);
        job.SetFileName(path);
    }

    CTemporarySettingsRoot m_root;
    CTemporaryFolder m_folder;
    CSleepSkippingClock m_clock;
    std::string ReportText()
    {
        CStdStr text;
        m_report.WriteTextReport(&text);
        return text;
    }

    std::unique_ptr<CSimulatorProcess> m_simulator = std::make_unique<CSimulatorProcess>();
    HANDLE m_handle = nullptr;
    // Shared ownership keeps the model alive for m_recorder, which holds a reference to it and is
    // declared later so that it is destroyed earlier.
    std::shared_ptr<CCommunicationModel> m_model;
    std::unique_ptr<CRecordingCommunicationModel> m_recorder;
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CParameterExportImportFactory m_factory;
    CCANopenParameterDevice m_device;
};
}

TEST_F(DcfJobsOnSimulatorTest, TheExportedDcfHoldsTheDevicesValuesAndItsDownloadIsKeptAcrossARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    m_factory.SetFileAuthor("Ann Author");
    const std::string uploaded = m_folder.PathOf("kora4.dcf");
    CTemplateDcfExport upload;
    ASSERT_EQ(upload.SetParameterFile(new CDcfParameterFile()), 1);
    ASSERT_NO_FATAL_FAILURE(Prepare(upload, uploaded));
    upload.SetTemplateBytes(DriveDcf());
    ASSERT_EQ(upload.Start(), 1);
    ASSERT_TRUE(enginetest::WaitUntilEnded(upload));
    ASSERT_EQ(upload.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ReportText();

    // Parsed by a separate reader, so the file is checked by something other than the code that
    // wrote it.
    SIniSections dcf = ReadDcfWithPython(uploaded);
    EXPECT_EQ(std::stol(dcf["3001sub1"]["ParameterValue"], nullptr, 0), 2000);
    EXPECT_EQ(std::stol(dcf["3001sub2"]["ParameterValue"], nullptr, 0), 4000);
    EXPECT_EQ(std::stol(dcf["6060"]["ParameterValue"], nullptr, 0), 1);
    EXPECT_EQ(std::stol(dcf["1000"]["ParameterValue"], nullptr, 0), 0x00020192);
    EXPECT_EQ(dcf["DeviceComissioning"]["NodeName"], "KORA4");
    EXPECT_EQ(std::stol(dcf["DeviceComissioning"]["LSS_SerialNumber"], nullptr, 0), 0x1234);
    EXPECT_EQ(dcf["FileInfo"]["CreatedBy"], "Ann Author");

    // The file with a changed gain, downloaded: written, stored and restarted.
    const std::string changed =
        m_folder.WriteFile("changed.dcf", WithParameterValue(m_folder.ReadFile("kora4.dcf"), "3001sub1", "2500"));
    CDcfParameterImport download;
    ASSERT_NO_FATAL_FAILURE(Prepare(download, changed));
    ASSERT_EQ(download.Start(), 1);
    ASSERT_TRUE(enginetest::WaitUntilEnded(download));
    ASSERT_EQ(download.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ReportText();
    // Nothing was taken from the recorder before, so the list covers the upload as well as the
    // download.
    const auto ids = CommandIds(m_recorder->TakeCommands());
    EXPECT_TRUE(Contains(ids, KmxCommandId::Parameter::kStore));
    EXPECT_TRUE(Contains(ids, KmxCommandId::ErrorHandling::kResetDevice));
    EXPECT_EQ(ReadThroughExports(0x3001, 1), 2500u);

    // A new simulator on the same state file has the stored value.
    KMX2_CloseAllDevices(nullptr);
    // Lets go of the old model before the second start. The recorder still refers to it, so no job
    // may run until StartAndOpen has built a new one.
    m_model.reset();
    StopSimulator();
    m_simulator = std::make_unique<CSimulatorProcess>();
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    // The first simulator is gone, so 2500 can only come from the state file: the download stored
    // the value and did not just write it.
    EXPECT_EQ(ReadThroughExports(0x3001, 1), 2500u);
}

TEST_F(DcfJobsOnSimulatorTest, FilesOfOtherToolsWriteEveryValueOrNoneAtAll)
{
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    // $NODEID is the node id the host gave the handle: the simulated drive's own.
    DWORD code = 0;
    // With node id 1 the file's "$NODEID+0x100" becomes 0x101.
    ASSERT_TRUE(KMX2_SetNodeId(m_handle, 1, &code)) << std::hex << code;
    uint16_t nodeId = 0;
    // Confirms that the wrapper, through which the job asks, sees the id that was set through the
    // exports.
    ASSERT_EQ(m_wrapper.GetNodeId(nodeId), 1);
    ASSERT_EQ(nodeId, 1);
    // No [Comments], the gains as a compact array whose values stand in [3001Value], the first
    // one made of the device's node id.
    std::string text = DriveDcf();
    const size_t comments = text.find("[Comments]");
    // Removes everything from [Comments] up to [MandatoryObjects], so the comments have to stand
    // before that section in the template.
    text.erase(comments, text.find("[MandatoryObjects]") - comments);
    const size_t record = text.find("[3001]");
    // Replaces everything from [3001] to the end of the text, so the sections of the single
    // sub-objects go as well and the values stand in [3001Value] alone.
    text.replace(record, std::string::npos,
                 "[3001]\r\nParameterName=Gains\r\nObjectType=0x8\r\nCompactSubObj=2\r\nDataType=0x0007\r\n"
                 "AccessType=rw\r\n\r\n[3001Value]\r\nNrOfEntries=2\r\n1=$NODEID+0x100\r\n2=4100\r\n");
    CDcfParameterImport download;
    ASSERT_NO_FATAL_FAILURE(Prepare(download, m_folder.WriteFile("other.dcf", text)));
    ASSERT_EQ(download.Start(), 1);
    ASSERT_TRUE(enginetest::WaitUntilEnded(download));
    ASSERT_EQ(download.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ReportText();
    EXPECT_EQ(ReadThroughExports(0x3001, 1), 0x100u + nodeId);
    EXPECT_EQ(ReadThroughExports(0x3001, 2), 4100u);

    // A file the reader refuses reaches the device with no write at all.
    m_recorder->TakeCommands();
    // Clears the first run's entries, so the text searched below comes from the refused file.
    m_report.Reset();
    const std::string refused = m_folder.WriteFile(
        "refused.dcf", WithParameterValue(DriveDcf("0x0170", "1"), "3001sub1", "$NODEID*2"));
    CDcfParameterImport second;
    ASSERT_NO_FATAL_FAILURE(Prepare(second, refused));
    ASSERT_EQ(second.Start(), 1);
    ASSERT_TRUE(enginetest::WaitUntilEnded(second));
    EXPECT_EQ(second.GetProcessState(), CParameterProcessBase::kStateFailed);
    // One value in the file is bad and others are good. Zero writes shows that the whole file is
    // checked before the first value goes out.
    EXPECT_EQ(CountWrites(m_recorder->TakeCommands()), 0u);
    EXPECT_NE(ReportText().find("[3001sub1] ParameterValue=$NODEID*2: no integer of the forms CiA 306 gives"),
              std::string::npos)
        << ReportText();
    // The device still holds 0x101 from the first download.
    EXPECT_EQ(ReadThroughExports(0x3001, 1), 0x100u + nodeId);
}
