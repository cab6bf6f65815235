/*
 * Runs the DCF, QPF and XDC import jobs against a modelled device and judges the outcome by the
 * commands the device received, the entries in the report, the callback's last words and the job's
 * final state. A test writes or generates a parameter file, lets Prepare hand the job its device,
 * report, factory, callback and path, swaps single parts where it needs others, and calls RunJob
 * last. The recorder, model and report belong to the fixture and are shared by the jobs of one
 * test, so tests with several runs take the recorded commands after each one. The recurring
 * question is how far a run got: refused before the first write, written with errors, or written,
 * stored and restarted.
 */
#include "core/error/ErrorCodes.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterDataConverter.h"
#include "exportimport/engine/ParameterExportImportManager.h"
#include "exportimport/engine/devices/BrelParameterDevice.h"
#include "exportimport/engine/jobs/DcfParameterImport.h"
#include "exportimport/engine/jobs/QpfParameterImport.h"
#include "exportimport/engine/jobs/XdcParameterImport.h"
#include "exportimport/formats/dcf/DcfKeys.h"
#include "tests/exportimport/engine/exceptions/AnsweringMessageService.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/exportimport/formats/GeneratedFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace jobstest;

namespace
{
// Store and reset are the two commands that tell the outcomes apart. A completed download shows
// both, a stopped one shows the reset alone, and a file refused before writing shows no store.
constexpr uint32_t kStore = KmxCommandId::Parameter::kStore;
constexpr uint32_t kResetDevice = KmxCommandId::ErrorHandling::kResetDevice;
constexpr uint32_t kClearDeviceErrors = KmxCommandId::ErrorHandling::kClearDeviceErrors;

// A converter between two software versions whose run fails.
class CFailingConverter : public CParameterDataConverter
{
public:
    // The base takes lists of source and target versions, here one entry each, and converts in one
    // direction only. Since Convert returns false, a job that picks this converter cannot succeed,
    // which makes a wrongly chosen conversion visible as a failed import.
    CFailingConverter(uint16_t from, uint16_t to) : CParameterDataConverter({from}, {to}, kOneWay) {}
    bool Convert(CObjectDictionary*, int) override { return false; }
};

// The using-declaration makes AddDataConverter callable from the tests, so that a test can choose
// the converters of a device without a real device family behind it.
class CConvertingDevice : public CCANopenParameterDevice
{
public:
    using CCANopenParameterDevice::AddDataConverter;
};

// The Qpf job with the template bytes the test gives in place of the factory's.
class CTemplateQpfImport : public CQpfParameterImport
{
public:
    // Call this after Prepare and before RunJob. The size is passed along with the pointer, so the
    // bytes are taken whole even if they contain a zero.
    void SetTemplateBytes(const std::string& bytes)
    {
        // The next line dereferences m_templateFile, so the template file has to be created first.
        CreateTemplateFile();
        m_templateFile->Write(bytes.data(), bytes.size());
    }
};

// Binary mode keeps the CR LF pairs and the bytes of non-ASCII text as they are in the file, which
// the exact searches of the callers rely on. A file that cannot be opened gives an empty string,
// and the callers then fail on their search rather than here.
std::string ReadText(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The fixture of a device with two networks behind it; the first network's second object is a
// number here.
std::string TwoNetworksXdc()
{
    // Only the first match is changed: type 0009, a visible string in CANopen, becomes 0006, an
    // unsigned 16-bit number, with the value 5. The searched text holds umlauts, so this source
    // and the data file must use the same encoding.
    std::string text = ReadText(formatstest::DataPath("xdc/two-devices.xdc"));
    const std::string label = "dataType=\"0009\" accessType=\"rw\" PDOmapping=\"no\" objFlags=\"0000\" actualValue=\"Achse Größe\"";
    const size_t position = text.find(label);
    // An ASSERT macro cannot be used in a function that returns a value, so the check goes on
    // after a failure. The following if is therefore needed: replace with npos would throw.
    EXPECT_NE(position, std::string::npos);
    if (position != std::string::npos)
    {
        text.replace(position, label.size(),
                     "dataType=\"0006\" accessType=\"rw\" PDOmapping=\"no\" objFlags=\"0000\" actualValue=\"5\"");
    }
    return text;
}

// The device's template of the objects of the short Qpf file; without the speed the template has
// no object for the file's first manufacturer value.
std::string KoraTemplate(bool withSpeed)
{
    // Builds one object section. The five manufacturer objects differ in access type on purpose:
    // rw and rww are expected to be written, while wo, const and ro are not.
    const auto object = [](const char* index, const char* name, const char* type, const char* access) {
        return std::string("[") + index + "]\r\nParameterName=" + name + "\r\nObjectType=0x7\r\nDataType=" + type +
               "\r\nAccessType=" + access + "\r\nPDOMapping=0\r\n\r\n";
    };
    // The list of manufacturer objects and the sections have to agree. Without the speed the count
    // drops from 5 to 4 and the entries are numbered anew from 1, so 0x2000 is truly unknown to
    // the template and not a listed object whose section is absent, which is a different error.
    return std::string("[FileInfo]\r\nFileName=kora.dcf\r\nFileVersion=1\r\nFileRevision=0\r\nEDSVersion=4.0\r\n\r\n"
                       "[Comments]\r\nLines=1\r\nLine1=Software Version: 0x0170\r\n\r\n"
                       "[MandatoryObjects]\r\nSupportedObjects=1\r\n1=0x1000\r\n\r\n") +
           object("1000", "Device Type", "0x0007", "ro") + "[OptionalObjects]\r\nSupportedObjects=0\r\n\r\n" +
           (withSpeed ? "[ManufacturerObjects]\r\nSupportedObjects=5\r\n1=0x2000\r\n2=0x2001\r\n3=0x2003\r\n4=0x2004\r\n"
                        "5=0x2005\r\n\r\n" + object("2000", "Speed", "0x0006", "rw")
                      : "[ManufacturerObjects]\r\nSupportedObjects=4\r\n1=0x2001\r\n2=0x2003\r\n3=0x2004\r\n"
                        "4=0x2005\r\n\r\n") +
           object("2001", "Offset", "0x0004", "rww") + object("2003", "Enabled", "0x0001", "wo") +
           object("2004", "Label", "0x0009", "const") + object("2005", "Temperature", "0x0002", "ro");
}

// Google Test builds a new fixture object for each test, so model, recorder and report start fresh
// there. Within one test they carry over from job to job.
class CANopenImportJobsTest : public CJobFixture
{
protected:
    // Without a device argument the job gets the fixture's m_device. The ASSERT leaves only this
    // function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to end the test as well. Parts
    // set here can be replaced afterwards by calling the setter again, and the path may name a
    // file that does not exist.
    template <typename Job>
    void Prepare(Job& job, const std::string& path, CCANopenParameterDevice* device = nullptr)
    {
        ASSERT_EQ(job.SetParameterDevice(device != nullptr ? device : &m_device), 1);
        job.SetReportHandling(&m_report);
        job.SetFactory(&m_factory);
        job.SetCallback(&m_callback);
        job.SetFileName(path);
    }

    // Gives the values written to one object in the order they were sent; an empty result means
    // that no write was tried. A write the device refuses counts too. The network a command was
    // routed to is not looked at, so writes to the same object in two networks end up in one list.
    std::vector<uint32_t> Writes(const std::vector<SRecordedCommand>& commands, uint16_t index, uint8_t subIndex)
    {
        std::vector<uint32_t> values;
        for (const SRecordedCommand& command : commands)
        {
            if (IsWriteCommand(command.id) && command.index == index && command.subIndex == subIndex)
            {
                // The data is little-endian, so the bytes are taken from the last to the first: E1
                // 10 00 00 becomes 0x10E1, which is 4321. Signs are not extended, empty data gives
                // 0, and of more than four bytes the lowest four remain.
                uint32_t value = 0;
                for (size_t i = command.data.size(); i > 0; --i)
                {
                    value = value << 8 | command.data[i - 1];
                }
                values.push_back(value);
            }
        }
        return values;
    }
};
}

TEST_F(CANopenImportJobsTest, ADcfIsWrittenStoredAndTheDeviceRestarted)
{
    // A converter from an older version is there; the file has the device's version, so it does
    // not run.
    CConvertingDevice device;
    // A device made in the test has no connection of its own. Through the wrapper its commands
    // reach the same model and recorder as those of m_device.
    device.SetCommunication(&m_wrapper);
    device.AddDataConverter(std::make_unique<CFailingConverter>(0x0160, 0x0170));
    CDcfParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile("drive.dcf", DriveDcf("0x0170", "4321")), &device));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ::testing::PrintToString(ObjectErrors());
    // The first number tells success and the second a stop: "1 0" here, "0 1" after a stop and "0
    // 0" after a failure.
    EXPECT_TRUE(m_callback.WaitFor("finished 1 0"));
    CStdStr text;
    // The second argument selects the message for success, 1, or for failure, 0. The return value
    // says whether the job has such a message at all.
    ASSERT_EQ(job.GetMessage(1, 1, text), 1);
    EXPECT_EQ(text, "Parameters imported");
    const auto commands = m_recorder.TakeCommands();
    EXPECT_EQ(Writes(commands, 0x3001, 1), std::vector<uint32_t>{4321});
    const auto ids = CommandIds(commands);
    // The search for the reset starts at the store, so a reset that came only before the store
    // fails the test. A restart that early would not follow the saving of the new values.
    const auto store = std::find(ids.begin(), ids.end(), kStore);
    ASSERT_NE(store, ids.end());
    EXPECT_NE(std::find(store, ids.end(), kResetDevice), ids.end());
    EXPECT_TRUE(Contains(ids, kClearDeviceErrors));
    // The same software version as the device's: no version change in the report.
    for (const auto& network : m_report.GetNetworks())
    {
        EXPECT_TRUE(network->GetObjectConversions().empty());
        EXPECT_EQ(network->GetOldVersion(), network->GetNewVersion());
    }
}

