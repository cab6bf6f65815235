/*
 * Checks the DCF writer and reader against each other, against Python scripts and against files
 * kept in the source tree. A device is generated from a seed, its records and dictionary are
 * written section by section into a document, and the document is stored as bytes. The bytes are
 * then loaded by another file object or handed to a script. Results are compared as text dumps, so
 * one string comparison covers many fields at once. The compatibility test needs files that the
 * disabled test at the end writes, and both set the zone to UTC so that dumped times do not depend
 * on the machine.
 */
#include "core/od/ObjectEntryIterator.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "support/ScopedTimeZone.h"
#include "support/TemporaryFolder.h"
#include "support/ToolRun.h"
#include "exportimport/formats/dcf/DcfKeys.h"
#include "tests/exportimport/formats/dcf/DcfTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace
{
using dcftest::Bytes;
// An absolute path, because access() checks a given file and does not search PATH.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kCompatFileName = "parameters.dcf";
constexpr const char* kCompatExpectationName = "parameters.expected";
// Used when a compatibility file is written. Files already in the tree have their expectation
// stored beside them, so another seed would affect only files written afterwards.
constexpr uint32_t kCompatSeed = 37;

// The records and dictionary of one generated device, and the DCF written from them.
struct SDevice
{
    // The record fields depend on nothing but the seed, so two devices built from the same seed
    // carry the same records; the round trip test relies on this when it builds a device again.
    // The seed also becomes the node id, for which CANopen allows 1 to 127, and is cast to uint8_t
    // for it and for the file version.
    explicit SDevice(uint32_t seed)
    {
        dcftest::GenerateDictionary(seed, dictionary);
        fileInfo.SetFileName("device-" + std::to_string(seed) + ".dcf");
        fileInfo.FileVersion = static_cast<uint8_t>(seed);
        fileInfo.FileRevision = 3;
        // Characters beyond ASCII are spelled as UTF-8 bytes. A hex escape runs on for as long as
        // hex digits follow, so the letter after one must not be a to f, or the literal has to be
        // split; the q here ends it.
        fileInfo.SetDescription("Generated \xC3\xA9quipement " + std::to_string(seed));
        fileInfo.SetEdsVersion("4.0");
        fileInfo.SetCreatedBy("Generator");
        fileInfo.SetModifiedBy("Generator \xE2\x82\xAC");
        // Whole minutes, as the file holds them.
        fileInfo.CreationTime = 1700000040 + 60 * static_cast<int64_t>(seed);
        // Three days and two hours later, so date and time of day both differ from the creation
        // time and a mix-up of the two stamps shows in the dump.
        fileInfo.ModificationTime = fileInfo.CreationTime + 86400 * 3 + 7200;
        toolInfos.SetToolVersion("Tarvex Library 1.0.0.0");
        for (const char* line : {"Software Version:    0x0120", "Hardware Version:    0x0605",
                                 "Application Number:  0x0001", "Application Version: 0x0002"})
        {
            comments.AddLine(line);
        }
        deviceInfo.SetVendorName("Zelto");
        deviceInfo.VendorNumber = 0xFB;
        deviceInfo.SetProductName("Drive \xC2\xB0 " + std::to_string(seed));
        deviceInfo.ProductNumber = 0x06050001;
        deviceInfo.RevisionNumber = 0x01200002;
        deviceInfo.SetOrderCode("D-" + std::to_string(seed));
        for (const int32_t rate : {1000, 500, 250, 125, 50, 20, 10, 800})
        {
            // Varies the set of rates with the seed: seed 1 turns on 1000, 250 and 10, seed 2 the
            // other five, and seed 3 all eight, since none of the rates is divisible by 3.
            deviceInfo.SetBaudrate(rate, (seed + static_cast<uint32_t>(rate)) % 3 != 0);
        }
        deviceInfo.SimpleBootUpSlave = 1;
        deviceInfo.Granularity = 8;
        deviceInfo.NrOfRXPDO = 4;
        deviceInfo.NrOfTXPDO = static_cast<uint16_t>(seed);
        deviceInfo.LSS_Supported = seed % 2;
        commissioning.NodeID = static_cast<uint8_t>(seed);
        commissioning.SetNodeName("Node " + std::to_string(seed));
        commissioning.Baudrate = 500;
        commissioning.NetNumber = 2;
        commissioning.SetNetworkName("Network 2");
        // Lies above the largest signed 32-bit number, so it survives only if it is handled as
        // unsigned: seed 1 gives 2147483649.
        commissioning.LSS_SerialNumber = 0x80000000 + seed;
        dummyUsage.dummies = {1, 0, 1, 0, 0, 1, 0};
    }

    // Drops a document the file object may still hold, then builds a new one. The && chain stops
    // at the first step that fails, so the result is 1 only if every section was written, and
    // after a 0 the document may be incomplete.
    int Write(CDcfParameterFile& file)
    {
        file.DeleteDocument();
        return file.CreateDocument() && file.WriteBannerComments() && file.WriteFileInfoSection(fileInfo) &&
               file.WriteToolInfosSection(toolInfos) && file.WriteCommentsSection(comments) &&
               file.WriteDeviceInfoSection(deviceInfo, nullptr) &&
               file.WriteDeviceCommissioningSection(commissioning) &&
               file.WriteDummyUsageSection(dummyUsage, nullptr) && file.WriteObjectLists(dictionary, nullptr);
    }

    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CComments comments;
    FileSection::CDeviceInfo deviceInfo;
    CDeviceCommissioning commissioning;
    CDummyUsage dummyUsage;
    CObjectDictionary dictionary;
};

// Reads the six record sections back from the file's document and prints them as text. Two dumps
// are equal when the read results and the printed fields are equal, and a failing comparison shows
// the field that differs.
std::string DumpRecords(CDcfParameterFile& file)
{
    std::ostringstream dump;
    CFileInfo fileInfo;
    CToolInfos toolInfos;
    CComments comments;
    FileSection::CDeviceInfo deviceInfo;
    CDeviceCommissioning commissioning;
    CDummyUsage dummyUsage;
    // The read results go in ahead of the fields, so a section that fails to read on one side is
    // visible even where its fields keep their initial values.
    dump << file.ReadFileInfo(nullptr, fileInfo, nullptr) << file.ReadToolInfos(nullptr, toolInfos, nullptr)
         << file.ReadComments(nullptr, comments, nullptr) << file.ReadDeviceInfo(nullptr, deviceInfo, nullptr)
         << file.ReadDeviceCommissioning(nullptr, commissioning, nullptr)
         << file.ReadDummyUsageSection(nullptr, dummyUsage, nullptr) << "\n";
    // A uint8_t goes into a stream as a character, so file version 10 would come out as a line
    // break; int{} prints the number. The same holds for the other fields wrapped this way below.
    dump << fileInfo.FileName << "|" << int{fileInfo.FileVersion} << "|" << int{fileInfo.FileRevision} << "|"
         << fileInfo.Description << "|" << fileInfo.EDSVersion << "|" << fileInfo.CreatedBy << "|" << fileInfo.ModifiedBy
         << "|" << fileInfo.CreationTime << "|" << fileInfo.ModificationTime << "\n"
         << toolInfos.ToolVersion << "\n";
    for (const auto& line : comments.GetLines())
    {
        dump << *line << "\n";
    }
    dump << deviceInfo.VendorName << "|" << deviceInfo.VendorNumber << "|" << deviceInfo.ProductName << "|"
         << deviceInfo.ProductNumber << "|" << deviceInfo.RevisionNumber << "|" << deviceInfo.OrderCode << "|";
    for (const int32_t rate : {1000, 800, 500, 250, 125, 50, 20, 10})
    {
        dump << deviceInfo.IsBaudrateSupported(rate);
    }
    dump << "|" << deviceInfo.SimpleBootUpMaster << deviceInfo.SimpleBootUpSlave << int{deviceInfo.Granularity}
         << deviceInfo.DynamicChannelsSupported << deviceInfo.GroupMessaging << "|" << deviceInfo.NrOfRXPDO << "|"
         << deviceInfo.NrOfTXPDO << "|" << deviceInfo.LSS_Supported << "\n"
         << int{commissioning.NodeID} << "|" << commissioning.NodeName << "|" << commissioning.Baudrate << "|"
         << commissioning.NetNumber << "|" << commissioning.NetworkName << "|" << int{commissioning.CANopenManager}
         << "|" << commissioning.LSS_SerialNumber << "\n";
    for (const uint8_t dummy : dummyUsage.dummies)
    {
        dump << int{dummy};
    }
    return dump.str();
}

// The sections and keys of the document, as read_dcf.py prints those of the file.
std::string DumpDocument(const CDcfParameterFile& file)
{
    std::string dump;
    for (const auto& element : file.GetDocument()->GetElements())
    {
        // The check is also what makes the cast below valid, as is IsLine() for the cast to
        // CSectionLine.
        if (!element->IsSection())
        {
            continue;
        }
        const auto& section = static_cast<const CIniFileParser::CSection&>(*element);
        dump += "S\t" + section.GetName() + "\n";
        for (const auto& line : section.GetElements())
        {
            if (line->IsLine())
            {
                dump += "K\t" + line->GetText() + "\t" +
                        static_cast<const CIniFileParser::CSectionLine&>(*line).GetValue() + "\n";
            }
        }
    }
    return dump;
}

// What Python's configparser reads from the bytes; empty when python3 is missing or fails.
std::string ReadWithConfigParser(const CTemporaryFolder& folder, const std::string& bytes)
{
    const std::string path = folder.WriteFile("checked.dcf", bytes);
    const std::string output = folder.PathOf("checked.txt");
    // The script's output and its error text go to separate files, so messages cannot mix with the
    // text that is compared. ADD_FAILURE is used because the fatal assertions of googletest need a
    // function returning void; the test goes on with an empty string.
    if (RunTool({kPython, dcftest::SourcePath("read_dcf.py"), path}, output, folder.PathOf("errors.txt")) != 0)
    {
        ADD_FAILURE() << "read_dcf.py failed: " << folder.ReadFile("errors.txt");
        return std::string();
    }
    return folder.ReadFile("checked.txt");
}

TEST(DcfRoundTrip, GeneratedDictionariesAndRecordsReadBackAsWritten)
{
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SDevice device(seed);
        CDcfParameterFile writer;
        ASSERT_TRUE(device.Write(writer)) << seed;
        const std::string bytes = dcftest::StoreBytes(writer);
        ASSERT_FALSE(bytes.empty()) << seed;

        CDcfParameterFile reader;
        ASSERT_TRUE(dcftest::LoadBytes(reader, bytes)) << seed;
        CObjectDictionary read;
        ASSERT_TRUE(reader.ReadObjectDictionary(nullptr, read, nullptr)) << seed;
        EXPECT_EQ(dcftest::DumpDictionary(read), dcftest::DumpDictionary(device.dictionary)) << seed;
        // Written from the same device but never stored. Both dumps go through the same read
        // calls, so a difference comes from storing the document and loading it again.
        CDcfParameterFile original;
        ASSERT_TRUE(device.Write(original));
        EXPECT_EQ(DumpRecords(reader), DumpRecords(original)) << seed;
        // What is read writes the same file again.
        SDevice again(seed);
        // Keeps the records regenerated from the seed and swaps in the entries that were read. A
        // difference in the bytes therefore points to the dictionary.
        again.dictionary.Clear();
        for (const auto& entry : read.GetEntries())
        {
            again.dictionary.AddEntry(entry.get());
        }
        CDcfParameterFile rewriter;
        ASSERT_TRUE(again.Write(rewriter));
        EXPECT_EQ(dcftest::StoreBytes(rewriter), bytes) << seed;
    }
}

