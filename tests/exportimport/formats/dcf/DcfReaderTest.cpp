/*
 * Runs texts through the DCF reader from raw bytes to records: a text is loaded into a
 * CDcfParameterFile, its sections are read into an object dictionary or a single record, and the
 * tests compare the results, the return values and the lines left in the report. SRead bundles
 * these steps for dictionary tests, while tests that need a node id, a progress callback or a stop
 * flag drive the file themselves. Two parameterised suites hold the tables of malformed objects
 * and of value notations. A report and a node id are set before the load, so that they are in
 * place for what follows.
 */
#include "core/error/ErrorCodes.h"
#include "exportimport/engine/ParameterExportImportCallback.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterProcessBase.h"
#include "tests/exportimport/engine/ProgressRecorder.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "support/LargestAllocation.h"
#include "support/ScopedTimeZone.h"
#include "exportimport/formats/dcf/DcfKeys.h"
#include "tests/exportimport/formats/dcf/DcfTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <functional>

namespace
{
// A DCF of the given object sections behind lists that name the indices.
std::string WithLists(const std::string& mandatory, const std::string& optional, const std::string& manufacturer,
                      const std::string& objects)
{
    // Each argument has to end with a line break, because the next section header is put directly
    // behind it. The list arguments bring their own SupportedObjects line, which lets a test give
    // a wrong or missing count.
    return "[MandatoryObjects]\n" + mandatory + "[OptionalObjects]\n" + optional + "[ManufacturerObjects]\n" +
           manufacturer + objects;
}

// A file loaded with a report; the dictionary read from it.
struct SRead
{
    // The constructor does the whole work, and read stays 0 when the load fails. A test that
    // asserts read has therefore covered the load as well.
    explicit SRead(const std::string& text)
    {
        // The report is attached before the load, so that a syntax error found while loading is
        // recorded too.
        file.SetReportHandling(&report);
        loaded = dcftest::LoadBytes(file, text);
        if (loaded)
        {
            read = file.ReadObjectDictionary(nullptr, dictionary, nullptr);
        }
    }

    // The texts of the object errors, each "kind index sub name: text".
    std::vector<std::string> ObjectErrors() const { return dcftest::ObjectErrorsOf(report).lines; }

    std::vector<uint32_t> ErrorCodes() const { return dcftest::ObjectErrorsOf(report).codes; }

