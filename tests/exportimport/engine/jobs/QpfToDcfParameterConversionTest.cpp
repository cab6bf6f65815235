/*
 * Builds Qpf files byte by byte, converts them with the job and reads the resulting DCF back
 * through python3. The template comes from a provider that is asked with the four versions in the
 * Qpf header, and the values of the Qpf records are then filled into it. SQpfBench holds the
 * device, the folder and the provider's template; a test calls its Prepare and then either runs
 * the job or calls PrepareStart itself. The tests cover a full conversion with and without a
 * connected device, the two ways in which the start fails, and a value that a DCF cannot hold.
 */
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/devices/CANopenParameterDevice.h"
#include "exportimport/engine/jobs/QpfToDcfParameterConversion.h"
#include "tests/exportimport/engine/JobBench.h"
#include "tests/exportimport/engine/jobs/JobFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using jobtest::SJobBench;

namespace
{
// An archive text of 8-bit characters: its length in one byte, then the characters.
std::string Text(const std::string& text)
{
    // The single length byte limits a text to 255 characters. Text("RW") gives the bytes 02 52 57,
    // and an empty text is one zero byte.
    return std::string(1, static_cast<char>(text.size())) + text;
}

std::string Little(uint32_t value, int bytes)
{
    std::string text;
    for (int position = 0; position < bytes; ++position)
    {
        // The lowest byte goes first: Little(0x2126, 2) gives 26 21. The count must not exceed 4,
        // as a shift by 32 bits or more is undefined for a uint32_t.
        text += static_cast<char>(value >> (8 * position));
    }
    return text;
}

// A Qpf file of the versions 0x2126, 0x0605, 1, 2 holding three values, and with writeOnly a
// fourth of the write-only object 0x2002.
std::string QpfFile(bool writeOnly = false)
{
    // The fields follow each other without separators, so a wrong width or a missing text shifts
    // everything behind it. The four versions stand in the order in which the provider is later
    // asked for them.
    std::string bytes = Text("Tool 4.2") + Little(5, 1) + Text("05.03.2024 14:07") + Text("") + Little(0, 4) +
                        Little(0x2126, 2) + Little(0x0605, 2) + Little(1, 2) + Little(2, 2) + Text("Author") +
                        Text("Gains");
    const struct
    {
        uint16_t index;
        const char* name;
        uint16_t type;
        const char* access;
        // The value is stored as text whatever its type, in hex as well as in decimal. The type
        // numbers match the DataType of the same objects in kTemplate, for example 4 for 0x2001.
        const char* value;
    } records[] = {{0x1000, "Device Type", 7, "RO", "0x00020192"},
                   {0x2000, "Speed", 6, "RW", "1500"},
                   {0x2001, "Offset", 4, "RW", "-42"},
                   {0x2002, "Command", 6, "WO", "7"}};
    for (const auto& record : records)
    {
        // Leaving a record out needs no other change, because the bytes before the records are the
        // same for three and for four of them.
        if (record.index == 0x2002 && !writeOnly)
        {
            continue;
        }
        bytes += Little(record.index, 2) + Little(0, 1) + Text(record.name) + Little(record.type, 2) +
                 Text(record.access) + Text(record.value);
    }
    return bytes;
}

// The DCF template of the device: the three objects, without values.
const char* const kTemplate = "[FileInfo]\r\nFileName=template.dcf\r\nDescription=Template\r\n"
                              "FileVersion=1\r\nFileRevision=2\r\nEDSVersion=4.0\r\nCreationTime=09:00AM\r\nCreationDate=01-02-2024\r\nCreatedBy=Maker\r\nModificationTime=09:00AM\r\nModificationDate=01-02-2024\r\nModifiedBy=Maker\r\n\r\n"
                              "[DeviceInfo]\r\nVendorName=Maker\r\nProductName=Drive\r\n\r\n"
                              "[MandatoryObjects]\r\nSupportedObjects=1\r\n1=0x1000\r\n\r\n"
                              "[1000]\r\nParameterName=Device Type\r\nObjectType=0x7\r\nDataType=0x0007\r\n"
                              "AccessType=ro\r\nDefaultValue=0\r\nPDOMapping=0\r\n\r\n"
                              "[ManufacturerObjects]\r\nSupportedObjects=2\r\n1=0x2000\r\n2=0x2001\r\n\r\n"
                              "[2000]\r\nParameterName=Speed\r\nObjectType=0x7\r\nDataType=0x0006\r\n"
                              "AccessType=rw\r\nDefaultValue=0\r\nPDOMapping=0\r\n\r\n"
                              "[2001]\r\nParameterName=Offset\r\nObjectType=0x7\r\nDataType=0x0004\r\n"
                              "AccessType=rw\r\nDefaultValue=0\r\nPDOMapping=0\r\n";

// The template with the write-only object 0x2002 added.
std::string TemplateWithWriteOnlyObject()
{
    std::string text = kTemplate;
    const std::string list = "SupportedObjects=2\r\n1=0x2000\r\n2=0x2001\r\n";
    // The searched text has to match kTemplate to the letter. If it does not, find returns npos
    // and replace throws out_of_range.
    text.replace(text.find(list), list.size(), "SupportedObjects=3\r\n1=0x2000\r\n2=0x2001\r\n3=0x2002\r\n");
    // The template ends with a single line end, so the extra one in front leaves a blank line
    // before the new section.
    return text + "\r\n[2002]\r\nParameterName=Command\r\nObjectType=0x7\r\nDataType=0x0006\r\nAccessType=wo\r\n"
                  "PDOMapping=0\r\n";
}

// Holds a description of the device's versions as an XDD and its template as a DCF, and records
// the kinds it is asked for.
class CBothKindsProvider : public CApplicationAdjustment
{
public:
    // Answers with success too, so a job that asked for the XDD first would get one, and the entry
    // in asked would give it away.
    int GetXddTemplate(uint16_t, uint16_t, uint16_t, uint16_t, CMemFile* file) override
    {
        return Answer("xdd", "<?xml version=\"1.0\"?><ISO15745ProfileContainer/>", file);
    }
    int GetDcfTemplate(uint16_t, uint16_t, uint16_t, uint16_t, CMemFile* file) override
    {
        return Answer("dcf", TemplateWithWriteOnlyObject(), file);
    }

