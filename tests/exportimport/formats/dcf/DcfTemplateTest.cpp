/*
 * Tests what CDcfParameterFile does to a document that was loaded beforehand. LoadBytes fills the
 * document, the Write calls change it in memory, and StoreBytes turns it into bytes, so a load
 * comes before any write. Results are checked as section order, single keys or the whole stored
 * text. Where a test looks at failures, a report handling is attached before the write, and the
 * errors are read from its networks afterwards.
 */
#include "core/od/ObjectEntryIterator.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "support/ScopedTimeZone.h"
#include "tests/exportimport/formats/dcf/DcfTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>

namespace
{
using dcftest::Bytes;

// The names come in the order the sections have in the document. Tests compare that order to see
// where a new section landed, so the result must not be sorted.
std::vector<CStdStr> SectionNames(const CDcfParameterFile& file)
{
    std::vector<CStdStr> names;
    file.GetDocument()->GetSectionNames("", &names);
    return names;
}

// The plain entry of the dictionary at index and subindex, which the test expects to be there.
CObjectEntry& EntryAt(CObjectDictionary& dictionary, uint16_t index, uint8_t subIndex)
{
    CObjectEntry* entry = dictionary.FindEntry(index, subIndex);
    if (entry == nullptr)
    {
        // ADD_FAILURE marks the test as failed and lets it go on. The ASSERT macros are no choice
        // here, because they return without a value and this function has to return a reference.
        ADD_FAILURE() << std::hex << index << "sub" << static_cast<unsigned>(subIndex) << " missing";
        // Static, so that the returned reference outlives the call. Every miss shares this one
        // entry, so a value set through it is still there at the next miss.
        static CObjectEntry none;
        return none;
    }
    return *entry;
}

TEST(DcfTemplate, AnUpdatedTemplateIsTheGoldenFileByteForByte)
{
    // The engine's road of an upload against a template: read, fill with the device's values,
    // write back into the same document, store.
    const CScopedTimeZone utc("UTC0");
    // Declared before the file and therefore destroyed after it, so the pointer given to
    // SetReportHandling stays valid as long as the file exists.
    CParameterExportImportReportHandling report;
    CDcfParameterFile file;
    file.SetReportHandling(&report);
    ASSERT_TRUE(dcftest::LoadBytes(file, dcftest::ReadBytes(dcftest::SourcePath("golden/template.eds"))));
    CFileInfo info;
    CObjectDictionary dictionary;
    // Reading comes first because the same record and dictionary are written back later: whatever
    // is not set below returns to the document as it was read.
    ASSERT_TRUE(file.ReadFileInfo(nullptr, info, nullptr));
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, nullptr));
    EntryAt(dictionary, 0x1000, 0).SetValueText("0x00020192");
    EntryAt(dictionary, 0x1018, 0).SetValueText("1");
    EntryAt(dictionary, 0x1018, 1).SetValueText("0xFB");
    EntryAt(dictionary, 0x1003, 1).SetValueText("0x00001000");
    EntryAt(dictionary, 0x1003, 2).SetValueText("0x00002000");
    EntryAt(dictionary, 0x2000, 0).SetValueText("-5");
    info.SetFileName("device.dcf");
    info.SetModifiedBy("Uploader");
    // One moment goes to both the time and the date setter. With the zone fixed above, the golden
    // text does not depend on where the test runs.
    const int64_t now = 1710428700;  // 14 March 2024, 15:05 UTC
    info.SetModificationTime(&now);
    info.SetModificationDate(&now);
    CToolInfos tools;
    tools.SetToolVersion("Tarvex Library 1.0.0.0");
    CDeviceCommissioning commissioning;
    commissioning.NodeID = 5;
    commissioning.SetNodeName("Axis 1");
    commissioning.Baudrate = 500;
    ASSERT_TRUE(file.WriteFileInfo(nullptr, info, nullptr));
    ASSERT_TRUE(file.WriteToolInfos(nullptr, tools, nullptr));
    ASSERT_TRUE(file.WriteDeviceCommissioning(nullptr, commissioning, nullptr));
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, nullptr));
    const std::string written = dcftest::StoreBytes(file);
    const std::string golden = dcftest::ReadBytes(dcftest::SourcePath("golden/template-updated.dcf"));
    // On a difference the written bytes are kept in the build directory, to be compared with the
    // golden file by a tool. Binary mode keeps the CR LF line ends as they are.
    if (written != golden)
    {
        std::ofstream(std::string(TARVEX_TEST_BINARY_DIR) + "/template-updated.dcf", std::ios::binary) << written;
    }
    EXPECT_EQ(written, golden) << "written into " << TARVEX_TEST_BINARY_DIR << "/template-updated.dcf";
    // No network at all and a first network without content both count as nothing reported. The
    // first half also guards the index in the second.
    EXPECT_TRUE(report.GetNetworks().empty() || !report.GetNetworks()[0]->HasContent());

    // Read again: the template's objects with the values, the array now explicit.
    CDcfParameterFile reread;
    ASSERT_TRUE(dcftest::LoadBytes(reread, written));
    CDcfParameterFile original;
    ASSERT_TRUE(dcftest::LoadBytes(original, dcftest::ReadBytes(dcftest::SourcePath("golden/template.eds"))));
    const std::vector<CStdStr> rereadSections = SectionNames(reread);
    // Checked in one direction only: each section of the template must survive, while the written
    // file may have more, since the array gains a section per element.
    for (const CStdStr& name : SectionNames(original))
    {
        EXPECT_NE(std::find(rereadSections.begin(), rereadSections.end(), name), rereadSections.end()) << name;
    }
    CObjectDictionary values;
    ASSERT_TRUE(reread.ReadObjectDictionary(nullptr, values, nullptr));
    ASSERT_EQ(values.GetEntries().size(), dictionary.GetEntries().size());
    EXPECT_EQ(EntryAt(values, 0x1003, 0).m_parameterName, "Internal Object Number of Entries");
    // The same six entries that were set above. Their value bytes are compared, not their texts,
    // so a different spelling of the same number would still pass.
    for (const auto& [index, sub] : std::vector<std::pair<uint16_t, uint8_t>>{
             {0x1000, 0}, {0x1018, 0}, {0x1018, 1}, {0x1003, 1}, {0x1003, 2}, {0x2000, 0}})
    {
        EXPECT_EQ(EntryAt(values, index, sub).m_value, EntryAt(dictionary, index, sub).m_value)
            << std::hex << index << "sub" << static_cast<unsigned>(sub);
        EXPECT_EQ(EntryAt(values, index, sub).m_parameterName, EntryAt(dictionary, index, sub).m_parameterName);
    }
}