    // Declared before the file, which is given its address, so the report is destroyed after the
    // file.
    CParameterExportImportReportHandling report;
    CDcfParameterFile file;
    CObjectDictionary dictionary;
    int loaded = 0;
    int read = 0;
};

// A position past the end or an entry of another kind throws, so a dictionary of the wrong shape
// ends the test with an exception instead of undefined behaviour.
const CStructuredObjectEntry& Structured(const CObjectDictionary& dictionary, size_t position)
{
    return dynamic_cast<const CStructuredObjectEntry&>(*dictionary.GetEntries().at(position));
}

// The position is the place in the list, not the sub-index. In a record that has the sub-sections
// 0, A and 1F, position 1 holds sub-index 10.
const CObjectEntry& Sub(const CStructuredObjectEntry& entry, size_t position)
{
    return dynamic_cast<const CObjectEntry&>(*entry.GetSubEntries().at(position));
}

TEST(DcfReader, ACompactArrayHoldsItsCountInSubIndexZeroAndThatManyElements)
{
    const SRead dcf(WithLists("SupportedObjects=0\n", "SupportedObjects=1\n1=0x1003\n", "SupportedObjects=0\n",
                              "[1003]\nCompactSubObj=5\nParameterName=Error\nDataType=0x0007\nAccessType=ro\n"
                              "DefaultValue=0x0\nPDOMapping=1\nObjFlags=3\n"));
    ASSERT_TRUE(dcf.read);
    const CStructuredObjectEntry& errors = Structured(dcf.dictionary, 0);
    EXPECT_EQ(errors.m_parameterName, "Error");
    // CompactSubObj=5 stands for five elements, and sub-index 0 comes on top. That entry is not in
    // the file: the reader makes it up, as an 8-bit number whose default and value are both the
    // count.
    ASSERT_EQ(errors.GetSubEntries().size(), 6U);
    EXPECT_EQ(Sub(errors, 0).m_parameterName, "Internal Number of Entries");
    EXPECT_EQ(Sub(errors, 0).m_defaultValue, "5");
    EXPECT_EQ(Sub(errors, 0).m_value, std::vector<uint8_t>{5});
    EXPECT_EQ(Sub(errors, 0).m_dataType, DataTypeUInt8);
    for (uint8_t sub = 1; sub <= 5; ++sub)
    {
        const CObjectEntry& element = Sub(errors, sub);
        // The one section describes all elements, so data type, mapping and flags are copied to
        // each of them, and the name gets the sub-index appended: "Error 1" to "Error 5".
        EXPECT_EQ(element.m_parameterName, "Error " + std::to_string(sub));
        EXPECT_EQ(element.GetSubIndex(), sub);
        EXPECT_EQ(element.m_dataType, DataTypeUInt32);
        // The section gives no ObjectType, and each element still gets 7.
        EXPECT_EQ(element.m_objectType, 7);
        EXPECT_EQ(element.m_pdoMapping, 1);
        EXPECT_EQ(element.m_objFlags, "3");
    }
}

TEST(DcfReader, RecordsFindTheirSubSectionsInAnyCase)
{
    const SRead dcf(WithLists("SupportedObjects=1\n1=0x1018\n", "SupportedObjects=0\n", "SupportedObjects=0\n",
                              "[1018]\nSubNumber=5\nParameterName=Identity\nObjectType=0x9\n"
                              "[1018sub0]\nParameterName=Count\nDataType=0x5\nDefaultValue=4\n"
                              "[1018sub1]\nParameterName=Vendor\nDataType=0x7\nParameterValue=0xFB\n"
                              "[1018sub2]\nParameterName=Product\nDataType=0x7\n"
                              "[1018sub3]\nParameterName=Revision\nDataType=0x7\n"
                              "[1018sub4]\nParameterName=Serial\nDataType=0x7\n"
                              "[1018suba]\nParameterName=Beyond the count\n"));
    ASSERT_TRUE(dcf.read);
    const CStructuredObjectEntry& identity = Structured(dcf.dictionary, 0);
    EXPECT_EQ(identity.m_objectType, 9);
    // SubNumber=5 is used up by sub0 to sub4, so [1018suba] is left out without an error.
    ASSERT_EQ(identity.GetSubEntries().size(), 5U);
    // The data type has 32 bits and the value is stored low byte first, so 0xFB becomes FB 00 00
    // 00.
    EXPECT_EQ(Sub(identity, 1).m_value, std::vector<uint8_t>({0xFB, 0, 0, 0}));

    // Sub-sections named with lower-case digits, and sub-indices past 9 and 15.
    const SRead lower(WithLists("SupportedObjects=0\n", "SupportedObjects=1\n1=0x1600\n", "SupportedObjects=0\n",
                                "[1600]\nSubNumber=3\nParameterName=Mapping\n[1600sub0]\nParameterName=N\n"
                                "[1600suba]\nParameterName=Ten\n[1600sub1f]\nParameterName=Thirty-one\n"));
    ASSERT_TRUE(lower.read);
    // SubNumber counts sections and is not the highest sub-index: with SubNumber=3 the reader
    // finds sub0, suba and sub1f. The digits behind "sub" are hexadecimal, so a is 10 and 1f is
    // 31.
    EXPECT_EQ(Sub(Structured(lower.dictionary, 0), 1).GetSubIndex(), 10);
    EXPECT_EQ(Sub(Structured(lower.dictionary, 0), 2).GetSubIndex(), 31);
}

TEST(DcfReader, AnEdsWithoutValuesReadsInTheOrderOfItsLists)
{
    // Keys 1 and 3 only of three: the missing number is skipped.
    const SRead dcf(WithLists("SupportedObjects=1\n1=0x1000\n", "SupportedObjects=3\n3=0x6000\n1=0x1001\n",
                              "SupportedObjects=1\n1=0x2000\n",
                              "[1000]\nParameterName=Type\nDataType=0x7\n[1001]\nParameterName=Error\nDataType=0x5\n"
                              "[2000]\nParameterName=Speed\nDataType=0x4\nDefaultValue=10\nObjFlags=0x1\n"
                              "[6000]\nParameterName=Inputs\nDataType=0x5\n"));
    ASSERT_TRUE(dcf.read);
    std::vector<uint16_t> indices;
    for (const auto& entry : dcf.dictionary.GetEntries())
    {
        indices.push_back(entry->GetIndex());
        // The value stays empty even for 0x2000, which has a DefaultValue: a default is not taken
        // over as the value.
        EXPECT_TRUE(dynamic_cast<const CObjectEntry&>(*entry).m_value.empty());
    }
    // The lists come in the order mandatory, optional, manufacturer, and inside a list the key
    // number decides. So 1=0x1001 precedes 3=0x6000 although it is written later, and 0x2000 comes
    // last although its index is smaller than 0x6000.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0x1000, 0x1001, 0x6000, 0x2000}));
    const auto& speed = dynamic_cast<const CObjectEntry&>(*dcf.dictionary.GetEntries()[3]);
    // The flags are read as a number and kept as text without the prefix, so 0x1 becomes "1".
    EXPECT_EQ(speed.m_objFlags, "1");
    // The notation of the default value sets the number format: 10 has no 0x, so the values of
    // this object show as decimal.
    EXPECT_EQ(speed.m_numberFormat, NumberFormatDecimal);
    const auto& inputs = dynamic_cast<const CObjectEntry&>(*dcf.dictionary.GetEntries()[2]);
    // Without a default value the values show as the data type is written.
    EXPECT_EQ(inputs.m_numberFormat, NumberFormatHexadecimal);
    // Missing ObjFlags and AccessType are no errors; they read as 0 and as read-only.
    EXPECT_EQ(inputs.m_objFlags, "0");
    EXPECT_EQ(inputs.m_accessType, AccessRO);
}

TEST(DcfReader, EachObjectReadAdvancesTheJobsProgress)
{
    // Two objects of a job of eight, after two of an earlier file.
    CDcfParameterFile file;
    ASSERT_TRUE(dcftest::LoadBytes(file, WithLists("SupportedObjects=1\n1=0x1000\n", "SupportedObjects=0\n",
                                                   "SupportedObjects=1\n1=0x2000\n",
                                                   "[1000]\nParameterName=Type\n[2000]\nParameterName=Speed\n")));
    CProgressRecorder progress;
    CParameterProcessBase job;
    job.SetCallback(&progress);
    // The total belongs to the whole job and is set by its owner. The read moves only the
    // position, and the results below rest on a total that is still 8.
    job.AddProgressTotal(8);
    job.AddProgressPosition(2);
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(&job, dictionary, nullptr));
    // Two of eight steps are done before the read. The first object makes it 3/8, which is 375 per
    // mille, and the second 4/8, which is 500.
    EXPECT_EQ(progress.m_perMille, (std::vector<unsigned>{375, 500}));
}

TEST(DcfReader, ALongListIsWalkedByTheKeysItHas)
{
    const auto start = std::chrono::steady_clock::now();
    // The list claims more than four billion objects but holds a single key, and that is the
    // highest possible. A loop that counted up to SupportedObjects would need as many steps and
    // run far beyond the two seconds allowed below.
    const SRead dcf(WithLists("SupportedObjects=4294967295\n4294967295=0x1000\n", "SupportedObjects=0\n",
                              "SupportedObjects=0\n", "[1000]\nParameterName=Type\n"));
    EXPECT_TRUE(dcf.read);
    EXPECT_EQ(dcf.dictionary.GetEntries().size(), 1U);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(DcfReader, CountsFromTheFileSizeNothing)
{
    // Counts at the ends of their widths: the reads walk what the file holds and make nothing
    // of the counts' size.
    const std::string text =
        WithLists("SupportedObjects=4294967295\n1=0x1003\n2=0x1018\n", "SupportedObjects=0\n", "SupportedObjects=0\n",
                  "[1003]\nCompactSubObj=255\nParameterName=E\n[1018]\nSubNumber=4294967295\nParameterName=I\n"
                  "[1018sub0]\nParameterName=N\n") +
        "[Comments]\nLines=4294967295\nLine1=a\n";
    CDcfParameterFile file;
    ASSERT_TRUE(dcftest::LoadBytes(file, text));
    CObjectDictionary dictionary;
    CComments comments;
    // Watching starts after the load, so that only the two reads are measured.
    LargestAllocation::Watch(1 << 20);
    // Object 0x1018 makes the read fail, since it promises 4294967295 sub-sections and has one.
    // The comments fail in the same way, with one line where as many are counted.
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, dictionary, nullptr));
    EXPECT_FALSE(file.ReadComments(nullptr, comments, nullptr));
    EXPECT_LT(LargestAllocation::Stop(), 70000U);
    // A failed read does not empty the dictionary: the compact array read before the failure is
    // still there. Its 256 objects are the 255 elements and sub-index 0.
    ASSERT_EQ(dictionary.GetEntries().size(), 1U);
    EXPECT_EQ(dictionary.GetEntries()[0]->GetObjectCount(), 256);
}