// The text with one part replaced.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    // Changes the first occurrence only. If the part is not there, the failure is recorded with
    // the text that was sought and the original text is returned, so the caller goes on with
    // unchanged content.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(CANopenImportJobsTest, EachFileFormEitherWritesEveryValueOrIsRefusedBeforeTheFirstWrite)
{
    // A converter from an older version: a file that names no version must not be taken for one
    // of version 0 and converted.
    CConvertingDevice device;
    device.SetCommunication(&m_wrapper);
    device.AddDataConverter(std::make_unique<CFailingConverter>(0x0160, 0x0170));
    // This text and the record header below must match the output of DriveDcf byte for byte, line
    // ends included. If DriveDcf changes, Replaced reports it.
    const std::string comments = "[Comments]\r\nLines=2\r\nLine1=Software Version: 0x0170\r\n"
                                 "Line2=Hardware Version: 0x0402\r\n\r\n";
    const std::string record = "[3001]\r\nSubNumber=3\r\nParameterName=Gains\r\nObjectType=0x9\r\n\r\n";
    // One row describes a whole run. With a null refusal the job must succeed with exactly the
    // listed writes; otherwise the writes are empty and the refusal is the single object error
    // expected.
    struct SForm
    {
        const char* name;
        const char* fileName;
        std::string content;
        // "index.sub=value" of the writes; none when the file is refused.
        std::vector<std::string> writes;
        // The object error of a refusal, "kind index.sub text".
        const char* refusal;
    };
    // The expected values are worked out by the reader. $NODEID+0x100 with node 5 is 256 + 5 =
    // 261. The compact array has no section per element: entries 1=2100 and 2=4100 of [3001Value]
    // turn into writes to sub-indexes 1 and 2. In the row without a section, the list still names
    // 0x6060 while the section is renamed to [6061]; that error concerns the object as a whole and
    // carries sub-index 255.
    const SForm forms[] = {
        // It says so in its report.
        {"no [Comments]", "drive.dcf", Replaced(DriveDcf("0x0170", "4321"), comments, ""), {"3001.1=4321"}, nullptr},
        {"an .eds name", "drive.eds", DriveDcf("0x0170", "4321"), {"3001.1=4321"}, nullptr},
        {"$NODEID", "drive.dcf", DriveDcf("0x0170", "$NODEID+0x100"), {"3001.1=261"}, nullptr},
        {"a compact array with its values", "drive.dcf",
         Replaced(DriveDcf(), record,
                  "[3001]\r\nParameterName=Gains\r\nObjectType=0x8\r\nCompactSubObj=2\r\nDataType=0x0007\r\n"
                  "AccessType=rw\r\n\r\n[3001Value]\r\nNrOfEntries=2\r\n1=2100\r\n2=4100\r\n\r\n"),
         {"3001.1=2100", "3001.2=4100"},
         nullptr},
        {"a listed object without its section", "drive.dcf",
         Replaced(DriveDcf(), "[6060]\r\nParameterName=Modes of Operation\r\n", "[6061]\r\nParameterName=Modes\r\n"),
         {},
         "4 6060.255 Failed Reading Parameter: [OptionalObjects] 1=0x6060: the file has no section [6060]"},
        {"a value that does not convert", "drive.dcf", DriveDcf("0x0170", "fast"), {},
         "4 3001.1 Failed Reading Parameter: [3001sub1] ParameterValue=fast: no integer of the forms CiA 306 gives"},
    };
    for (const SForm& form : forms)
    {
        SCOPED_TRACE(form.name);
        // All forms share the fixture's report. Without the reset the remarks and errors of one
        // form would still be there when the next one is checked.
        m_report.Reset();
        CDcfParameterImport job;
        ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile(form.fileName, form.content), &device));
        ASSERT_NO_FATAL_FAILURE(RunJob(job));
        const auto commands = m_recorder.TakeCommands();
        // Collects the writes to all objects and not just to 0x3001, so that an unexpected write
        // to another object makes the comparison fail as well. The value is put together from
        // little-endian bytes as in Writes.
        std::vector<std::string> writes;
        for (const SRecordedCommand& command : commands)
        {
            if (IsWriteCommand(command.id))
            {
                uint32_t value = 0;
                for (size_t i = command.data.size(); i > 0; --i)
                {
                    value = value << 8 | command.data[i - 1];
                }
                writes.push_back(Dcf::ObjectSectionName(command.index) + "." + std::to_string(command.subIndex) + "=" +
                                 std::to_string(value));
            }
        }
        EXPECT_EQ(writes, form.writes);
        if (form.refusal == nullptr)
        {
            EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded)
                << ::testing::PrintToString(ObjectErrors());
            // The list of networks may be empty, so it is checked before its first element is
            // used. The remark is expected exactly when the content has no [Comments] section;
            // with one, the report must stay without remarks.
            const std::vector<CStdStr> remarks =
                m_report.GetNetworks().empty() ? std::vector<CStdStr>{} : m_report.GetNetworks()[0]->GetRemarks();
            EXPECT_EQ(remarks,
                      form.content.find("[Comments]") != std::string::npos
                          ? std::vector<CStdStr>{}
                          : std::vector<CStdStr>{"The file has no [Comments] section, which names the firmware version "
                                                 "its values were made for: its values are written as they are, "
                                                 "without conversion"});
            continue;
        }
        // A refusal has to show in four places: the failed state, no store, exactly one object
        // error, and the error code for bad content. The two ASSERTs guard the index 0 used after
        // them.
        EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
        EXPECT_FALSE(Contains(CommandIds(commands), kStore));
        EXPECT_EQ(ObjectErrors(), std::vector<std::string>{form.refusal});
        ASSERT_FALSE(m_report.GetNetworks().empty());
        ASSERT_FALSE(m_report.GetNetworks()[0]->GetObjectErrors().empty());
        EXPECT_EQ(m_report.GetNetworks()[0]->GetObjectErrors()[0]->errorCode, ErrorCode::kBadFileContent);
    }
}