TEST(DcfRoundTrip, PythonsConfigParserReadsWhatIsWritten)
{
    if (access(kPython, X_OK) != 0)
    {
        GTEST_SKIP() << "no " << kPython;
    }
    const CTemporaryFolder folder;
    for (uint32_t seed = 1; seed <= 4; ++seed)
    {
        SDevice device(seed);
        CDcfParameterFile writer;
        ASSERT_TRUE(device.Write(writer));
        const std::string bytes = dcftest::StoreBytes(writer);
        EXPECT_EQ(ReadWithConfigParser(folder, bytes), DumpDocument(writer)) << seed;
    }
    // And the files of the other tests, as this version writes them.
    for (const char* golden : {"golden/new-device.dcf", "golden/template-updated.dcf"})
    {
        // No writer takes part here: the same stored bytes go to Python and to LoadBytes, and the
        // two parsers must find the same sections, keys and values in the same order.
        const std::string bytes = dcftest::ReadBytes(dcftest::SourcePath(golden));
        CDcfParameterFile file;
        ASSERT_TRUE(dcftest::LoadBytes(file, bytes)) << golden;
        EXPECT_EQ(ReadWithConfigParser(folder, bytes), DumpDocument(file)) << golden;
    }
}

// The bytes an entry's value carries in the file: a string's terminating zeros are none of its
// characters.
std::string FileBytesHex(const CObjectEntry& entry)
{
    std::vector<uint8_t> bytes = entry.m_value;
    // A Unicode string is stripped in pairs. The bytes 41 00 00 00 lose one pair and stay 41 00,
    // whereas stripping single bytes would also take the high byte of the letter.
    const size_t unit = entry.m_dataType == DataTypeUnicodeString ? 2 : 1;
    if (entry.m_dataType == DataTypeString || entry.m_dataType == DataTypeUnicodeString)
    {
        // The size check comes first, since stepping back from the end of a shorter vector is
        // undefined. A value made of nothing but zeros ends up empty; types other than the two
        // string types never get here and keep their zeros.
        while (bytes.size() >= unit && std::all_of(bytes.end() - static_cast<std::ptrdiff_t>(unit), bytes.end(),
                                                   [](uint8_t byte) { return byte == 0; }))
        {
            bytes.resize(bytes.size() - unit);
        }
    }
    CObjectEntry copy;
    copy.SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return dcftest::ValueHex(copy);
}

