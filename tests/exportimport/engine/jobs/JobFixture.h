// What the job tests share: a CANopen device on a recording in-memory model with its wrapper,
// report, factory and callback; a DCF template of a small drive; reading a written DCF with
// python3's configparser; and the command ids the tests look for in the command log.
#pragma once

#include "core/command/KmxCommandIds.h"
#include "exportimport/engine/ExportImportCommunicationWrapper.h"
#include "exportimport/engine/ParameterExportImportFactory.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "tests/exportimport/engine/ObjectDeviceModel.h"
#include "tests/exportimport/engine/ObjectEntries.h"
#include "tests/exportimport/engine/RecordingCommunicationModel.h"
#include "tests/exportimport/engine/TestJobs.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace jobstest
{
// ReadDcfWithPython starts the interpreter by this full path, so the tests that read a DCF back
// depend on python3 being installed exactly here.
constexpr const char* kPython = "/usr/bin/python3";

// A DCF of a small drive (the objects of the simulated Kora4 among them): the device type (read
// only), two gains and the mode of operation, with the sections a template carries beside them.
inline std::string DriveDcf(const std::string& softwareVersion = "0x0170", const std::string& gainValue = "")
{
    // An empty gainValue leaves the line out altogether, so [3001sub1] then carries just its
    // DefaultValue of 100. With "2000" the section ends in "ParameterValue=2000".
    const std::string gain = gainValue.empty() ? "" : "ParameterValue=" + gainValue + "\r\n";
    // The counts in the text are written by hand and have to agree with what follows them:
    // SupportedObjects with the numbered list below it, and SubNumber=3 with sub0, sub1 and sub2.
    // An object added here needs its count, its list entry and its section changed together.
    return ";*****************************************************************\r\n"
           "; Template of a small drive\r\n"
           ";*****************************************************************\r\n"
           "\r\n"
           "[FileInfo]\r\nFileName=drive.dcf\r\nFileVersion=1\r\nFileRevision=2\r\nEDSVersion=4.0\r\n"
           "Description=Template\r\nCreationTime=09:00AM\r\nCreationDate=01-02-2024\r\nCreatedBy=Maker\r\n"
           "ModificationTime=09:00AM\r\nModificationDate=01-02-2024\r\nModifiedBy=Maker\r\n\r\n"
           "[DeviceInfo]\r\nVendorName=Zelto\r\nVendorNumber=0x000000FB\r\nProductName=Small drive\r\n"
           "ProductNumber=0x06050001\r\nRevisionNumber=0x01700000\r\nOrderCode=4711\r\nBaudRate_1000=1\r\n"
           "BaudRate_800=0\r\nBaudRate_500=1\r\nBaudRate_250=1\r\nBaudRate_125=1\r\nBaudRate_50=0\r\n"
           "BaudRate_20=0\r\nBaudRate_10=0\r\nSimpleBootUpMaster=0\r\nSimpleBootUpSlave=1\r\nGranularity=8\r\n"
           "DynamicChannelsSupported=0\r\nGroupMessaging=0\r\nNrOfRXPDO=4\r\nNrOfTXPDO=4\r\nLSS_Supported=0\r\n\r\n"
           "[DummyUsage]\r\nDummy0001=0\r\nDummy0002=1\r\n\r\n"
           "[Comments]\r\nLines=2\r\nLine1=Software Version: " +
           softwareVersion +
           "\r\nLine2=Hardware Version: 0x0402\r\n\r\n"
           "[MandatoryObjects]\r\nSupportedObjects=1\r\n1=0x1000\r\n\r\n"
           "[1000]\r\nParameterName=Device Type\r\nObjectType=0x7\r\nDataType=0x0007\r\nAccessType=ro\r\n"
           "DefaultValue=0x00020192\r\nPDOMapping=0\r\n\r\n"
           "[OptionalObjects]\r\nSupportedObjects=1\r\n1=0x6060\r\n\r\n"
           "[6060]\r\nParameterName=Modes of Operation\r\nObjectType=0x7\r\nDataType=0x0002\r\nAccessType=rw\r\n"
           "DefaultValue=1\r\nPDOMapping=1\r\n\r\n"
           "[ManufacturerObjects]\r\nSupportedObjects=1\r\n1=0x3001\r\n\r\n"
           "[3001]\r\nSubNumber=3\r\nParameterName=Gains\r\nObjectType=0x9\r\n\r\n"
           "[3001sub0]\r\nParameterName=Number of Entries\r\nDataType=0x0005\r\nAccessType=ro\r\n"
           "DefaultValue=2\r\nPDOMapping=0\r\n\r\n"
           "[3001sub1]\r\nParameterName=Position Gain\r\nDataType=0x0007\r\nAccessType=rw\r\n"
           "DefaultValue=100\r\nPDOMapping=0\r\n" +
           gain +
           "\r\n"
           "[3001sub2]\r\nParameterName=Speed Gain\r\nDataType=0x0007\r\nAccessType=rw\r\n"
           "DefaultValue=7\r\nPDOMapping=0\r\n\r\n";
}

// The sections of a DCF as python3's configparser reads it (Windows-1252): section -> key -> value.
using SIniSections = std::map<std::string, std::map<std::string, std::string>>;
// Runs a small script that prints one line "section, tab, key, tab, value" for each key, then
// splits that output into the map. If the script fails, a test failure is recorded and the map is
// empty, so callers check for empty before they use at(), which would throw. A section without
// keys prints no line and is therefore missing from the result.
inline SIniSections ReadDcfWithPython(const std::string& path)
{
    CTemporaryFolder folder;
    // optionxform = str keeps the case of the keys, which configparser would otherwise turn to
    // lower case, so a lookup of "ParameterValue" would find nothing. With strict=False a repeated
    // section or key is merged instead of raising, and without interpolation a percent sign in a
    // value stays as it is. The output is UTF-8, so a character beyond ASCII arrives here in
    // another encoding than in the DCF.
    const std::string script = folder.WriteFile("read.py", R"(import configparser, sys
parser = configparser.ConfigParser(strict=False, interpolation=None, delimiters=("=",),
                                   comment_prefixes=(";",), default_section="\x00none")
parser.optionxform = str
with open(sys.argv[1], encoding="cp1252", newline="") as stream:
    parser.read_file(stream)
out = []
for section in parser.sections():
    for key, value in parser.items(section, raw=True):
        out.append(section + "\t" + key + "\t" + value)
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
)");
    SIniSections sections;
    if (RunTool({kPython, script, path}, folder.PathOf("out"), folder.PathOf("err")) != 0)
    {
        // ADD_FAILURE is used because the ASSERT macros return without a value and cannot stand in
        // a function that returns a map.
        ADD_FAILURE() << "configparser: " << folder.ReadFile("err");
        return sections;
    }
    const std::string output = folder.ReadFile("out");
    size_t start = 0;
    // Each pass takes one line that ends in a newline. The script appends a final newline, so the
    // last entry is seen too.
    for (size_t end = output.find('\n'); end != std::string::npos; start = end + 1, end = output.find('\n', start))
    {
        const std::string line = output.substr(start, end - start);
        // Just the first two tabs divide the line, so a tab inside a value is kept. For
        // "2000\tParameterValue\t1500" tab1 is 4 and tab2 is 19, which gives a key of 14
        // characters from position 5. Without any tab, tab1 + 1 wraps to 0, the second search
        // fails as well, and the line is skipped.
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 != std::string::npos && tab2 != std::string::npos)
        {
            sections[line.substr(0, tab1)][line.substr(tab1 + 1, tab2 - tab1 - 1)] = line.substr(tab2 + 1);
        }
    }
    return sections;
}