TEST_F(CANopenImportJobsTest, AFailedConversionOrAFileThatDoesNotLoadLeavesTheDeviceUntouched)
{
    // The file of the first case has version 0x0160 and this converter leads from there to 0x0170,
    // so here the converter does run and fails. With a file of version 0x0170 it would stay out of
    // use.
    CConvertingDevice converting;
    converting.SetCommunication(&m_wrapper);
    converting.AddDataConverter(std::make_unique<CFailingConverter>(0x0160, 0x0170));
    struct SCase
    {
        const char* name;
        std::string content;
        CCANopenParameterDevice* device;
        const char* objectError;
    };
    // Empty content stands for a file that is never written, so the job gets a path with nothing
    // behind it. Cutting the text after 300 characters leaves a file that exists but is
    // incomplete. A null objectError means that a file error is expected in place of an object
    // error.
    const SCase cases[] = {
        {"conversion fails", DriveDcf("0x0160", "4321"), &converting, "Failed Converting  Parameters!"},
        {"truncated file", DriveDcf().substr(0, 300), &m_device, nullptr},
        {"no such file", std::string(), &m_device, nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDcfParameterImport job;
        const std::string path =
            c.content.empty() ? m_folder.PathOf("missing.dcf") : m_folder.WriteFile("drive.dcf", c.content);
        ASSERT_NO_FATAL_FAILURE(Prepare(job, path, c.device));
        ASSERT_NO_FATAL_FAILURE(RunJob(job));
        EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
        const auto commands = m_recorder.TakeCommands();
        // The device must not even be restarted. This differs from a write that fails midway,
        // after which the reset is still sent.
        EXPECT_EQ(CountWrites(commands), 0u);
        EXPECT_FALSE(Contains(CommandIds(commands), kStore));
        EXPECT_FALSE(Contains(CommandIds(commands), kResetDevice));
        if (c.objectError != nullptr)
        {
            // A failed conversion belongs to no single object, and the report lists it under index
            // FFFF and sub-index 255.
            EXPECT_EQ(ObjectErrors(), std::vector<std::string>{std::string("4 FFFF.255 ") + c.objectError});
        }
        else
        {
            EXPECT_NE(m_report.GetFileError(), nullptr);
        }
        CStdStr text;
        ASSERT_EQ(job.GetMessage(1, 0, text), 1);
        EXPECT_EQ(text, "Failed importing parameters");
    }
}

TEST_F(CANopenImportJobsTest, AFailedWriteStillStoresAndRestartsButFails)
{
    // The model refuses this one object, yet the attempt is still recorded, so Writes shows 4321
    // although the device did not take it. The job goes on to store and restart and gives its
    // failure only through its state.
    m_model.RefuseWrites(0x3001, 1);
    CDcfParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile("drive.dcf", DriveDcf("0x0170", "4321"))));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    const auto commands = m_recorder.TakeCommands();
    EXPECT_EQ(Writes(commands, 0x3001, 1), std::vector<uint32_t>{4321});
    EXPECT_TRUE(Contains(CommandIds(commands), kStore));
    EXPECT_TRUE(Contains(CommandIds(commands), kResetDevice));
}