// Malformed input: what each read answers and reports, and nothing else.
struct SMalformedCase
{
    // Also used as the name of the test case, so it has to be unique and may not contain blanks or
    // punctuation that GoogleTest refuses.
    const char* name;
    std::string objects;
    // The object errors, "kind index sub name: text"; the read fails whenever there is one.
    std::vector<std::string> errors;
    // True for input that looks wrong but is accepted; such a case has an empty list of errors.
    bool read;
};

class DcfMalformedObjects : public ::testing::TestWithParam<SMalformedCase>
{
};

TEST_P(DcfMalformedObjects, FailWithAClearObjectError)
{
    const SMalformedCase& malformed = GetParam();
    // The list names 0x2000 alone, so the objects text has to describe that index unless the case
    // is about its absence.
    const SRead dcf(WithLists("SupportedObjects=0\n", "SupportedObjects=0\n", "SupportedObjects=1\n1=0x2000\n",
                              malformed.objects));
    // The texts are well-formed as files. What is wrong with them shows only when the objects are
    // read.
    ASSERT_TRUE(dcf.loaded);
    EXPECT_EQ(dcf.read, malformed.read ? 1 : 0);
    EXPECT_EQ(dcf.ObjectErrors(), malformed.errors);
    // Each refusal names its cause to the caller.
    EXPECT_EQ(dcf.ErrorCodes(), std::vector<uint32_t>(malformed.errors.size(), ErrorCode::kBadFileContent));
}

// 300 is more than an 8-bit sub-index can number, so even a file with all 256 sub-sections cannot
// satisfy it.
const std::string kRecord = "[2000]\nSubNumber=300\nParameterName=Table\n";

// Gives only the sub-sections, numbered from 0, and the caller puts the record's own section in
// front. A count of 256 gives [2000sub0] to [2000subFF].
std::string RecordWithSubSections(int count)
{
    std::string text;
    for (int sub = 0; sub < count; ++sub)
    {
        char section[48];
        // The buffer holds the text even for eight hexadecimal digits, which come to 38 characters
        // and the terminating zero.
        std::snprintf(section, sizeof section, "[2000sub%X]\nParameterName=Entry\n", sub);
        text += section;
    }
    return text;
}

// An expected line starts with the kind, the index and the sub-index. 255 stands for the object as
// a whole, as with a record that has too few sub-sections or a listed section that does not exist.
// A failure inside a sub-section carries the sub-index and name of that sub-section instead:
// SubSectionThatFails reports 0 and N, not 255 and Table. The name is empty where the failure is
// that no name was found.
INSTANTIATE_TEST_SUITE_P(
    Cases, DcfMalformedObjects,
    ::testing::Values(
        SMalformedCase{"AccessOutsideTheList", "[2000]\nParameterName=Speed\nAccessType=rx\n",
                       {"4 2000 0 Speed: Failed Reading Parameter: [2000] AccessType=rx: no access type"}, false},
        SMalformedCase{"AccessInAnyCase", "[2000]\nParameterName=Speed\nAccessType=RW\n", {}, true},
        SMalformedCase{"NoName", "[2000]\nDataType=0x7\n", {"4 2000 0 : Failed Reading Parameter: [2000] ParameterName: missing"}, false},
        SMalformedCase{"ValueBeyondItsWidth", "[2000]\nParameterName=Speed\nDataType=0x5\nParameterValue=300\n",
                       {"4 2000 0 Speed: Failed Reading Parameter: [2000] ParameterValue=300: a number beyond the "
                        "range of its DataType"},
                       false},
        SMalformedCase{"ValueOfAnotherType", "[2000]\nParameterName=Speed\nDataType=0x7\nParameterValue=fast\n",
                       {"4 2000 0 Speed: Failed Reading Parameter: [2000] ParameterValue=fast: no integer of the "
                        "forms CiA 306 gives"},
                       false},
        // A data type beyond 16 bits counts as missing: a value has no type to be read by.
        SMalformedCase{"DataTypeBeyondItsWidth", "[2000]\nParameterName=Speed\nDataType=0x10007\nParameterValue=1\n",
                       {"4 2000 0 Speed: Failed Reading Parameter: [2000] ParameterValue=1: a DataType the library "
                        "holds no values of"},
                       false},
        SMalformedCase{"BooleanNumber", "[2000]\nParameterName=Enable\nDataType=0x1\nParameterValue=1\n", {}, true},
        SMalformedCase{"SubNumberBeyondTheSubIndex", kRecord + RecordWithSubSections(256),
                       {"4 2000 255 Table: Failed Reading Parameter: [2000] SubNumber=300: the file has 256 "
                        "sub-sections that name their parameter"},
                       false},
        SMalformedCase{"SubNumberBeyondItsSubSections",
                       "[2000]\nSubNumber=4\nParameterName=Table\n" + RecordWithSubSections(3),
                       {"4 2000 255 Table: Failed Reading Parameter: [2000] SubNumber=4: the file has 3 "
                        "sub-sections that name their parameter"},
                       false},
        SMalformedCase{"RecordWithoutName", "[2000]\nSubNumber=1\n[2000sub0]\nParameterName=N\n",
                       {"4 2000 255 : Failed Reading Parameter: [2000] ParameterName: missing"}, false},
        SMalformedCase{"SubSectionThatFails",
                       "[2000]\nSubNumber=1\nParameterName=Table\n[2000sub0]\nParameterName=N\nAccessType=x\n",
                       {"4 2000 0 N: Failed Reading Parameter: [2000sub0] AccessType=x: no access type"}, false},
        SMalformedCase{"CompactWithoutName", "[2000]\nCompactSubObj=3\n",
                       {"4 2000 255 : Failed Reading Parameter: [2000] ParameterName: missing"}, false},
        // A compact count beyond 8 bits counts as missing: the section is a plain object then.
        SMalformedCase{"CompactCountBeyondItsWidth", "[2000]\nCompactSubObj=300\nParameterName=Plain\n", {}, true},
        SMalformedCase{"ListedSectionMissing", "[2001]\nParameterName=Elsewhere\n",
                       {"4 2000 255 : Failed Reading Parameter: [ManufacturerObjects] 1=0x2000: the file has no "
                        "section [2000]"},
                       false}),
    [](const ::testing::TestParamInfo<SMalformedCase>& info) { return std::string(info.param.name); });