// The ids of the commands in the log, in order.
inline std::vector<uint32_t> CommandIds(const std::vector<SRecordedCommand>& commands)
{
    std::vector<uint32_t> ids;
    for (const SRecordedCommand& command : commands)
    {
        ids.push_back(command.id);
    }
    return ids;
}

// Tests use the count to show that a job which failed early had changed nothing on the device;
// IsWriteCommand decides what counts as a write.
inline size_t CountWrites(const std::vector<SRecordedCommand>& commands)
{
    size_t writes = 0;
    for (const SRecordedCommand& command : commands)
    {
        writes += IsWriteCommand(command.id) ? 1 : 0;
    }
    return writes;
}

inline bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A CANopen device on the recording model, and what a job run needs around it.
class CJobFixture : public ::testing::Test
{
protected:
    // Fills the model before the wrapper is connected. The values differ from the defaults in
    // DriveDcf where they can be written: the mode is 3 against 1, and the gains are 2000 and 4000
    // against 100 and 7. A test can so tell a value read from the device from one taken out of the
    // template.
    void SetUp() override
    {
        m_model.m_nodeId = 5;
        m_model.SetObject(0x1000, 0, LittleEndian(0x00020192, 4));
        m_model.SetObject(0x6060, 0, {3});
        m_model.SetObject(0x3001, 0, {2});
        m_model.SetObject(0x3001, 1, LittleEndian(2000, 4));
        m_model.SetObject(0x3001, 2, LittleEndian(4000, 4));
        // The wrapper is given the recorder, not the model behind it, so what goes through the
        // wrapper lands in the command log. Looking at m_model directly leaves no trace there.
        m_wrapper.SetCommunicationModel(&m_recorder);
        m_wrapper.SetHandle(0x40001);
        m_device.SetCommunication(&m_wrapper);
        m_factory.SetFileAuthor("Ann Author");
        m_factory.SetFileDescription("Drive settings");
    }

    // Starts the job and waits (bounded) until it has ended.
    static void RunJob(CParameterProcessBase& job)
    {
        // A failed ASSERT leaves RunJob but not the test that called it, so callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(job.Start(), 1);
        ASSERT_TRUE(enginetest::WaitUntilEnded(job));
        // Stop has to come after the wait; before it, the run could be cut short and the test
        // would see a stopped job.
        job.Stop();
    }

    // The object errors of every network, as "kind index.sub".
    std::vector<std::string> ObjectErrors() const
    {
        std::vector<std::string> errors;
        for (const auto& network : m_report.GetNetworks())
        {
            for (const auto& error : network->GetObjectErrors())
            {
                CStdStr text;
                // The index is printed as four hex digits and the subindex in decimal: kind 4,
                // index 0xFFFF and subindex 255 give "4 FFFF.255" followed by the description.
                text.Format("%d %04X.%u %s", error->kind, error->index, error->subIndex,
                            error->errorDescription.c_str());
                errors.push_back(text);
            }
        }
        return errors;
    }

public:
    // Declared ahead of m_recorder, which is constructed with a reference to it. Members are
    // destroyed in reverse order, so the device goes before the wrapper, and the wrapper before
    // the recorder and the model.
    CObjectDeviceModel m_model;

protected:
    CRecordingCommunicationModel m_recorder{m_model};
    CExportImportCommunicationWrapper m_wrapper;
    CParameterExportImportReportHandling m_report;
    CParameterExportImportFactory m_factory;
    CCANopenParameterDevice m_device;
    enginetest::CRecordingCallback m_callback;
    CTemporaryFolder m_folder;
};
} // namespace jobstest