TEST(DcfTemplate, ACompactArrayBecomesExplicitSectionsInItsPlace)
{
    // Seventeen elements: sub-sections sub1 to subF, sub10 and sub11; the array stands first of
    // all, with no section before it, and has no ObjectType, which the reader takes as 7. Its own
    // ParameterValue is every element's.
    CDcfParameterFile file;
    ASSERT_TRUE(dcftest::LoadBytes(
        file, ";head\n[1003]\nCompactSubObj=17\nParameterName=Error\nDataType=0x7\nParameterValue=9\n[Next]\nk=v\n"));
    CObjectDictionary dictionary;
    // The dictionary is empty, so the expansion is driven by the document alone and happens
    // without an entry for 1003.
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, nullptr));
    std::vector<CStdStr> expected = {"1003"};
    // The loop includes 17 because sub0 precedes the elements, which gives 18 names. %X writes sub
    // 10 as 1003subA, 16 as 1003sub10 and 17 as 1003sub11.
    for (unsigned sub = 0; sub <= 17; ++sub)
    {
        CStdStr name;
        name.Format("1003sub%X", sub);
        expected.push_back(name);
    }
    expected.push_back("Next");
    EXPECT_EQ(SectionNames(file), expected);
    CStdStr value;
    // SubNumber counts sub0 as well: 17 elements and the count entry make 18, in decimal.
    EXPECT_TRUE(file.GetDocument()->GetValue("1003", "SubNumber", &value));
    EXPECT_EQ(value, "18");
    EXPECT_TRUE(file.GetDocument()->GetValue("1003", "ObjectType", &value));
    EXPECT_EQ(value, "7");
    // The section name is hexadecimal and the generated parameter name decimal, so 1003sub11 is
    // element 17 and is called "Error 17".
    EXPECT_TRUE(file.GetDocument()->GetValue("1003sub11", "ParameterName", &value));
    EXPECT_EQ(value, "Error 17");
    EXPECT_TRUE(file.GetDocument()->GetValue("1003sub11", "ParameterValue", &value));
    EXPECT_EQ(value, "9");
    // The default of sub0 is the number of elements, 17, and so one less than SubNumber.
    EXPECT_TRUE(file.GetDocument()->GetValue("1003sub0", "DefaultValue", &value));
    EXPECT_EQ(value, "17");
    // The value moves from the header into the elements. Neither the header nor sub0 may keep it,
    // as 9 is not the count.
    EXPECT_FALSE(dcftest::HasKey(file, "1003", "ParameterValue"));
    EXPECT_FALSE(dcftest::HasKey(file, "1003sub0", "ParameterValue"));
    // Sixteen bytes are the comment line (7), the section line (8) and the S of SubNumber. They
    // show that the leading comment stays in front and that LF line ends become CR LF.
    EXPECT_EQ(dcftest::StoreBytes(file).substr(0, 16), ";head\r\n[1003]\r\nS");
}