TEST_F(CANopenImportJobsTest, AStopDuringTheWriteRestartsWithoutStoring)
{
    // Asks the job to stop from within its own progress report, so the stop arrives while the
    // download is under way without depending on timing. The call is passed on to the base so that
    // recording continues.
    class CStoppingCallback : public enginetest::CRecordingCallback
    {
    public:
        CThreadBase* job = nullptr;
        int OnProgress(unsigned perMille) override
        {
            job->Stop();
            return CRecordingCallback::OnProgress(perMille);
        }
    } callback;
    CDcfParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile("drive.dcf", DriveDcf("0x0170", "4321"))));
    // OnProgress dereferences this pointer, so it has to be set before the job runs. The callback
    // is declared before the job and therefore outlives it.
    callback.job = &job;
    // Replaces the fixture's callback that Prepare has set; the end of the run is then to be
    // awaited on this object and not on m_callback.
    job.SetCallback(&callback);
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateStopped);
    EXPECT_TRUE(callback.WaitFor("finished 0 1"));
    const auto ids = CommandIds(m_recorder.TakeCommands());
    EXPECT_FALSE(Contains(ids, kStore));
    EXPECT_TRUE(Contains(ids, kResetDevice));
    // A stopped download has not imported the file.
    CStdStr text;
    EXPECT_EQ(job.GetMessage(1, 1, text), 0) << text;
}

TEST_F(CANopenImportJobsTest, TheResultMessageFollowsTheDownloadWording)
{
    // The report gets a pointer to the manager, whose wording decides the message: "Parameters
    // Downloaded" here, where the fixture's report gives "Parameters imported". The manager is
    // declared first so that it outlives the report.
    CParameterExportImportManager manager;
    manager.SetWording(CParameterExportImportManager::kWordingUploadDownload);
    CParameterExportImportReportHandling report(&manager);
    CDcfParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile("drive.dcf", DriveDcf())));
    job.SetReportHandling(&report);
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    CStdStr text;
    ASSERT_EQ(job.GetMessage(1, 1, text), 1);
    EXPECT_EQ(text, "Parameters Downloaded");
}