TEST(DcfRoundTrip, AnOutsideReaderGetsEveryValueTheEntriesHold)
{
    if (access(kPython, X_OK) != 0)
    {
        GTEST_SKIP() << "no " << kPython;
    }
    // Every type at the ends of its range, strings of Windows-1252 bytes, empty and long, an
    // octet string, a domain of 1000 bytes and a Unicode string, beside generated dictionaries.
    std::string domain;
    for (int i = 0; i < 1000; ++i)
    {
        // The cast keeps the low byte. As 7 has no factor in common with 256, any 256 bytes in a
        // row contain every byte value once; i = 37 gives 259 and so byte 3.
        domain += static_cast<char>(i * 7);
    }
    const std::u16string unicode = u"Gr\u00FC\u00DFe \u20AC";
    // Takes the terminating zero along: 7 units plus 1, at 2 bytes each, make 16 bytes, of which
    // FileBytesHex keeps 14.
    const std::string unicodeBytes(reinterpret_cast<const char*>(unicode.c_str()), (unicode.size() + 1) * 2);
    struct SValue
    {
        int dataType;
        std::string bytes;
    };
    // A std::string made from a plain literal stops at the first zero byte. The terminators are
    // therefore appended separately, and the octet string, which begins with a zero, is given its
    // length of 3.
    const SValue values[] = {
        {DataTypeBoolean, Bytes<uint8_t>(1)},
        {DataTypeInt8, Bytes<int8_t>(INT8_MIN)},
        {DataTypeInt16, Bytes<int16_t>(-1234)},
        {DataTypeInt32, Bytes<int32_t>(INT32_MIN)},
        {DataTypeInt64, Bytes<int64_t>(INT64_MIN)},
        {DataTypeUInt64, Bytes<uint64_t>(UINT64_MAX)},
        {DataTypeFloat, Bytes<float>(0.125f)},
        {DataTypeReal64, Bytes<double>(-2.5)},
        {DataTypeString, std::string("caf\xE9 \x80\xFF\ttab") + '\0'},
        {DataTypeString, std::string(1, '\0')},
        {DataTypeString, std::string(300, 'x') + '\0'},
        {DataTypeOctetString, std::string("\x00\xFF\x7F", 3)},
        {DataTypeDomain, domain},
        {DataTypeUnicodeString, unicodeBytes},
    };
    const CTemporaryFolder folder;
    for (uint32_t seed = 0; seed <= 3; ++seed)
    {
        // Pass 0 borrows the records of seed 1 and replaces the dictionary with the table above,
        // at indexes 0x2000 to 0x200D; passes 1 to 3 use generated dictionaries.
        SDevice device(seed == 0 ? 1 : seed);
        if (seed == 0)
        {
            device.dictionary.Clear();
            uint16_t index = 0x2000;
            for (const SValue& value : values)
            {
                dcftest::CTestEntry entry(index++, 0, "Value", value.dataType, AccessRW, "", value.bytes);
                device.dictionary.AddEntry(&entry);
            }
        }
        CDcfParameterFile writer;
        ASSERT_TRUE(device.Write(writer)) << seed;
        const std::string path = folder.WriteFile("values.dcf", dcftest::StoreBytes(writer));
        ASSERT_EQ(RunTool({kPython, dcftest::SourcePath("dcf_values.py"), path}, folder.PathOf("values.txt"),
                          folder.PathOf("errors.txt")),
                  0)
            << folder.ReadFile("errors.txt");
        std::string expected;
        const auto iterator = CObjectEntryIterator::Create(&device.dictionary);
        for (bool more = iterator->First(); more; more = iterator->Next())
        {
            const CObjectEntry* entry = iterator->GetCurrent();
            // Entries without a value and write-only entries are not expected in the script's
            // output. A string holding just its terminator is not empty at this point, so it does
            // get a line.
            if (entry != nullptr && !entry->m_value.empty() && entry->m_accessType != AccessWO)
            {
                // An entry that the lookup by index returns itself is expected under the object's
                // section, any other under a sub-object section. The whole text is compared, so
                // the order of the iterator counts too.
                const bool plain = device.dictionary.FindEntryByIndex(entry->GetIndex()) == entry;
                expected += std::string(plain ? Dcf::ObjectSectionName(entry->GetIndex())
                                              : Dcf::SubObjectSectionName(entry->GetIndex(), entry->GetSubIndex())) +
                            "\t" + FileBytesHex(*entry) + "\n";
            }
        }
        EXPECT_EQ(folder.ReadFile("values.txt"), expected) << seed;
    }
}