TEST(DcfReader, ListsAndRecordsThatAreMissingFailTheRead)
{
    // The first text has no [ManufacturerObjects], the second has a list without its
    // SupportedObjects key, and in the third the count is no number. An empty list therefore has
    // to be written out with a count of 0.
    for (const std::string& text :
         {std::string("[MandatoryObjects]\nSupportedObjects=0\n[OptionalObjects]\nSupportedObjects=0\n"),
          std::string("[MandatoryObjects]\n[OptionalObjects]\nSupportedObjects=0\n[ManufacturerObjects]\n"
                      "SupportedObjects=0\n"),
          WithLists("SupportedObjects=0\n", "SupportedObjects=0\n", "SupportedObjects=abc\n", "")})
    {
        const SRead dcf(text);
        ASSERT_TRUE(dcf.loaded);
        EXPECT_FALSE(dcf.read) << text;
        // No object is involved in these failures, so the report stays without object errors and
        // the return value is the only sign of them.
        EXPECT_TRUE(dcf.ObjectErrors().empty()) << text;
    }
}

TEST(DcfReader, TimesAreReadOnTheTwelveHourClock)
{
    // File times are local times. With UTC in force, gmtime_r below gives back exactly the hour
    // and minute that the file names.
    const CScopedTimeZone utc("UTC0");
    struct STime
    {
        const char* text;
        int hour;
        int minute;
    };
    // On the twelve-hour clock 12 counts as hour 0 of its half of the day: 12:00AM is 0:00, and
    // 12:00PM is 0 plus 12. Without AM or PM the hour is taken as it is, so 21:15 needs no suffix.
    for (const STime& time : {STime{"12:00AM", 0, 0}, STime{"12:00PM", 12, 0}, STime{"01:30PM", 13, 30},
                              STime{"11:59PM", 23, 59}, STime{"09:15", 9, 15}, STime{"21:15", 21, 15}})
    {
        CDcfParameterFile file;
        ASSERT_TRUE(dcftest::LoadBytes(
            file, std::string("[FileInfo]\nFileName=a.dcf\nFileVersion=1\nFileRevision=0\nEDSVersion=4.0\n"
                              "Description=d\nCreationTime=") +
                      time.text +
                      "\nCreationDate=03-14-2024\nCreatedBy=me\nModificationTime=10:00AM\n"
                      "ModificationDate=03-14-2024\nModifiedBy=me\n"));
        CFileInfo info;
        ASSERT_TRUE(file.ReadFileInfo(nullptr, info, nullptr)) << time.text;
        const auto seconds = static_cast<std::time_t>(info.CreationTime);
        std::tm local{};
        gmtime_r(&seconds, &local);
        EXPECT_EQ(local.tm_hour, time.hour) << time.text;
        EXPECT_EQ(local.tm_min, time.minute) << time.text;
        // The day comes from CreationDate, a key of its own written month first, and has to
        // survive being joined with the time. At 12:00AM a mistake in the half of the day could
        // shift it.
        EXPECT_EQ(local.tm_mday, 14) << time.text;
        EXPECT_EQ(local.tm_sec, 0) << time.text;
    }
}

// Each record reader on a section that lacks one required key or holds one value that does not
// convert: it fails, and reads fine with the key mended.
struct SRecordCase
{
    // Only shown in failure messages, so blanks are fine here, unlike in the parameterised cases.
    const char* name;
    std::string section;
    // Runs one record reader on the loaded file and returns its result. The common signature lets
    // one table mix readers of different record types.
    std::function<int(CDcfParameterFile&)> read;
};

// This section and the two after it are complete, so that a single replacement gives a file with
// exactly one mistake. They have to stay readable: the test also loads each of them unchanged.
const std::string kFileInfo =
    "[FileInfo]\nFileName=a.dcf\nFileVersion=1\nFileRevision=0\nEDSVersion=4.0\nDescription=d\n"
    "CreationTime=10:00AM\nCreationDate=03-14-2024\nCreatedBy=me\nModificationTime=10:00AM\n"
    "ModificationDate=03-14-2024\nModifiedBy=me\n";
const std::string kDeviceInfo =
    "[DeviceInfo]\nVendorName=Zelto\nVendorNumber=0xFB\nProductName=Kora4\nProductNumber=1\nRevisionNumber=2\n"
    "OrderCode=K4\nBaudRate_1000=1\nBaudRate_800=0\nBaudRate_500=1\nBaudRate_250=0\nBaudRate_125=0\n"
    "BaudRate_50=0\nBaudRate_20=0\nBaudRate_10=0\nSimpleBootUpMaster=0\nSimpleBootUpSlave=1\nGranularity=8\n"
    "DynamicChannelsSupported=0\nGroupMessaging=0\nNrOfRXPDO=4\nNrOfTXPDO=4\nLSS_Supported=1\n";
// The section name has a single m, which is how CiA 306 spells it. Keep it so when editing the
// text.
const std::string kCommissioning =
    "[DeviceComissioning]\nNodeID=5\nNodeName=Axis\nBaudrate=1000\nNetNumber=1\nNetworkName=Net\n"
    "CANopenManager=0\nLSS_SerialNumber=0x1234\n";

