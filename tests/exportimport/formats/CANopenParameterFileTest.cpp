/*
 * Tests the common base class of the file formats on its own: what the operations answer when a
 * format does not implement them, how a class name is matched, how version numbers are picked out
 * of comment lines, and which object errors reach a report. A small subclass supplies comment
 * lines from memory, and ReadVersionsFromComments gets at them through the virtual ReadComments,
 * so no file on disk is needed. The error test depends on its order of calls, because an error
 * raised before a report handling is attached is not recorded.
 */
#include "core/error/ErrorCodes.h"
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/CANopenParameterFile.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// A format that overrides nothing but its comments, which the test gives (or none: the read fails).
class CCommentsOnlyFile : public CCANopenParameterFile
{
public:
    // Unset and empty differ: unset makes ReadComments fail, while an empty vector lets it succeed
    // without lines, and ReadVersionsFromComments passes that difference on as 0 or 1.
    std::optional<std::vector<CStdStr>> lines;

    int ReadComments(CParameterProcessBase*, CComments& comments, const std::atomic<int>*) override
    {
        if (!lines)
        {
            return 0;
        }
        for (const CStdStr& line : *lines)
        {
            comments.AddLine(line);
        }
        return 1;
    }
};

// Nonzero lets an operation run. A flag of 0 asks it to stop, so with 1 the zeros expected below
// are refusals and not the effect of a stop.
const std::atomic<int> kRunning{1};

TEST(CANopenParameterFileTest, OperationsAFormatDoesNotOverrideFailAndLeaveTheirRecords)
{
    CCommentsOnlyFile file;
    FileSection::CDeviceInfo device;
    // The records get recognisable values before the calls, so that a base method which cleared or
    // filled its record before failing would show up in the comparisons further down.
    device.VendorNumber = 7;
    CFileInfo info;
    info.FileName = "kept.dcf";
    CToolInfos tools;
    tools.ToolVersion = "1.0";
    CDeviceCommissioning commissioning;
    commissioning.NodeID = 5;
    CObjectDictionary dictionary;

    // The process pointer is null in all these calls, which also holds the base methods to
    // refusing without using it.
    EXPECT_EQ(file.ReadDeviceInfo(nullptr, device, &kRunning), 0);
    EXPECT_EQ(file.WriteDeviceInfo(nullptr, device, &kRunning), 0);
    EXPECT_EQ(file.ReadDeviceFileInfo(nullptr, 0, info, &kRunning), 0);
    EXPECT_EQ(file.ReadFileInfo(nullptr, info, &kRunning), 0);
    EXPECT_EQ(file.WriteFileInfo(nullptr, info, &kRunning), 0);
    EXPECT_EQ(file.ReadToolInfos(nullptr, tools, &kRunning), 0);
    EXPECT_EQ(file.WriteToolInfos(nullptr, tools, &kRunning), 0);
    EXPECT_EQ(file.ReadDeviceCommissioning(nullptr, commissioning, &kRunning), 0);
    EXPECT_EQ(file.WriteDeviceCommissioning(nullptr, commissioning, &kRunning), 0);
    EXPECT_EQ(file.ReadDeviceObjectDictionary(nullptr, 0, dictionary, &kRunning), 0);
    EXPECT_EQ(file.ReadObjectDictionary(nullptr, dictionary, &kRunning), 0);
    EXPECT_EQ(file.WriteObjectDictionary(nullptr, dictionary, &kRunning), 0);
    EXPECT_EQ(device.VendorNumber, 7u);
    EXPECT_EQ(info.FileName, "kept.dcf");
    EXPECT_EQ(tools.ToolVersion, "1.0");
    EXPECT_EQ(commissioning.NodeID, 5);

    // Starting at 9 proves that the output is written. Unlike the reads above, this call succeeds:
    // the base answers that there are no devices.
    uint32_t count = 9;
    EXPECT_EQ(file.GetDeviceCount(count), 1);
    EXPECT_EQ(count, 0u);

    // The subclass replaces ReadComments, so the base behaviour needs a plain object. It succeeds
    // without adding lines, which means that a format without comments is no error.
    CCANopenParameterFile base;
    CComments comments;
    EXPECT_EQ(base.ReadComments(nullptr, comments, &kRunning), 1);
    EXPECT_TRUE(comments.GetLines().empty());
}

TEST(CANopenParameterFileTest, KindTestNeedsTheWholeClassName)
{
    CCANopenParameterFile file;
    // Each class name stands between two hyphens, the derived class first, so that a name can be
    // told from a mere part of one.
    EXPECT_EQ(file.GetClassTags(), "-CCANopenParameterFile-CParameterFile-");
    EXPECT_TRUE(file.IsKindOf("CCANopenParameterFile"));
    EXPECT_TRUE(file.IsKindOf("CParameterFile"));
    // The first is the class name without its last letter, the second without its first. Both
    // occur in the tags as plain substrings, so a search that ignored the hyphens would accept
    // them.
    EXPECT_FALSE(file.IsKindOf("CCANopenParameterFil"));
    EXPECT_FALSE(file.IsKindOf("CANopenParameterFile"));
}