TEST(DcfRoundTrip, DatesAndTimesSurviveInEveryTimeZone)
{
    // Across the changes of daylight saving time (the hour that is skipped excepted: it does
    // not exist) and at the ends of the day and of the years the file allows.
    const char* const kPairs[][2] = {{"03-29-2026", "01:59AM"}, {"03-29-2026", "03:00AM"}, {"10-25-2026", "02:30AM"},
                                     {"10-25-2026", "03:00AM"}, {"12-31-2035", "11:59PM"}, {"01-02-1970", "12:00AM"},
                                     {"02-29-2024", "12:00PM"}, {"07-01-2024", "12:59PM"}, {"01-01-2000", "12:01AM"}};
    // POSIX zone strings count westward, so the last one is 14 hours ahead of UTC. There midnight
    // of January 2, 1970 is 36000 seconds after the epoch, while midnight of January 1 would lie
    // before it.
    for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "<+14>-14"})
    {
        // Created before the read and alive until after the write, so both conversions of a pair
        // happen in the same zone.
        const CScopedTimeZone scope(zone);
        for (const auto& pair : kPairs)
        {
            const std::string text = std::string("[FileInfo]\nFileName=a\nFileVersion=1\nFileRevision=1\n"
                                                 "EDSVersion=4.0\nDescription=d\nCreationTime=") +
                                     pair[1] + "\nCreationDate=" + pair[0] + "\nCreatedBy=me\nModificationTime=" +
                                     pair[1] + "\nModificationDate=" + pair[0] + "\nModifiedBy=me\n";
            CDcfParameterFile file;
            ASSERT_TRUE(dcftest::LoadBytes(file, text));
            CFileInfo info;
            ASSERT_TRUE(file.ReadFileInfo(nullptr, info, nullptr)) << zone << " " << pair[0] << " " << pair[1];
            CDcfParameterFile written;
            ASSERT_TRUE(written.CreateDocument());
            ASSERT_TRUE(written.WriteFileInfoSection(info));
            for (const char* key : {"CreationTime", "ModificationTime"})
            {
                CStdStr value;
                EXPECT_TRUE(written.GetDocument()->GetValue("FileInfo", key, &value));
                EXPECT_EQ(value, pair[1]) << zone << " " << pair[0] << " " << key;
            }
            for (const char* key : {"CreationDate", "ModificationDate"})
            {
                CStdStr value;
                EXPECT_TRUE(written.GetDocument()->GetValue("FileInfo", key, &value));
                EXPECT_EQ(value, pair[0]) << zone << " " << pair[1] << " " << key;
            }
        }
    }
}