// Changes the first match only. When nothing matches, the text comes back as it was, so a case
// below whose pattern no longer fits would load a good section and fail by reading it without
// error.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(DcfReader, RecordsFailOnAMissingOrUnconvertibleKey)
{
    // Each of these readers makes a fresh record for every call, so nothing is carried over from
    // one case to the next.
    const auto fileInfo = [](CDcfParameterFile& file) {
        CFileInfo info;
        return file.ReadFileInfo(nullptr, info, nullptr);
    };
    const auto deviceInfo = [](CDcfParameterFile& file) {
        FileSection::CDeviceInfo info;
        return file.ReadDeviceInfo(nullptr, info, nullptr);
    };
    const auto commissioning = [](CDcfParameterFile& file) {
        CDeviceCommissioning record;
        return file.ReadDeviceCommissioning(nullptr, record, nullptr);
    };
    const auto comments = [](CDcfParameterFile& file) {
        CComments record;
        return file.ReadComments(nullptr, record, nullptr);
    };
    const auto tools = [](CDcfParameterFile& file) {
        CToolInfos record;
        return file.ReadToolInfos(nullptr, record, nullptr);
    };
    // Several cases lie just past a limit: minute 60, hour 24, 256 for a file version or a node
    // id, and 0x100000000 for a vendor number of 32 bits. The first day of 1970 and a date in 2036
    // are refused as well, although both are real dates. "fewer lines than counted" says 3 and has
    // Line1 and Line2, so a count that the file does not bear out fails the read too.
    const SRecordCase cases[] = {
        {"no ModifiedBy", Replace(kFileInfo, "ModifiedBy=me\n", ""), fileInfo},
        {"minute 60", Replace(kFileInfo, "CreationTime=10:00AM", "CreationTime=10:60"), fileInfo},
        {"hour 24", Replace(kFileInfo, "CreationTime=10:00AM", "CreationTime=24:00"), fileInfo},
        {"date of 1 January 1970", Replace(kFileInfo, "CreationDate=03-14-2024", "CreationDate=01-01-1970"), fileInfo},
        {"year 2036", Replace(kFileInfo, "CreationDate=03-14-2024", "CreationDate=03-14-2036"), fileInfo},
        {"version of 256", Replace(kFileInfo, "FileVersion=1", "FileVersion=256"), fileInfo},
        {"version as text", Replace(kFileInfo, "FileVersion=1", "FileVersion=one"), fileInfo},
        {"vendor beyond 32 bits", Replace(kDeviceInfo, "VendorNumber=0xFB", "VendorNumber=0x100000000"), deviceInfo},
        {"no bit rate 20", Replace(kDeviceInfo, "BaudRate_20=0\n", ""), deviceInfo},
        {"no node id", Replace(kCommissioning, "NodeID=5\n", ""), commissioning},
        {"node id of 256", Replace(kCommissioning, "NodeID=5", "NodeID=256"), commissioning},
        {"fewer lines than counted", "[Comments]\nLines=3\nLine1=a\nLine2=b\n", comments},
        {"lines as text", "[Comments]\nLines=many\n", comments},
        {"no tool version", "[ToolInfos]\nToolName=x\n", tools},
    };
    for (const SRecordCase& record : cases)
    {
        CDcfParameterFile file;
        ASSERT_TRUE(dcftest::LoadBytes(file, record.section)) << record.name;
        EXPECT_FALSE(record.read(file)) << record.name;
    }
    // The counterpart to the cases above: without it, a reader that always failed would pass. Each
    // text holds one section, so only the reader of that section can succeed, and the condition
    // accepts any of the three.
    for (const std::string& whole : {kFileInfo, kDeviceInfo, kCommissioning})
    {
        CDcfParameterFile file;
        ASSERT_TRUE(dcftest::LoadBytes(file, whole));
        EXPECT_TRUE(fileInfo(file) || deviceInfo(file) || commissioning(file)) << whole;
    }
    // Nothing was loaded into this file, and the reads have to fail in an orderly way without a
    // document.
    CDcfParameterFile empty;
    EXPECT_FALSE(fileInfo(empty));
    EXPECT_FALSE(comments(empty));
}

TEST(DcfReader, DeviceInfoAndDummyUsageTakeWhatTheyHold)
{
    CDcfParameterFile file;
    ASSERT_TRUE(dcftest::LoadBytes(file, kDeviceInfo + "[DummyUsage]\nDummy0001=1\nDummy0003=x\nDummy0007=1\n"));
    FileSection::CDeviceInfo info;
    ASSERT_TRUE(file.ReadDeviceInfo(nullptr, info, nullptr));
    EXPECT_EQ(info.VendorNumber, 0xFBU);
    EXPECT_TRUE(info.IsBaudrateSupported(1000));
    EXPECT_TRUE(info.IsBaudrateSupported(500));
    EXPECT_FALSE(info.IsBaudrateSupported(800));
    EXPECT_EQ(info.SimpleBootUpSlave, 1U);
    EXPECT_EQ(info.NrOfTXPDO, 4);
    CDummyUsage usage;
    // Filling the array with 9 first shows that each of the seven places is written, also those
    // whose key the file does not have.
    usage.dummies.fill(9);
    ASSERT_TRUE(file.ReadDummyUsageSection(nullptr, usage, nullptr));
    // Place 0 belongs to Dummy0001 and place 6 to Dummy0007. Dummy0003=x does not convert and
    // counts as 0, like a missing key, so the section is more forgiving than the records above.
    EXPECT_EQ(usage.dummies, (std::array<uint8_t, 7>{1, 0, 0, 0, 0, 0, 1}));
    // Missing keys are accepted, a missing section is not: here the read fails.
    CDcfParameterFile none;
    ASSERT_TRUE(dcftest::LoadBytes(none, "[Other]\n"));
    EXPECT_FALSE(none.ReadDummyUsageSection(nullptr, usage, nullptr));
}

TEST(DcfReader, VersionsComeFromTheCommentLines)
{
    struct SCase
    {
        const char* comments;
        int result;
        uint16_t software;
        uint16_t application;
    };
    // Here the lines come from a real [Comments] section. A section with Lines=0 is a success that
    // leaves the versions alone, while a file without the section makes the call return 0.
    const SCase cases[] = {
        {"[Comments]\nLines=2\nLine1=Software Version:    0x2126\nLine2=Application Version: 0x0002\n", 1, 0x2126, 2},
        // Five digits are no 16-bit number: the version stays.
        {"[Comments]\nLines=1\nLine1=Software Version:    0x21260\n", 1, 0xAAAA, 0xAAAA},
        {"[Comments]\nLines=0\n", 1, 0xAAAA, 0xAAAA},
        {"[Other]\n", 0, 0xAAAA, 0xAAAA},
    };
    for (const SCase& test : cases)
    {
        CDcfParameterFile file;
        ASSERT_TRUE(dcftest::LoadBytes(file, test.comments));
        uint16_t software = 0xAAAA;
        uint16_t hardware = 0xAAAA;
        uint16_t number = 0xAAAA;
        uint16_t application = 0xAAAA;
        EXPECT_EQ(file.ReadVersionsFromComments(software, hardware, number, application), test.result) << test.comments;
        EXPECT_EQ(software, test.software) << test.comments;
        EXPECT_EQ(application, test.application) << test.comments;
        // No case names a hardware version, so its start value has to survive each call, also the
        // one that sets two of its neighbours.
        EXPECT_EQ(hardware, 0xAAAA) << test.comments;
    }
}

TEST(DcfReader, AStoppedReadSucceedsWithWhatItHas)
{
    // Zero asks the read to stop. The null pointer that the other tests pass means that there is
    // no flag, and the read runs to its end.
    const std::atomic<int> stopped{0};
    CDcfParameterFile file;
    ASSERT_TRUE(dcftest::LoadBytes(file, "[ToolInfos]\nToolVersion=1.0\n" + kFileInfo));
    CToolInfos tools;
    // The old text shows how far a stopped read gets: the record has been emptied, and 1.0 from
    // the file has not been taken. A caller therefore cannot tell from the return value that the
    // record is incomplete.
    tools.SetToolVersion("old");
    EXPECT_TRUE(file.ReadToolInfos(nullptr, tools, &stopped));
    EXPECT_EQ(tools.ToolVersion, "");
    CObjectDictionary dictionary;
    // The file has none of the object lists, so a read that ran on would fail. Success with an
    // empty dictionary shows that the flag is looked at before the lists are missed.
    EXPECT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &stopped));
    EXPECT_TRUE(dictionary.GetEntries().empty());
}