    std::vector<std::string> asked;

private:
    int Answer(const char* kind, const std::string& text, CMemFile* file)
    {
        // The kind is recorded before the file is written, and the versions play no part in the
        // answer.
        asked.push_back(kind);
        file->Write(text.data(), text.size());
        return 1;
    }
};

// A DCF number in any of its forms.
uint32_t Number(const std::string& text)
{
    // Base 0 lets the prefix decide: "0x05DC" and "1500" give the same number, while a leading
    // zero means octal. A text that is no number throws. The cast keeps 32 bits, so "-42" and
    // "0xFFFFFFD6" come out alike.
    return static_cast<uint32_t>(std::stoul(text, nullptr, 0));
}

// The device starts without communication, so a test that wants the device's settings in the DCF
// has to connect it first.
struct SQpfBench : SJobBench
{
    SQpfBench()
    {
        provider.kind = "dcf";
        provider.text = kTemplate;
        factory.SetFileAuthor("Converter");
    }

    // Source and target share the bench's folder. Factory and report are not set here, so a test
    // that does not go through Run sets them itself.
    void Prepare(CQpfToDcfParameterConversion& job, const std::string& qpf)
    {
        job.SetSourceFileName(folder.WriteFile("source.qpf", qpf));
        job.SetTargetFileName(folder.PathOf("out.dcf"));
        job.SetParameterDevice(&device);
    }

    CCANopenParameterDevice device;
    CTemporaryFolder folder;
};
} // namespace

TEST(QpfToDcfParameterConversion, TheQpfValuesFillTheTemplateOfItsVersions)
{
    struct SCase
    {
        const char* name;
        bool communication;
        const char* nodeId;
    };
    const SCase cases[] = {
        {"with the device's settings", true, "1"},
        {"without them", false, "0"},
    };
    for (const SCase& test : cases)
    {
        // A new bench for each case keeps the provider's list of requests and the folder empty at
        // the start, which the check for exactly one request relies on.
        SQpfBench bench;
        if (test.communication)
        {
            bench.device.SetCommunication(&bench.wrapper);
        }
        CQpfToDcfParameterConversion job;
        bench.Prepare(job, QpfFile());
        ASSERT_TRUE(bench.Run(job)) << test.name;
        EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded)
            << test.name << " " << ::testing::PrintToString(jobtest::ReportTexts(bench.report));
        ASSERT_EQ(bench.provider.asked.size(), 1u) << test.name;
        // The order is that of the Qpf header: 0x2126, 0x0605, 1, 2.
        EXPECT_EQ(bench.provider.asked[0], (std::array<uint16_t, 4>{0x2126, 0x0605, 1, 2})) << test.name;

        const auto dcf = jobstest::ReadDcfWithPython(bench.folder.PathOf("out.dcf"));
        // Stops the test here if nothing could be read, since at() below would throw on a missing
        // section.
        ASSERT_FALSE(dcf.empty()) << test.name;
        EXPECT_EQ(Number(dcf.at("2000").at("ParameterValue")), 1500u) << test.name;
        // The number is read as unsigned 32 bits and turned back into a signed one, so 0xFFFFFFD6
        // counts as -42.
        EXPECT_EQ(static_cast<int32_t>(Number(dcf.at("2001").at("ParameterValue"))), -42) << test.name;
        EXPECT_EQ(Number(dcf.at("1000").at("ParameterValue")), 0x00020192u) << test.name;
        // The template says "template.dcf" and "Maker", so these two keys show that the job
        // replaces the file name and the author.
        EXPECT_EQ(dcf.at("FileInfo").at("FileName"), "out.dcf") << test.name;
        EXPECT_EQ(dcf.at("FileInfo").at("CreatedBy"), "Converter") << test.name;
        EXPECT_EQ(dcf.at("FileInfo").at("FileRevision"), "2") << test.name << ": the template's other keys stay";
        EXPECT_EQ(dcf.at("DeviceInfo").at("ProductName"), "Drive") << test.name;
        // The template has no ToolInfos section; the conversion adds it. The same goes for
        // DeviceComissioning, which has to be looked up in just this spelling.
        EXPECT_FALSE(dcf.at("ToolInfos").at("ToolVersion").empty()) << test.name;
        EXPECT_EQ(dcf.at("DeviceComissioning").at("NodeID"), test.nodeId) << test.name;
        // Without communication the name stays empty, and that is what the DCF is then expected to
        // hold.
        CStdStr nodeName;
        if (test.communication)
        {
            bench.wrapper.GetDeviceName(nodeName);
        }
        EXPECT_EQ(dcf.at("DeviceComissioning").at("NodeName"), nodeName) << test.name;
        EXPECT_EQ(dcf.at("DeviceComissioning").at("LSS_SerialNumber"), "0x00000000") << test.name;
    }
}