TEST_F(CANopenImportJobsTest, JobsWithoutTheirPartsEndFailedAndTellTheCallback)
{
    // These jobs never go through Prepare, so they have no report, factory or file name. The
    // device is a plain CParameterDevice, which SetParameterDevice turns down with 0, so they have
    // no device either. The run must still end in an orderly way and notify the callback.
    CDcfParameterImport dcf;
    CQpfParameterImport qpf;
    CXdcParameterImport xdc;
    CParameterDevice notCANopen;
    for (CCANopenParameterImport* job : std::initializer_list<CCANopenParameterImport*>{&dcf, &qpf, &xdc})
    {
        SCOPED_TRACE(job->GetClassTags());
        EXPECT_EQ(job->SetParameterDevice(&notCANopen), 0);
        enginetest::CRecordingCallback callback;
        job->SetCallback(&callback);
        ASSERT_NO_FATAL_FAILURE(RunJob(*job));
        EXPECT_EQ(job->GetProcessState(), CParameterProcessBase::kStateFailed);
        EXPECT_TRUE(callback.WaitFor("finished 0 0"));
    }
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
    CStdStr description, extension;
    // The file type is a property of the job class and can be asked without any of the parts. The
    // first element spells out the pair type, because the compiler deduces the list's type from it
    // and cannot do so from the nested braces that follow.
    for (auto [job, expected] : {std::pair<CParameterImport*, const char*>{&dcf, "dcf"}, {&qpf, "qpf"}, {&xdc, "xdc"}})
    {
        ASSERT_EQ(job->GetFileType(description, extension), 1);
        EXPECT_EQ(extension, expected);
    }
}

TEST_F(CANopenImportJobsTest, AQpfFileGivesItsValuesToTheObjectsOfItsDcfTemplate)
{
    CTemporaryFolder generated;
    ASSERT_TRUE(formatstest::Generate("qpf/generate_qpf.py", generated));
    CTemplateQpfImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile("kora.qpf", generated.ReadFile("short.qpf"))));
    // The QPF file supplies the values and the template supplies types and access rights. Both
    // have to be in place before the run.
    job.SetTemplateBytes(KoraTemplate(true));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    // The entry about the write-only object does not make the import fail: the state is success
    // although the report is not empty.
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ::testing::PrintToString(ObjectErrors());
    EXPECT_TRUE(m_callback.WaitFor("started"));
    EXPECT_TRUE(m_callback.WaitFor("finished 1 0"));
    // The file's value of the write-only object is not downloaded, and the report says so.
    EXPECT_EQ(ObjectErrors(), std::vector<std::string>{"3 2003.0 Write-only object: its value is not written"});
    const auto commands = m_recorder.TakeCommands();
    EXPECT_TRUE(Writes(commands, 0x2003, 0).empty());
    // The file gives 1500 for the speed and -42 for the offset. The offset travels as four bytes
    // in two's complement, so Writes yields 0xFFFFFFD6, hence the cast. The read-only 0x1000 is
    // left out of the download.
    EXPECT_EQ(Writes(commands, 0x2000, 0), std::vector<uint32_t>{1500});
    EXPECT_EQ(Writes(commands, 0x2001, 0), std::vector<uint32_t>{static_cast<uint32_t>(-42)});
    EXPECT_TRUE(Writes(commands, 0x1000, 0).empty());
    EXPECT_TRUE(Contains(CommandIds(commands), kStore));
    // No result message for this job.
    CStdStr text;
    EXPECT_EQ(job.GetMessage(1, 1, text), 0);
    uint16_t versions[4] = {};
    ASSERT_EQ(job.GetDeviceVersions(&versions[0], &versions[1], &versions[2], &versions[3]), 1);
    EXPECT_EQ(versions[0], 0x0170);
}

TEST_F(CANopenImportJobsTest, AQpfValueWithoutATemplateObjectIsReportedAndTheOthersAreStillDownloaded)
{
    CTemporaryFolder generated;
    ASSERT_TRUE(formatstest::Generate("qpf/generate_qpf.py", generated));
    CTemplateQpfImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile("kora.qpf", generated.ReadFile("short.qpf"))));
    // The same file as in the test before, but the template lacks 0x2000. This time the job fails,
    // because a value of the file found no object, while the write-only entry alone did not cause
    // a failure.
    job.SetTemplateBytes(KoraTemplate(false));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    EXPECT_TRUE(m_callback.WaitFor("finished 0 0"));
    EXPECT_EQ(ObjectErrors(), (std::vector<std::string>{"3 2000.0 Internal Error",
                                                        "3 2003.0 Write-only object: its value is not written"}));
    // The value after the missing object reaches the device, which is stored and restarted.
    const auto commands = m_recorder.TakeCommands();
    EXPECT_TRUE(Writes(commands, 0x2000, 0).empty());
    EXPECT_EQ(Writes(commands, 0x2001, 0), std::vector<uint32_t>{static_cast<uint32_t>(-42)});
    const auto ids = CommandIds(commands);
    EXPECT_TRUE(Contains(ids, kStore));
    EXPECT_TRUE(Contains(ids, kResetDevice));
}