// The text encodings and line ends a file may come in; each gives the same texts.
TEST(DcfReader, ReadsUtf8OrWindows1252WithEitherLineEnd)
{
    struct SEncoding
    {
        const char* name;
        std::string bytes;
    };
    // The degree sign and the euro sign are two and three bytes in UTF-8 but one each in
    // Windows-1252. The byte 0x80 means the euro sign in Windows-1252 and a control character in
    // Latin-1, so it tells these two apart.
    const std::string utf8 = "[DeviceInfo]\nProductName=Motor 90\xC2\xB0 \xE2\x82\xAC\n";
    // Replace changes one match per call, hence the two nested calls: one for the line break
    // behind the header and one for that behind the last byte of the euro sign. In the
    // Windows-1252 rows, 0xB0 before a blank is not valid UTF-8, which lets the reader recognise
    // the other encoding.
    const SEncoding encodings[] = {
        {"UTF-8 with LF", utf8},
        {"UTF-8 with CR LF", Replace(Replace(utf8, "]\n", "]\r\n"), "\xAC\n", "\xAC\r\n")},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + utf8},
        {"Windows-1252 with CR LF", "[DeviceInfo]\r\nProductName=Motor 90\xB0 \x80\r\n"},
        {"Windows-1252 with LF", "[DeviceInfo]\nProductName=Motor 90\xB0 \x80\n"},
    };
    for (const SEncoding& encoding : encodings)
    {
        CDcfParameterFile file;
        ASSERT_TRUE(dcftest::LoadBytes(file, encoding.bytes)) << encoding.name;
        CStdStr name;
        ASSERT_TRUE(file.GetDocument()->GetValue("DeviceInfo", "ProductName", &name)) << encoding.name;
        // The document gives UTF-8 whatever the file came in, and neither the byte order mark nor
        // a carriage return is left in the text.
        EXPECT_EQ(name, "Motor 90\xC2\xB0 \xE2\x82\xAC") << encoding.name;
    }
}

TEST(DcfReader, ASyntaxErrorIsAFileErrorWithTheParsersText)
{
    // The three texts have a header without its closing bracket, a key without an equals sign, and
    // a carriage return that does not stand before a line feed.
    for (const char* text : {"[FileInfo\nFileName=a\n", "[FileInfo]\nFileName\n", "[FileInfo]\nName\r=a\n"})
    {
        const SRead dcf(text);
        EXPECT_FALSE(dcf.loaded) << text;
        ASSERT_NE(dcf.report.GetFileError(), nullptr) << text;
        EXPECT_EQ(dcf.report.GetFileError()->GetKind(), 1);
        EXPECT_EQ(dcf.report.GetFileError()->GetFileName(), "test.dcf");
        // Only a middle part of the message is compared, because the text before it and the line
        // number after it differ from case to case.
        EXPECT_NE(dcf.report.GetFileError()->GetDescription().find("detected. (Line"), CStdStr::npos)
            << dcf.report.GetFileError()->GetDescription();
    }
}

TEST(DcfReader, AFileCutAnywhereReadsOrFailsCleanly)
{
    // Whatever the cut, a load, every read and a template update either succeed or fail; what a
    // read gives comes from objects whose sections the cut file still has.
    const std::string whole = dcftest::ReadBytes(dcftest::SourcePath("golden/template.eds"));
    // With an empty template the loop would run once on an empty text and prove nothing.
    ASSERT_FALSE(whole.empty());
    // The range takes in both ends: no text at all at 0, and the whole file at the last step.
    for (size_t cut = 0; cut <= whole.size(); ++cut)
    {
        const std::string part = whole.substr(0, cut);
        CParameterExportImportReportHandling report;
        CDcfParameterFile file;
        file.SetReportHandling(&report);
        if (!dcftest::LoadBytes(file, part))
        {
            // A refused load has to leave a file error behind; there is then nothing to read, and
            // the next cut follows.
            EXPECT_NE(report.GetFileError(), nullptr) << cut;
            continue;
        }
        CObjectDictionary dictionary;
        file.ReadObjectDictionary(nullptr, dictionary, nullptr);
        for (const auto& entry : dictionary.GetEntries())
        {
            // The whole header has to be in the cut text, closing bracket included. An entry whose
            // header was cut off can only come from somewhere other than the file.
            EXPECT_NE(part.find("[" + std::string(Dcf::ObjectSectionName(entry->GetIndex())) + "]"), std::string::npos)
                << cut;
        }
        CFileInfo info;
        FileSection::CDeviceInfo device;
        CToolInfos tools;
        if (file.ReadFileInfo(nullptr, info, nullptr))
        {
            // This asks whether ModifiedBy is a beginning of "Maker". A cut inside the last value
            // may shorten it to "Mak" and the read still succeeds, but no other text may appear.
            EXPECT_EQ(std::string("Maker").rfind(info.ModifiedBy, 0), 0U) << cut;
        }
        file.ReadDeviceInfo(nullptr, device, nullptr);
        file.ReadToolInfos(nullptr, tools, nullptr);
        // The writes get whatever the reads produced, also records left half filled by a failed
        // read, and the store afterwards still has to give a file.
        file.WriteToolInfos(nullptr, tools, nullptr);
        file.WriteObjectDictionary(nullptr, dictionary, nullptr);
        EXPECT_FALSE(dcftest::StoreBytes(file).empty()) << cut;
    }
}
} // namespace