TEST(DcfTemplate, ThreeElementsExpandAsTheStandardArrayDoes)
{
    CDcfParameterFile file;
    // The names and values of [1003Name] and [1003Value] go into the element sections, which
    // replace them.
    ASSERT_TRUE(dcftest::LoadBytes(file, "[1001]\nParameterName=Register\n\n[1003]\nCompactSubObj=3\n"
                                         "ParameterName=Error\nObjectType=8\nDataType=0x0007\nAccessType=ro\n\n"
                                         "[1003Name]\nNrOfEntries=1\n2=Second\n[1003Value]\nNrOfEntries=1\n3=0x30\n"));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, nullptr));
    // CompactSubObj=3 gives way to SubNumber=4, and DataType and AccessType move from the header
    // into the elements. Element 2 takes its name from the name list, elements 1 and 3 get the
    // array's name and their number, and only element 3 has a value, 0x30. The type of sub0 is
    // 0x0005, whatever the elements have.
    EXPECT_EQ(dcftest::StoreBytes(file),
              "[1001]\r\nParameterName=Register\r\n\r\n"
              "[1003]\r\nSubNumber=4\r\nParameterName=Error\r\nObjectType=8\r\n\r\n"
              "[1003sub0]\r\nParameterName=Internal Object Number of Entries\r\nObjectType=7\r\nDataType=0x0005\r\n"
              "AccessType=ro\r\nDefaultValue=3\r\nPDOMapping=0\r\n\r\n"
              "[1003sub1]\r\nParameterName=Error 1\r\nObjectType=7\r\nDataType=0x0007\r\nAccessType=ro\r\n"
              "PDOMapping=0\r\n\r\n"
              "[1003sub2]\r\nParameterName=Second\r\nObjectType=7\r\nDataType=0x0007\r\nAccessType=ro\r\n"
              "PDOMapping=0\r\n\r\n"
              "[1003sub3]\r\nParameterName=Error 3\r\nObjectType=7\r\nDataType=0x0007\r\nAccessType=ro\r\n"
              "PDOMapping=0\r\nParameterValue=0x30\r\n\r\n");
}

TEST(DcfTemplate, MissingSectionsAreCreatedWhereTheyBelong)
{
    CDcfParameterFile file;
    ASSERT_TRUE(dcftest::LoadBytes(file, "[DeviceInfo]\nVendorName=Zelto\n[Other]\n"));
    CDeviceCommissioning commissioning;
    CToolInfos tools;
    CFileInfo info;
    FileSection::CDeviceInfo device;
    device.SetBaudrate(250, true);
    ASSERT_TRUE(file.WriteDeviceCommissioning(nullptr, commissioning, nullptr));
    ASSERT_TRUE(file.WriteToolInfos(nullptr, tools, nullptr));
    ASSERT_TRUE(file.WriteFileInfo(nullptr, info, nullptr));
    ASSERT_TRUE(file.WriteDeviceInfo(nullptr, device, nullptr));
    // The commissioning section goes directly behind DeviceInfo, ahead of Other, although Other
    // was there first. ToolInfos and FileInfo are appended in the order of the calls. The section
    // name has a single m, unlike the class.
    EXPECT_EQ(SectionNames(file),
              (std::vector<CStdStr>{"DeviceInfo", "DeviceComissioning", "Other", "ToolInfos", "FileInfo"}));
    CStdStr value;
    EXPECT_TRUE(file.GetDocument()->GetValue("DeviceInfo", "BaudRate_250", &value));
    EXPECT_EQ(value, "1");
    // The record replaces what the template had: its vendor name was never set, so "Zelto" is gone
    // while the key remains. To keep a template's texts, read the record before writing it.
    EXPECT_TRUE(file.GetDocument()->GetValue("DeviceInfo", "VendorName", &value));
    EXPECT_EQ(value, "");
}