TEST_F(CANopenImportJobsTest, AnXdcFileIsWrittenIntoTheDeviceAndEachNetworkBehindIt)
{
    // Routes of the two networks: remote network 2 and 3.
    m_model.SetObject(0x1F2C, 1, LittleEndian(0x00020100, 4));
    // The remote network number sits in the third byte from the low end: 0x00030100 leads to
    // network 3, as the RemoteNetworkId of the writes below confirms. Sub-index 1 holds the route
    // of the first network and sub-index 2 that of the second.
    m_model.SetObject(0x1F2C, 2, LittleEndian(0x00030100, 4));
    const std::string path = m_folder.WriteFile("line.xdc", TwoNetworksXdc());
    CXdcParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, path));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded) << ::testing::PrintToString(ObjectErrors());
    const auto commands = m_recorder.TakeCommands();
    // Both networks have an object 0x2000, and Writes would not tell them apart, so each value is
    // kept together with its target network. Network 0 stands for a command without
    // RemoteNetworkId, that is, one to the device itself. The lowest data byte is enough, as 100
    // and 200 fit into it.
    std::vector<std::pair<uint32_t, uint32_t>> speedWrites;
    for (const SRecordedCommand& command : commands)
    {
        if (IsWriteCommand(command.id) && command.index == 0x2000)
        {
            const auto remote = command.settings.find("RemoteNetworkId");
            speedWrites.emplace_back(remote != command.settings.end() ? remote->second : 0, command.data.at(0));
        }
    }
    EXPECT_EQ(speedWrites, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 100}, {3, 200}}));
    EXPECT_EQ(Writes(commands, 0x1000, 0), std::vector<uint32_t>{0x00020192});
    // Stored and restarted once, on the device itself.
    const auto ids = CommandIds(commands);
    // With three targets written, one store for each would also be conceivable, so the commands
    // are counted and not merely looked for.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), kStore), 1);
    for (const SRecordedCommand& command : commands)
    {
        if (command.id == kStore)
        {
            EXPECT_EQ(command.settings.count("RemoteNetworkId"), 0u);
        }
    }
    // The starting text makes sure that the call really assigns the name: after the run it must be
    // empty, and a string left untouched would show.
    CStdStr name = "unchanged";
    ASSERT_EQ(job.GetCurrentNetworkName(name), 1);
    EXPECT_EQ(name, "");
}

TEST_F(CANopenImportJobsTest, OneFailingNetworkFailsTheXdcImportWhileTheOthersAreWritten)
{
    m_model.SetObject(0x1F2C, 1, LittleEndian(0x00020100, 4));
    m_model.SetObject(0x1F2C, 2, LittleEndian(0x00030100, 4));
    // Object 0x2001 is the one that TwoNetworksXdc turns into a number, and it lies in the first
    // network. Its refusal must not keep 0x2100 from being written, nor the device from storing.
    m_model.RefuseWrites(0x2001, 0);
    const std::string path = m_folder.WriteFile("line.xdc", TwoNetworksXdc());
    CXdcParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, path));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    const auto commands = m_recorder.TakeCommands();
    EXPECT_EQ(Writes(commands, 0x2100, 1), std::vector<uint32_t>{77});
    EXPECT_TRUE(Contains(CommandIds(commands), kStore));
    // The failure is listed under the network it happened in.
    bool found = false;
    // Looks through all networks of the report: an entry for 0x2001 under another name fails the
    // comparison, and no entry at all fails the check of found after the loops.
    for (const auto& network : m_report.GetNetworks())
    {
        for (const auto& error : network->GetObjectErrors())
        {
            if (error->index == 0x2001)
            {
                EXPECT_EQ(network->GetName(), "Network 2");
                found = true;
            }
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(CANopenImportJobsTest, ANetworkWithoutARouteEndsTheNetworksAndOnlyRestarts)
{
    // No route for the first network: the second is not tried and nothing is stored.
    const std::string path = m_folder.WriteFile("line.xdc", TwoNetworksXdc());
    // The tests above set object 0x1F2C in the model before the run; this one leaves it out, so no
    // route can be read for the first network. Unlike a refused write, which is followed by a
    // store, this ends with the restart alone.
    CXdcParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, path));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    const auto commands = m_recorder.TakeCommands();
    EXPECT_TRUE(Writes(commands, 0x2000, 0).empty());
    EXPECT_FALSE(Contains(CommandIds(commands), kStore));
    EXPECT_TRUE(Contains(CommandIds(commands), kResetDevice));
}