namespace
{
// The file forms of CiA 306 tools: each either gives every value the file holds or is refused,
// with the code of bad file content and the report line that names section and key.
struct SFileForm
{
    // Also the name of the test case, with the same limits as in the table of malformed objects.
    const char* name;
    // The objects: [ManufacturerObjects] lists 0x2000.
    std::string objects;
    // 0 means that no node id is known: NodeIdWithoutADevice is refused with it, while the same
    // kind of expression is added up with 5.
    uint8_t nodeId;
    // "index/sub=bytes in hexadecimal" of every entry read, in dictionary order ("index/sub=" for
    // an entry without a value); empty when the file is refused.
    std::vector<std::string> values;
    // The report line of a refusal, "kind index sub name: text".
    std::string refusal;
};

class DcfFileForms : public ::testing::TestWithParam<SFileForm>
{
};

std::string ValueLine(const CObjectEntry& entry)
{
    char head[16];
    std::snprintf(head, sizeof head, "%04X/%u=", entry.GetIndex(), static_cast<unsigned>(entry.GetSubIndex()));
    // The bytes appear in the order in which they are stored, low byte first for numbers: 0x10 in
    // 16 bits shows as 1000. A visible string ends with one zero byte, so "abc" is 61626300, and a
    // Unicode string is UTF-16 with a zero unit at its end.
    return head + dcftest::ValueHex(entry);
}

std::vector<std::string> ValueLines(const CObjectDictionary& dictionary)
{
    std::vector<std::string> lines;
    for (const auto& entry : dictionary.GetEntries())
    {
        // A plain object gives one line and a structured one a line per sub-entry. An entry that
        // is neither makes the reference cast below throw, so it cannot go missing unnoticed.
        if (const auto* plain = dynamic_cast<const CObjectEntry*>(entry.get()))
        {
            lines.push_back(ValueLine(*plain));
            continue;
        }
        for (const auto& sub : dynamic_cast<const CStructuredObjectEntry&>(*entry).GetSubEntries())
        {
            lines.push_back(ValueLine(dynamic_cast<const CObjectEntry&>(*sub)));
        }
    }
    return lines;
}

TEST_P(DcfFileForms, GiveEveryValueOrAreRefusedWithTheirReportLine)
{
    const SFileForm& form = GetParam();
    CParameterExportImportReportHandling report;
    CDcfParameterFile file;
    file.SetReportHandling(&report);
    // The node id has to be known before the objects are read, because $NODEID is resolved during
    // the read.
    file.SetNodeId(form.nodeId);
    ASSERT_TRUE(dcftest::LoadBytes(file, WithLists("SupportedObjects=0\n", "SupportedObjects=0\n",
                                                   "SupportedObjects=1\n1=0x2000\n", form.objects)));
    CObjectDictionary dictionary;
    const int read = file.ReadObjectDictionary(nullptr, dictionary, nullptr);
    const dcftest::SObjectErrors reported = dcftest::ObjectErrorsOf(report);
    const std::vector<std::string>& errors = reported.lines;
    // With no errors both sides are empty, so the comparison holds for accepted forms as well.
    EXPECT_EQ(reported.codes, std::vector<uint32_t>(errors.size(), ErrorCode::kBadFileContent));
    if (form.refusal.empty())
    {
        EXPECT_TRUE(read);
        // GoogleTest evaluates the message only when the check fails, so front() is not called on
        // an empty vector.
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(ValueLines(dictionary), form.values);
    }
    else
    {
        EXPECT_FALSE(read);
        // Exactly one line is expected: a refused value must not cause further errors. What the
        // dictionary then holds is left open.
        EXPECT_EQ(errors, std::vector<std::string>{form.refusal});
    }
}

// CompactWithValueSection shows the order of precedence: ParameterValue=7 applies to all elements,
// [2000Value] replaces it for 1 with 0x10 and for 3 with 5+1, and element 2 keeps 7. $NODEID may
// stand on either side of the plus in any case, so 0x200 + $nodeid gives 0x205, stored as
// 05020000. A negative number becomes its two's complement in the width of the type: -0x7f in 8
// bits is 0x81, while -0x81 no longer fits. A leading zero means octal, so 017 is 15.
INSTANTIATE_TEST_SUITE_P(
    Forms, DcfFileForms,
    ::testing::Values(
        SFileForm{"CompactWithValueSection",
                  "[2000]\nParameterName=Limits\nObjectType=0x8\nCompactSubObj=3\nDataType=0x6\nParameterValue=7\n"
                  "[2000Value]\nNrOfEntries=2\n1=0x10\n3=$NODEID+1\n[2000Name]\nNrOfEntries=1\n2=Middle\n",
                  5,
                  {"2000/0=03", "2000/1=1000", "2000/2=0700", "2000/3=0600"},
                  ""},
        SFileForm{"CompactWithItsOwnValueOnly",
                  "[2000]\nParameterName=Limits\nCompactSubObj=2\nDataType=0x5\nParameterValue=9\n",
                  0,
                  {"2000/0=02", "2000/1=09", "2000/2=09"},
                  ""},
        SFileForm{"CompactWithoutValues", "[2000]\nParameterName=Limits\nCompactSubObj=2\nDataType=0x5\n", 0,
                  {"2000/0=02", "2000/1=", "2000/2="}, ""},
        SFileForm{"CompactValueBeyondItsCount",
                  "[2000]\nParameterName=Limits\nCompactSubObj=3\nDataType=0x5\n[2000Value]\nNrOfEntries=1\n4=1\n",
                  0,
                  {},
                  "4 2000 255 Limits: Failed Reading Parameter: [2000Value] 4=1: a sub-index beyond CompactSubObj=3"},
        SFileForm{"CompactValueThatDoesNotConvert",
                  "[2000]\nParameterName=Limits\nCompactSubObj=2\nDataType=0x5\n[2000Value]\nNrOfEntries=1\n2=300\n",
                  0,
                  {},
                  "4 2000 2 Limits 2: Failed Reading Parameter: [2000Value] 2=300: a number beyond the range of its "
                  "DataType"},
        SFileForm{"NodeIdAdded",
                  "[2000]\nParameterName=COB-ID\nDataType=0x0007\nDefaultValue=$NODEID+0x180\n"
                  "ParameterValue=0x200 + $nodeid\n",
                  5,
                  {"2000/0=05020000"},
                  ""},
        SFileForm{"NodeIdWithoutADevice", "[2000]\nParameterName=COB-ID\nDataType=0x0007\nParameterValue=$NODEID+0x180\n",
                  0, {},
                  "4 2000 0 COB-ID: Failed Reading Parameter: [2000] ParameterValue=$NODEID+0x180: no node id is "
                  "known for $NODEID"},
        SFileForm{"NegativeHexadecimal", "[2000]\nParameterName=Offset\nDataType=0x0002\nParameterValue=-0x7f\n", 0,
                  {"2000/0=81"}, ""},
        // The two's complement form this library wrote before.
        SFileForm{"OldTwosComplement", "[2000]\nParameterName=Offset\nDataType=0x0003\nParameterValue=0xFB2E\n", 0,
                  {"2000/0=2EFB"}, ""},
        // The ends of the 64-bit types, one past a signed type's lowest and a sum beyond 64 bits.
        SFileForm{"Int64Lowest",
                  "[2000]\nParameterName=Offset\nDataType=0x0015\nParameterValue=-9223372036854775808\n", 0,
                  {"2000/0=0000000000000080"}, ""},
        SFileForm{"UInt64Highest",
                  "[2000]\nParameterName=Count\nDataType=0x001B\nParameterValue=0xFFFFFFFFFFFFFFFF\n", 0,
                  {"2000/0=FFFFFFFFFFFFFFFF"}, ""},
        SFileForm{"BelowTheSignedRange", "[2000]\nParameterName=Offset\nDataType=0x0002\nParameterValue=-0x81\n", 0,
                  {},
                  "4 2000 0 Offset: Failed Reading Parameter: [2000] ParameterValue=-0x81: a number beyond the range "
                  "of its DataType"},
        SFileForm{"SumBeyond64Bits",
                  "[2000]\nParameterName=Count\nDataType=0x001B\nParameterValue=0xFFFFFFFFFFFFFFFF+1\n", 0, {},
                  "4 2000 0 Count: Failed Reading Parameter: [2000] ParameterValue=0xFFFFFFFFFFFFFFFF+1: a sum beyond "
                  "64 bits"},
        SFileForm{"Octal", "[2000]\nParameterName=Mode\nDataType=0x0005\nParameterValue=017\n", 0, {"2000/0=0F"}, ""},
        SFileForm{"OctetStringVariable",
                  "[2000]\nParameterName=Key\nObjectType=0x7\nDataType=0x000A\nParameterValue=00 FF7f\n", 0,
                  {"2000/0=00FF7F"}, ""},
        SFileForm{"UnicodeString",
                  "[2000]\nParameterName=Label\nDataType=0x000B\nParameterValue=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n", 0,
                  {"2000/0=47007200FC00DF0065002000AC200000"}, ""},
        SFileForm{"Domain", "[2000]\nParameterName=Program\nObjectType=0x2\nDataType=0x000F\nParameterValue=0A1BFF\n",
                  0, {"2000/0=0A1BFF"}, ""},
        SFileForm{"DomainThatIsNoHexadecimal",
                  "[2000]\nParameterName=Program\nDataType=0x000F\nParameterValue=0A1BF\n", 0, {},
                  "4 2000 0 Program: Failed Reading Parameter: [2000] ParameterValue=0A1BF: no hexadecimal digit pairs"},
        SFileForm{"DomainFromAnotherFile",
                  "[2000]\nParameterName=Program\nDataType=0x000F\nDownloadFile=program.bin\n", 0, {},
                  "4 2000 0 Program: Failed Reading Parameter: [2000] DownloadFile=program.bin: the library downloads "
                  "no content from another file"},
        SFileForm{"ListedWithoutItsSection", "[2001]\nParameterName=Elsewhere\n", 0, {},
                  "4 2000 255 : Failed Reading Parameter: [ManufacturerObjects] 1=0x2000: the file has no section "
                  "[2000]"},
        // A ';' starts a comment, as CiA 306 has it: the value ends before it.
        SFileForm{"ValueWithASemicolon", "[2000]\nParameterName=Name\nDataType=0x0009\nParameterValue=abc;def\n", 0,
                  {"2000/0=61626300"}, ""},
        SFileForm{"Windows1252String", "[2000]\nParameterName=Name\nDataType=0x0009\nParameterValue=caf\xE9\n", 0,
                  {"2000/0=636166E900"}, ""},
        SFileForm{"Utf8String", "[2000]\nParameterName=Name\nDataType=0x0009\nParameterValue=caf\xC3\xA9\n", 0,
                  {"2000/0=636166C3A900"}, ""},
        SFileForm{"EmptyString", "[2000]\nParameterName=Name\nDataType=0x0009\nParameterValue=\n", 0, {"2000/0=00"},
                  ""},
        SFileForm{"TypeTheLibraryHoldsNoValuesOf",
                  "[2000]\nParameterName=Counter\nDataType=0x0010\nParameterValue=1\n", 0, {},
                  "4 2000 0 Counter: Failed Reading Parameter: [2000] ParameterValue=1: a DataType the library holds "
                  "no values of"}),
    [](const ::testing::TestParamInfo<SFileForm>& info) { return std::string(info.param.name); });

TEST(DcfReader, OctetStringsAndNodeIdDefaultsReadByTheirObject)
{
    // 0x000A is an octet string for a variable, and stays structured data on a record or an
    // array; a $NODEID default is added up when the node id is known and kept as it is when not.
    const SRead dcf(WithLists("SupportedObjects=0\n", "SupportedObjects=0\n", "SupportedObjects=2\n1=0x2000\n2=0x2001\n",
                              "[2000]\nParameterName=Key\nDataType=0x000A\n"
                              "[2001]\nParameterName=Block\nObjectType=0x9\nDataType=0x000A\n"));
    ASSERT_TRUE(dcf.read);
    EXPECT_EQ(dynamic_cast<const CObjectEntry&>(*dcf.dictionary.GetEntries()[0]).m_dataType, DataTypeOctetString);
    // The section has ObjectType=0x9 but no SubNumber, so it comes out as a plain entry with a
    // structured data type, which is why this cast succeeds.
    EXPECT_EQ(dynamic_cast<const CObjectEntry&>(*dcf.dictionary.GetEntries()[1]).m_dataType, DataTypeStruct);
    // SRead offers no way to set a node id, so the file is set up by hand here.
    CDcfParameterFile file;
    file.SetNodeId(5);
    ASSERT_TRUE(dcftest::LoadBytes(file, WithLists("SupportedObjects=0\n", "SupportedObjects=0\n",
                                                   "SupportedObjects=1\n1=0x2000\n",
                                                   "[2000]\nParameterName=COB-ID\nDataType=0x7\n"
                                                   "DefaultValue=$NODEID+0x180\n")));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, nullptr));
    // 0x180 plus node id 5. The sum is written back as hexadecimal text, like the number in the
    // file.
    EXPECT_EQ(dynamic_cast<const CObjectEntry&>(*dictionary.GetEntries()[0]).m_defaultValue, "0x185");
    const SRead unknown(WithLists("SupportedObjects=0\n", "SupportedObjects=0\n", "SupportedObjects=1\n1=0x2000\n",
                                  "[2000]\nParameterName=COB-ID\nDataType=0x7\nDefaultValue=$NODEID+0x180\n"));
    // An unknown node id does not fail the read when it concerns a default. The same expression as
    // a ParameterValue is refused, as NodeIdWithoutADevice shows.
    ASSERT_TRUE(unknown.read);
    EXPECT_EQ(dynamic_cast<const CObjectEntry&>(*unknown.dictionary.GetEntries()[0]).m_defaultValue, "$NODEID+0x180");
}
} // namespace