TEST(QpfToDcfParameterConversion, WithoutItsQpfOrTemplateTheJobDoesNotStart)
{
    struct SCase
    {
        const char* name;
        std::string qpf;
        const char* templateText;
    };
    const SCase cases[] = {
        {"a truncated Qpf", QpfFile().substr(0, 12), kTemplate},
        {"no template for its versions", QpfFile(), ""},
    };
    for (const SCase& test : cases)
    {
        SQpfBench bench;
        bench.provider.text = test.templateText;
        CQpfToDcfParameterConversion job;
        bench.Prepare(job, test.qpf);
        // This test calls PrepareStart directly instead of the bench's Run, so it hands over
        // factory and report itself.
        job.SetFactory(&bench.factory);
        job.SetReportHandling(&bench.report);
        EXPECT_EQ(job.PrepareStart(), 0) << test.name;
        EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateFailed) << test.name;
        // A start that fails must not leave an empty or half-written target behind.
        EXPECT_FALSE(std::filesystem::exists(bench.folder.PathOf("out.dcf"))) << test.name;
        // A file that does not load, or a template that cannot be had, is the report's file error.
        ASSERT_NE(bench.report.GetFileError(), nullptr) << test.name;
        // Both sides are true or both false. With the complete Qpf the error has to begin with the
        // text about the template; with the one of 12 bytes it must not, because the file itself
        // failed to load.
        EXPECT_EQ(bench.report.GetFileError()->GetDescription().find("No template file for ") == 0,
                  test.qpf.size() != 12)
            << test.name << ": " << bench.report.GetFileError()->GetDescription();
    }
}

// The conversion fills the device's DCF template, also where the device has an XDD, which would
// come first for a job that names no template type. The value of a write-only object, which a
// DCF does not hold, is a report line; the job still succeeds.
TEST(QpfToDcfParameterConversion, TheTemplateIsTheDevicesDcfAndAWriteOnlyValueIsReported)
{
    SQpfBench bench;
    CBothKindsProvider provider;
    // Replaces the provider for this test, so the template comes from the object that can answer
    // for both kinds.
    bench.factory.SetApplicationAdjustment(&provider);
    CQpfToDcfParameterConversion job;
    bench.Prepare(job, QpfFile(true));
    ASSERT_TRUE(bench.Run(job));
    EXPECT_EQ(job.GetProcessState(), CParameterProcessBase::kStateSucceeded)
        << ::testing::PrintToString(jobtest::ReportTexts(bench.report));
    EXPECT_EQ(provider.asked, std::vector<std::string>{"dcf"});
    const auto dcf = jobstest::ReadDcfWithPython(bench.folder.PathOf("out.dcf"));
    ASSERT_FALSE(dcf.empty());
    EXPECT_EQ(Number(dcf.at("2000").at("ParameterValue")), 1500u);
    // The section of the object is still there, otherwise at() would throw; just its value is
    // missing.
    EXPECT_EQ(dcf.at("2002").count("ParameterValue"), 0u);
    EXPECT_EQ(jobtest::ReportTexts(bench.report),
              std::vector<std::string>{"3 2002.0 Write-only object: its value is not written"});
    const auto errors = bench.ObjectErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->parameterName, "Command");
    // Looks for the digit alone, so the check holds whether the report spells the value "7" or in
    // hex.
    EXPECT_NE(errors[0]->value.find('7'), std::string::npos) << errors[0]->value;
}