TEST_F(CANopenImportJobsTest, TheSafeStateCheckOfTheFamilyDecidesWhetherTheDcfIsDownloaded)
{
    // The file puts the enabling function 27 on input 3, which is active on the device.
    const std::string inputs =
        "[3142]\r\nSubNumber=5\r\nParameterName=Input Functions\r\nObjectType=0x8\r\n\r\n"
        "[3142sub0]\r\nParameterName=Count\r\nDataType=0x0005\r\nAccessType=ro\r\nDefaultValue=4\r\nPDOMapping=0\r\n\r\n"
        "[3142sub1]\r\nParameterName=Input 1\r\nDataType=0x0005\r\nAccessType=rw\r\nDefaultValue=255\r\nPDOMapping=0\r\n\r\n"
        "[3142sub2]\r\nParameterName=Input 2\r\nDataType=0x0005\r\nAccessType=rw\r\nDefaultValue=255\r\nPDOMapping=0\r\n\r\n"
        "[3142sub3]\r\nParameterName=Input 3\r\nDataType=0x0005\r\nAccessType=rw\r\nDefaultValue=27\r\nPDOMapping=0\r\n"
        "ParameterValue=27\r\n\r\n"
        "[3142sub4]\r\nParameterName=Input 4\r\nDataType=0x0005\r\nAccessType=rw\r\nDefaultValue=255\r\nPDOMapping=0\r\n\r\n"
        "[3141]\r\nSubNumber=3\r\nParameterName=Input States\r\nObjectType=0x9\r\n\r\n"
        "[3141sub0]\r\nParameterName=Count\r\nDataType=0x0005\r\nAccessType=ro\r\nDefaultValue=2\r\nPDOMapping=0\r\n\r\n"
        "[3141sub1]\r\nParameterName=States\r\nDataType=0x0006\r\nAccessType=ro\r\nDefaultValue=0\r\nPDOMapping=0\r\n\r\n"
        "[3141sub2]\r\nParameterName=Polarities\r\nDataType=0x0006\r\nAccessType=rw\r\nDefaultValue=0\r\nPDOMapping=0\r\n"
        "ParameterValue=0\r\n\r\n";
    // The list of manufacturer objects has to grow from one entry to three, because the appended
    // sections are reached through it. Should DriveDcf no longer contain the searched text, find
    // returns npos and replace throws, which fails the test.
    std::string text = DriveDcf("0x0170", "4321");
    text.replace(text.find("[ManufacturerObjects]\r\nSupportedObjects=1\r\n1=0x3001\r\n"),
                 std::string("[ManufacturerObjects]\r\nSupportedObjects=1\r\n1=0x3001\r\n").size(),
                 "[ManufacturerObjects]\r\nSupportedObjects=3\r\n1=0x3001\r\n2=0x3141\r\n3=0x3142\r\n");
    text += inputs;
    const std::string path = m_folder.WriteFile("brel.dcf", text);
    // The answers are the Windows message box results, 6 for Yes and 7 for No.
    const struct
    {
        const char* name;
        int answer;
        bool downloaded;
    } cases[] = {{"No keeps the device as it was", 7, false}, {"Yes downloads", 6, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The device is set back for each case, since a download of the case before may have
        // changed it. The four inputs start with function 255. The state word 0x0004 has bit 2
        // set, which is input 3, the very input to which the file assigns function 27. Object
        // 0x3001 starts with 2000 so that it differs from the file's 4321.
        m_model.SetObject(0x3142, 0, {4});
        for (uint8_t input = 1; input <= 4; ++input)
        {
            m_model.SetObject(0x3142, input, {255});
        }
        m_model.SetObject(0x3141, 1, LittleEndian(0x0004, 2));
        m_model.SetObject(0x3001, 1, LittleEndian(2000, 4));
        CBrelParameterDevice brel;
        brel.SetCommunication(&m_wrapper);
        // Stands in for the user and has to be alive while the job runs. It also keeps what was
        // shown, which lets the test check that the question came exactly once in both cases.
        CAnsweringService answers;
        answers.Answer(c.answer);
        CDcfParameterImport job;
        ASSERT_NO_FATAL_FAILURE(Prepare(job, path, &brel));
        ASSERT_NO_FATAL_FAILURE(RunJob(job));
        EXPECT_EQ(answers.Shown().size(), 1u);
        const auto commands = m_recorder.TakeCommands();
        EXPECT_EQ(Contains(CommandIds(commands), kStore), c.downloaded);
        EXPECT_EQ(Writes(commands, 0x3001, 1), c.downloaded ? std::vector<uint32_t>{4321} : std::vector<uint32_t>{});
        // After a No the job counts as failed, and there is no reset either, so the device keeps
        // running with its old values.
        if (!c.downloaded)
        {
            EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
            EXPECT_FALSE(Contains(CommandIds(commands), kResetDevice));
        }
    }
}

TEST_F(CANopenImportJobsTest, AnApartmentThatCannotBeSetUpEndsTheRunFailed)
{
    // The switch is static and affects every job in the process. Resetting it in the destructor
    // also covers the case that an ASSERT leaves the test early; otherwise later tests would fail
    // too.
    struct SApartmentFailure
    {
        SApartmentFailure() { CThreadBase::SetApartmentFailureForTests(true); }
        ~SApartmentFailure() { CThreadBase::SetApartmentFailureForTests(false); }
    } failure;
    CDcfParameterImport dcf;
    CXdcParameterImport xdc;
    for (CCANopenParameterImport* job : std::initializer_list<CCANopenParameterImport*>{&dcf, &xdc})
    {
        SCOPED_TRACE(job->GetClassTags());
        // Device and file are in order here, so the failing setup is what ends the DCF run. No
        // command may reach the device, not even a restart.
        ASSERT_NO_FATAL_FAILURE(Prepare(*job, m_folder.WriteFile("drive.dcf", DriveDcf())));
        ASSERT_NO_FATAL_FAILURE(RunJob(*job));
        EXPECT_EQ(job->GetProcessState(), CParameterProcessBase::kStateFailed);
    }
    EXPECT_TRUE(m_recorder.TakeCommands().empty());
}

TEST_F(CANopenImportJobsTest, AnXdcOrQpfFileThatDoesNotLoadSendsNoCommand)
{
    // The XML text ends with its elements still open, so it cannot be parsed.
    CXdcParameterImport xdc;
    ASSERT_NO_FATAL_FAILURE(Prepare(xdc, m_folder.WriteFile("broken.xdc", "<ISO15745ProfileContainer><Profile>")));
    CTemplateQpfImport qpf;
    // The literal is split because a hexadecimal escape takes in all hex digits that follow: in
    // "\x05ab" the letters a and b would belong to the escape. Written this way there are three
    // bytes, 05, 'a' and 'b', and the length 3 is passed explicitly.
    ASSERT_NO_FATAL_FAILURE(Prepare(qpf, m_folder.WriteFile("broken.qpf", std::string("\x05" "ab", 3))));
    // The template is a readable one, so the failure can only come from the QPF file.
    qpf.SetTemplateBytes(DriveDcf());
    for (CCANopenParameterImport* job : std::initializer_list<CCANopenParameterImport*>{&xdc, &qpf})
    {
        SCOPED_TRACE(job->GetClassTags());
        ASSERT_NO_FATAL_FAILURE(RunJob(*job));
        EXPECT_EQ(job->GetProcessState(), CParameterProcessBase::kStateFailed);
        EXPECT_TRUE(m_recorder.TakeCommands().empty());
        EXPECT_NE(m_report.GetFileError(), nullptr);
    }
}

TEST_F(CANopenImportJobsTest, ACia311FileOfAnotherToolIsDownloadedWithItsDefaultsOrRefusedWithItsReason)
{
    // Without its string object, whose download is another matter.
    std::string cia311 = ReadText(formatstest::DataPath("xdc/cia311.xdc"));
    // Removes the element from its opening up to and including the next "/>"; the 2 is the length
    // of that ending. This works because the element closes itself and has no child elements.
    const size_t text = cia311.find("<CANopenObject index=\"2001\"");
    ASSERT_NE(text, std::string::npos);
    cia311.erase(text, cia311.find("/>", text) + 2 - text);
    {
        CXdcParameterImport job;
        ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile("axis.xdc", cia311)));
        ASSERT_NO_FATAL_FAILURE(RunJob(job));
        EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded)
            << ::testing::PrintToString(ObjectErrors());
        const auto commands = m_recorder.TakeCommands();
        // The actualValue, else the defaultValue of a readable and writable object ($NODEID is
        // the commissioned node 5); read-only, constant and write-only objects are not written.
        EXPECT_EQ(Writes(commands, 0x1017, 0), std::vector<uint32_t>{1000});
        // A default of $NODEID+0x200 with node 5 gives 0x200 + 5 = 0x205. The second part of the
        // test takes the node away and expects this same expression to be refused.
        EXPECT_EQ(Writes(commands, 0x1400, 1), std::vector<uint32_t>{0x205});
        EXPECT_EQ(Writes(commands, 0x1400, 2), std::vector<uint32_t>{255});
        EXPECT_EQ(Writes(commands, 0x1600, 2), std::vector<uint32_t>{0x60600008});
        // Writes does not extend signs, so a negative 16-bit value appears in its 16-bit form: -5
        // would read as 0xFFFB.
        EXPECT_EQ(Writes(commands, 0x2000, 0), std::vector<uint32_t>{0xFFFB});
        EXPECT_EQ(Writes(commands, 0x6060, 0), std::vector<uint32_t>{1});
        EXPECT_EQ(Writes(commands, 0x6081, 0), std::vector<uint32_t>{0x1000});
        // An object that must not be written is as important as the values above: a write to a
        // read-only entry, such as the count in sub-index 0 of 0x1400, would be an error on a real
        // device.
        for (const auto& [index, subIndex] : std::initializer_list<std::pair<uint16_t, uint8_t>>{
                 {0x1000, 0}, {0x1018, 1}, {0x1400, 0}, {0x2002, 0}, {0x6041, 0}})
        {
            EXPECT_TRUE(Writes(commands, index, subIndex).empty()) << index;
        }
        EXPECT_TRUE(Contains(CommandIds(commands), kStore));
    }
    // A default that names $NODEID in a file that commissions no node: refused before the first
    // write, with the code of a file whose content does not read, where before the import ended
    // with no report line at all.
    std::string nodeless = cia311;
    ASSERT_NE(nodeless.find("nodeID=\"5\" "), std::string::npos);
    // The ten characters are the attribute itself, nodeID="5"; the space after it stays, which XML
    // permits between attributes.
    nodeless.erase(nodeless.find("nodeID=\"5\" "), 10);
    CXdcParameterImport job;
    ASSERT_NO_FATAL_FAILURE(Prepare(job, m_folder.WriteFile("nodeless.xdc", nodeless)));
    ASSERT_NO_FATAL_FAILURE(RunJob(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed);
    // Other commands are allowed here, for instance reads. Only writes are ruled out.
    for (const SRecordedCommand& command : m_recorder.TakeCommands())
    {
        EXPECT_FALSE(IsWriteCommand(command.id)) << command.index;
    }
    // Gathers the codes over all networks, so the comparison demands exactly one error in the
    // entire report, whichever network it is listed under.
    std::vector<uint32_t> codes;
    for (const auto& network : m_report.GetNetworks())
    {
        for (const auto& error : network->GetObjectErrors())
        {
            codes.push_back(error->errorCode);
        }
    }
    EXPECT_EQ(codes, std::vector<uint32_t>{ErrorCode::kBadFileContent});
    EXPECT_EQ(ObjectErrors().size(), 1u);
    // The message must quote the expression from the file, so that a user can find the entry that
    // needs a node number.
    EXPECT_NE(::testing::PrintToString(ObjectErrors()).find("$NODEID+0x200"), std::string::npos)
        << ::testing::PrintToString(ObjectErrors());
}