TEST(CANopenParameterFileTest, VersionsFromCommentsTakeOnlyNumbersOfAtMostFourDigits)
{
    struct Case
    {
        std::optional<std::vector<CStdStr>> lines;
        int result;
        uint16_t software, hardware, applicationNumber, applicationVersion;
    };
    // Numbers are hexadecimal with or without the prefix: "605 " gives 0x0605. The last two rows
    // leave the outputs alike and differ only in the result, since having no comment lines is a
    // success and a failed ReadComments is not.
    const Case cases[] = {
        {std::vector<CStdStr>{"Software Version:    0x2126", "Hardware Version:    0x0605",
                              "Application Number:  0x0001", "Application Version: 0x0002"},
         1, 0x2126, 0x0605, 0x0001, 0x0002},
        // Five digits refused, no blank and no "0x" taken, a bad or missing number keeps its output.
        {std::vector<CStdStr>{"Software Version: 21260", "Hardware Version:605 ", "Application Number:  zz"}, 1,
         0x1111, 0x0605, 0x3333, 0x4444},
        {std::vector<CStdStr>{}, 1, 0x1111, 0x2222, 0x3333, 0x4444},
        {std::nullopt, 0, 0x1111, 0x2222, 0x3333, 0x4444},
    };
    for (const Case& c : cases)
    {
        CCommentsOnlyFile file;
        file.lines = c.lines;
        // Four different start values tell an output that was left alone from one that received
        // the number of another line.
        uint16_t software = 0x1111, hardware = 0x2222, applicationNumber = 0x3333, applicationVersion = 0x4444;
        EXPECT_EQ(file.ReadVersionsFromComments(software, hardware, applicationNumber, applicationVersion), c.result);
        EXPECT_EQ(software, c.software);
        EXPECT_EQ(hardware, c.hardware);
        EXPECT_EQ(applicationNumber, c.applicationNumber);
        EXPECT_EQ(applicationVersion, c.applicationVersion);
    }
}

TEST(CANopenParameterFileTest, ObjectErrorsCarryTheEntryAndTheValueOnlyForFileWrites)
{
    CCANopenParameterFile file;
    CObjectEntry entry;
    entry.SetIndex(0x6040);
    entry.SetSubIndex(3);
    entry.SetName("Controlword");
    entry.SetDataType(0x0006);
    ASSERT_TRUE(entry.SetValueText("0x000F"));

    // Without a report handling the call returns 0, and this error is not among the three counted
    // below.
    EXPECT_EQ(file.ReportObjectError(CCANopenParameterFile::kObjectErrorWritingFile, &entry, "x"), 0);

    CParameterExportImportReportHandling report;
    file.SetReportHandling(&report);
    // A null entry is refused even with a report attached, so it adds nothing to the count either.
    EXPECT_EQ(file.ReportObjectError(CCANopenParameterFile::kObjectErrorWritingFile, nullptr, "x"), 0);
    EXPECT_EQ(file.ReportObjectError(CCANopenParameterFile::kObjectErrorWritingFile, &entry, "write"), 1);
    EXPECT_EQ(file.ReportObjectError(CCANopenParameterFile::kObjectErrorReadingFile, &entry, "read"), 1);
    EXPECT_EQ(file.ReportStructuredObjectError(&entry, "built"), 1);

    // The test opens no network itself, yet the three accepted errors end up together in a single
    // one.
    ASSERT_EQ(report.GetNetworks().size(), 1u);
    const auto& errors = report.GetNetworks().front()->GetObjectErrors();
    ASSERT_EQ(errors.size(), 3u);
    // The expected text is taken from the entry, so the test does not depend on how 0x000F is
    // formatted.
    CStdStr value;
    entry.GetValueText(&value);
    EXPECT_EQ(errors[0]->kind, 3);
    EXPECT_EQ(errors[0]->index, 0x6040);
    EXPECT_EQ(errors[0]->subIndex, 3);
    EXPECT_EQ(errors[0]->parameterName, "Controlword");
    EXPECT_EQ(errors[0]->value, value);
    EXPECT_FALSE(value.empty());
    // The codes name the cause: a file not written, a file's content not read.
    EXPECT_EQ(errors[0]->errorCode, ErrorCode::kFailedSavingData);
    // The read error leaves the value empty although the same entry holds one; kind 4 marks it as
    // a read, where the write above had kind 3.
    EXPECT_EQ(errors[1]->kind, 4);
    EXPECT_TRUE(errors[1]->value.empty());
    EXPECT_EQ(errors[1]->errorCode, ErrorCode::kBadFileContent);
    // Sorted by subindex: the structured error's 255 comes last.
    EXPECT_EQ(errors[2]->kind, 4);
    EXPECT_EQ(errors[2]->subIndex, 255);
    EXPECT_EQ(errors[2]->errorCode, ErrorCode::kBadFileContent);
    EXPECT_EQ(errors[2]->errorDescription, "built");
}
}