std::string CompatFolder()
{
    return std::string(TARVEX_TEST_SOURCE_DIR) + "/tests/data/compat";
}

std::string CurrentVersion()
{
    return std::to_string(TARVEX_VERSION_MAJOR) + "." + std::to_string(TARVEX_VERSION_MINOR) + "." +
           std::to_string(TARVEX_VERSION_PATCH) + "." + std::to_string(TARVEX_VERSION_TWEAK);
}

// What a version's file is checked against: the records and the dictionary read from it.
std::string CompatDump(CDcfParameterFile& file)
{
    CObjectDictionary dictionary;
    // The result is put into the dump instead of being asserted, so a change in what the call
    // returns also counts as a difference from the stored expectation.
    const int read = file.ReadObjectDictionary(nullptr, dictionary, nullptr);
    return DumpRecords(file) + "\n" + std::to_string(read) + "\n" + dcftest::DumpDictionary(dictionary);
}

TEST(DcfRoundTrip, TheFilesOfEveryVersionStillRead)
{
    const CScopedTimeZone utc("UTC0");
    // Makes a new version number fail until its file has been added. It also ensures that the
    // folder exists, without which the directory_iterator below would throw.
    ASSERT_TRUE(std::filesystem::exists(CompatFolder() + "/" + CurrentVersion() + "/" + kCompatFileName))
        << "this version's file is missing; write it with --gtest_also_run_disabled_tests "
           "--gtest_filter=DcfRoundTrip.DISABLED_WriteThisVersionsCompatFile";
    size_t versions = 0;
    for (const auto& folder : std::filesystem::directory_iterator(CompatFolder()))
    {
        const std::string path = folder.path().string() + "/" + kCompatFileName;
        // Folders without a DCF are passed over. The iteration order is unspecified, which does no
        // harm because each folder is checked on its own.
        if (!std::filesystem::exists(path))
        {
            continue;
        }
        ++versions;
        CDcfParameterFile file;
        ASSERT_TRUE(dcftest::LoadBytes(file, dcftest::ReadBytes(path))) << path;
        EXPECT_EQ(CompatDump(file), dcftest::ReadBytes(folder.path().string() + "/" + kCompatExpectationName)) << path;
    }
    EXPECT_GE(versions, 1U);
}

// Writes this version's file and what reading it gives into the source tree.
TEST(DcfRoundTrip, DISABLED_WriteThisVersionsCompatFile)
{
    const CScopedTimeZone utc("UTC0");
    const std::string folder = CompatFolder() + "/" + CurrentVersion();
    std::filesystem::create_directories(folder);
    SDevice device(kCompatSeed);
    CDcfParameterFile writer;
    ASSERT_TRUE(device.Write(writer));
    const std::string bytes = dcftest::StoreBytes(writer);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next step. Binary mode keeps line ends as they are, which matters as the expectation is
    // compared byte for byte.
    std::ofstream(folder + "/" + kCompatFileName, std::ios::binary) << bytes;
    CDcfParameterFile reader;
    ASSERT_TRUE(dcftest::LoadBytes(reader, bytes));
    // The expectation comes from loading the stored bytes, the same path the compatibility test
    // takes, and not from the generated device.
    std::ofstream(folder + "/" + kCompatExpectationName, std::ios::binary) << CompatDump(reader);
}
} // namespace