TEST(DcfTemplate, WhatCannotBeWrittenIsReported)
{
    CParameterExportImportReportHandling report;
    CDcfParameterFile file;
    file.SetReportHandling(&report);
    ASSERT_TRUE(dcftest::LoadBytes(file, "[2000]\nParameterName=Speed\n[1003]\nCompactSubObj=2\n"));
    CObjectDictionary dictionary;
    // With an empty dictionary the failure can only come from expanding 1003, which gives nothing
    // but its element count.
    EXPECT_FALSE(file.WriteObjectDictionary(nullptr, dictionary, nullptr));
    ASSERT_EQ(report.GetNetworks().size(), 1U);
    const auto& compact = report.GetNetworks()[0]->GetObjectErrors();
    ASSERT_EQ(compact.size(), 1U);
    EXPECT_EQ(compact[0]->kind, 3);
    // The error carries index 0xFFFF and not that of the array, so a caller can't find the object
    // by it.
    EXPECT_EQ(compact[0]->index, 0xFFFF);
    EXPECT_EQ(compact[0]->errorDescription, "Failed Extracting Compact Objects!");

    CParameterExportImportReportHandling second;
    CDcfParameterFile missing;
    missing.SetReportHandling(&second);
    ASSERT_TRUE(dcftest::LoadBytes(missing, "[2000]\nParameterName=Speed\n"));
    const dcftest::CTestEntry speed(0x2000, 0, "Speed", DataTypeInt32, AccessRW, "0", Bytes<int32_t>(7));
    // This entry has no section in the document, which is what makes the writing below fail.
    const dcftest::CTestEntry other(0x2001, 0, "Other", DataTypeInt32, AccessRW, "0", Bytes<int32_t>(8));
    dictionary.AddEntry(&speed);
    dictionary.AddEntry(&other);
    EXPECT_FALSE(missing.WriteObjectDictionary(nullptr, dictionary, nullptr));
    // at() throws when there is no network, which fails the test instead of reading past the end.
    const auto& errors = second.GetNetworks().at(0)->GetObjectErrors();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0]->index, 0x2001);
    EXPECT_EQ(errors[0]->value, "8");
    EXPECT_EQ(errors[0]->errorDescription, "Internal Error");
    CStdStr value;
    // The result was 0, yet the entry that has a section received its value: a failed writing
    // leaves the document partly changed.
    EXPECT_TRUE(missing.GetDocument()->GetValue("2000", "ParameterValue", &value));
    EXPECT_EQ(value, "7");

    // A missing section does not end the writing: the entries after it still get their values,
    // and each entry without a section is reported and counted.
    CParameterExportImportReportHandling third;
    CDcfParameterFile gap;
    gap.SetReportHandling(&third);
    ASSERT_TRUE(dcftest::LoadBytes(gap, "[2000]\nParameterName=Speed\n[2002]\nParameterName=Last\n"));
    const dcftest::CTestEntry last(0x2002, 0, "Last", DataTypeInt32, AccessRW, "0", Bytes<int32_t>(9));
    const dcftest::CTestEntry beyond(0x2003, 0, "Beyond", DataTypeInt32, AccessRW, "0", Bytes<int32_t>(10));
    CObjectDictionary withGap;
    for (const dcftest::CTestEntry* entry : {&speed, &other, &last, &beyond})
    {
        withGap.AddEntry(entry);
    }
    uint32_t unwritten = 0;
    // With the counter argument, missing sections alone do not make the call fail; the caller has
    // to look at the count, here 2 for 0x2001 and 0x2003. The overload without it answers 0 for
    // the same dictionary, as the last check shows.
    EXPECT_TRUE(gap.WriteObjectDictionary(nullptr, withGap, nullptr, unwritten));
    EXPECT_EQ(unwritten, 2U);
    EXPECT_TRUE(gap.GetDocument()->GetValue("2002", "ParameterValue", &value));
    EXPECT_EQ(value, "9");
    const auto& gaps = third.GetNetworks().at(0)->GetObjectErrors();
    ASSERT_EQ(gaps.size(), 2U);
    EXPECT_EQ(gaps[0]->index, 0x2001);
    EXPECT_EQ(gaps[1]->index, 0x2003);
    EXPECT_FALSE(gap.WriteObjectDictionary(nullptr, withGap, nullptr));
}
} // namespace
