/*
 * Checks how CEsiParameterFile reads EtherCAT slave descriptions, by writing XML text to a
 * temporary folder, loading it and comparing what comes out with expected values. Object, Objects
 * and Slave build small documents, SLoaded writes and loads one, and Dump and IndexOrder turn the
 * resulting dictionary into text or index lists that compare in one step. Loading and reading are
 * separate: the file has to be loaded before the Read methods can give data, so the tests check
 * the load result first and then expect the faults inside a well-formed document from the reads.
 * The tests of value and access texts call static functions and need no file.
 */
#include "exportimport/formats/esi/EsiParameterFile.h"

#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "exportimport/formats/DeviceInfo.h"
#include "exportimport/formats/FileInfo.h"
#include "parameters/description/DcfSections.h"
#include "tests/exportimport/formats/GeneratedFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
using formatstest::FileErrorText;

// An empty text becomes a dash so that the line keeps its number of columns. Without it, an entry
// with no lower limit and one with no upper limit would look alike apart from a blank.
std::string Or(const CStdStr& text)
{
    return text.empty() ? std::string("-") : std::string(text);
}

// The columns are index, sub-index, object type, name, data type, access, lower limit, upper
// limit, default, PDO mapping and flags. In "1C12 00 7 SubIndex 000 5 4 - - 0x02 0 3" the object
// type is 7, the data type 5, the access 4, there are no limits, the default is 0x02, the mapping
// 0 and the flags 3.
std::string PlainLine(const CObjectEntry& entry)
{
    // Four digits, a blank, two digits and a blank make 8 characters plus the terminator, so 16
    // bytes hold an index of 16 bits and a sub-index of 8.
    char key[16];
    std::snprintf(key, sizeof(key), "%04X %02X ", entry.m_index, entry.m_subIndex);
    std::ostringstream line;
    // The cast makes the stream print the object type as a number even if the member is a
    // character-sized integer.
    line << key << int(entry.m_objectType) << ' ' << entry.m_parameterName << ' ' << entry.m_dataType << ' '
         << entry.m_accessType << ' ' << Or(entry.m_lowLimit) << ' ' << Or(entry.m_highLimit) << ' '
         << Or(entry.m_defaultValue) << ' ' << entry.m_pdoMapping << ' ' << Or(entry.m_objFlags) << '\n';
    return line.str();
}

// The lines of the generator's .expected file for the dictionary.
std::string Dump(const CObjectDictionary& objects)
{
    std::string dump;
    for (const auto& base : objects.GetEntries())
    {
        // An object with sub-entries gives a header line followed by one line for each sub-entry;
        // anything else must be a plain entry and gives a single line. The cast to a pointer
        // yields null for the plain ones and so selects the branch.
        if (const auto* structured = dynamic_cast<const CStructuredObjectEntry*>(base.get()))
        {
            // snprintf cuts the header at 159 characters, name and newline included, so names in
            // the test documents have to stay short.
            char line[160];
            std::snprintf(line, sizeof(line), "%04X obj %d %s %zu\n", structured->m_index, structured->m_objectType,
                          structured->m_parameterName.c_str(), structured->GetSubEntries().size());
            dump += line;
            for (const auto& sub : structured->GetSubEntries())
            {
                // The cast to a reference throws std::bad_cast if a sub-entry is of another class,
                // which fails the test instead of dropping the sub-entry from the dump.
                dump += PlainLine(dynamic_cast<const CObjectEntry&>(*sub));
            }
        }
        else
        {
            dump += PlainLine(dynamic_cast<const CObjectEntry&>(*base));
        }
    }
    return dump;
}

// The indices come in the order in which the dictionary holds them and are not sorted here, so
// comparing the list also shows whether the reader sorted. Sub-entries are not visited: a
// structured object counts once.
std::vector<CStdStr> IndexOrder(const CObjectDictionary& objects)
{
    std::vector<CStdStr> order;
    for (const auto& entry : objects.GetEntries())
    {
        CStdStr text;
        entry->GetIndexText(&text);
        order.push_back(text);
    }
    return order;
}

// The order of the members matters. They are destroyed in reverse, so the file goes first, while
// the report it was given a pointer to and the folder with its document still exist.
struct SLoaded
{
    CTemporaryFolder folder;
    CParameterExportImportReportHandling report;
    CEsiParameterFile file;
    // The result of LoadFromPath: the tests take 1 as loaded and 0 as failed. It is kept rather
    // than checked here because some tests expect the failure.
    int loaded = 0;

    explicit SLoaded(const std::string& document)
    {
        // The report has to be set before loading, or the error text of a failed parse would not
        // reach it; the test of malformed files reads that text afterwards.
        file.SetReportHandling(&report);
        loaded = file.LoadFromPath(nullptr, folder.WriteFile("slave.xml", document), nullptr);
    }
};

// The types that Slave describes. An object of another type name, such as DT9999, counts as
// undescribed, which one of the cases below relies on.
const char* const kTypes = "<DataTypes><DataType><Name>UINT</Name></DataType><DataType><Name>UDINT</Name></DataType>"
                           "</DataTypes>";

// The texts go into the XML without escaping, so they must not hold characters such as "<" or "&"
// unless markup is meant. The index is passed in the spelling of the file, for example "#x2000".
std::string Object(const char* index, const char* name, const char* type = "UINT", const std::string& more = "")
{
    return std::string("<Object><Index>") + index + "</Index><Name>" + name + "</Name><Type>" + type + "</Type>" +
           more + "</Object>";
}

std::string Objects(const std::string& objects)
{
    return "<Objects>" + objects + "</Objects>";
}

// A slave of one device with the given objects, and a module with its own when given.
std::string Slave(const std::string& deviceObjects, const std::string& moduleObjects = "",
                  const std::string& type = "<Type ProductCode=\"#x00020001\" RevisionNo=\"#x01020304\">D</Type>",
                  const std::string& vendor = "<Vendor><Id>2</Id><Name>V</Name></Vendor>")
{
    // The vendor and type arguments are whole elements, so an empty vendor or a Type without
    // RevisionNo gives a document that lacks just that part but still parses. The type
    // descriptions are written into the device's dictionary and again into the module's, so that
    // each can be read by itself.
    std::string text = "<EtherCATInfo>" + vendor + "<Descriptions><Devices><Device>" + type +
                       "<Profile><Dictionary>" + kTypes + deviceObjects + "</Dictionary></Profile></Device></Devices>";
    // An empty argument leaves out the Modules element altogether. The text "<Objects/>" is not
    // empty and so gives a module whose object list is empty, which is a different case for the
    // reader.
    if (!moduleObjects.empty())
    {
        text += std::string("<Modules><Module><Profile><Dictionary>") + kTypes + moduleObjects +
                "</Dictionary></Profile></Module></Modules>";
    }
    return text + "</Descriptions></EtherCATInfo>";
}
} // namespace

// The generator writes both the slave file and the text expected from it, so the two must come
// from the same run. The dump is put together in the order of the expected file: the device line,
// the comment lines, then the dictionary.
TEST(EsiParameterFile, GeneratedSlaveGivesWhatTheGeneratorPutIn)
{
    CTemporaryFolder generated;
    ASSERT_TRUE(formatstest::Generate("esi/generate_esi.py", generated));
    SLoaded esi(generated.ReadFile("slave.xml"));
    ASSERT_EQ(esi.loaded, 1) << FileErrorText(esi.report);

    FileSection::CDeviceInfo info;
    ASSERT_EQ(esi.file.ReadDeviceInfo(nullptr, info, nullptr), 1);
    std::ostringstream dump;
    dump << info.VendorName << '|' << info.VendorNumber << '|' << info.ProductName << '|' << info.ProductNumber << '|'
         << info.RevisionNumber << '|' << info.NrOfRXPDO << '|' << info.NrOfTXPDO << '\n';
    CComments comments;
    ASSERT_EQ(esi.file.ReadComments(nullptr, comments, nullptr), 1);
    for (const auto& line : comments.GetLines())
    {
        dump << *line << '\n';
    }
    CObjectDictionary objects;
    ASSERT_EQ(esi.file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
    dump << Dump(objects);
    // One comparison of the whole text catches missing, additional and reordered lines as well as
    // wrong values.
    EXPECT_EQ(dump.str(), generated.ReadFile("slave.expected"));
    EXPECT_EQ(info.SimpleBootUpSlave, 1u);
    EXPECT_EQ(info.Granularity, 8);

    // The versions of ProductCode #x00020001 and RevisionNo #x01020304.
    uint16_t versions[4] = {};
    // Both numbers are split into 16-bit halves. The upper halves come first in each pair of a
    // number: 0x01020304 gives 0x0102 in the first value and 0x0304 in the last, and 0x00020001
    // gives 2 in the second and 1 in the third.
    ASSERT_EQ(esi.file.ReadVersions(versions[0], versions[1], versions[2], versions[3]), 1);
    EXPECT_EQ(versions[0], 0x102);
    EXPECT_EQ(versions[1], 2);
    EXPECT_EQ(versions[2], 1);
    EXPECT_EQ(versions[3], 0x304);
    CFileInfo fileInfo;
    ASSERT_EQ(esi.file.ReadFileInfo(nullptr, fileInfo, nullptr), 1);
    EXPECT_EQ(fileInfo.FileVersion, 1);
    EXPECT_EQ(fileInfo.EDSVersion, "4.0");
}

TEST(EsiParameterFile, ArraysOfTheEtgFormReadWithEveryElementAndItsValues)
{
    // 0x1C12, 0x1C13 and 0x2010 are arrays of the ETG.2000 form: the count at sub-index 0 and the
    // elements of an array type from LBound on, of its element type, with the access of the item
    // of the elements. A record member of an array type at a sub-index of its own (0x2000 sub 1)
    // stays one sub-entry, and plain variables read as before.
    std::ifstream stream(formatstest::DataPath("esi/arrays.xml"));
    // A file that can't be opened gives an empty document. An empty document does not load, so the
    // check of the load result below also covers a missing data file.
    const std::string document{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    SLoaded esi(document);
    ASSERT_EQ(esi.loaded, 1) << FileErrorText(esi.report);
    CObjectDictionary objects;
    ASSERT_EQ(esi.file.ReadObjectDictionary(nullptr, objects, nullptr), 1);
    // The number at the end of an "obj" line counts sub-index 0 too: 0x1C12 holds the count 0x02
    // and has 3 sub-entries, 0x1C13 holds 3 and has 4. Defaults keep their notation, so the
    // decimal 3 stays next to the hexadecimal 0x02.
    EXPECT_EQ(Dump(objects), "1000 00 7 Device Type 7 4 - - 0x00020192 0 -\n"
                             "1C12 obj 8 RxPDO assign 3\n"
                             "1C12 00 7 SubIndex 000 5 4 - - 0x02 0 3\n"
                             "1C12 01 7 SubIndex 001 6 4 - - 0x1600 0 3\n"
                             "1C12 02 7 SubIndex 002 6 4 - - 0x1601 0 3\n"
                             "1C13 obj 8 TxPDO assign 4\n"
                             "1C13 00 7 SubIndex 000 5 0 - - 3 0 1\n"
                             "1C13 01 7 SubIndex 001 6 0 - - 0x1A00 0 1\n"
                             "1C13 02 7 SubIndex 002 6 0 - - 0x1A01 0 1\n"
                             "1C13 03 7 SubIndex 003 6 0 - - 0x1A02 0 1\n"
                             "2000 obj 9 Identity Bytes 3\n"
                             "2000 00 7 Number of Entries 5 4 - - 2 0 3\n"
                             "2000 01 7 Serial Bytes 100 4 - - - 0 3\n"
                             "2000 02 7 Offset 4 0 -100 100 -7 0 1\n"
                             "2010 obj 8 Gains 4\n"
                             "2010 00 7 SubIndex 000 5 4 - - 0x03 0 3\n"
                             "2010 01 7 SubIndex 001 4 2 - - -2 1 1\n"
                             "2010 02 7 SubIndex 002 4 2 -2147483648 - 1000 1 1\n"
                             "2010 03 7 SubIndex 003 4 2 - - 10000 1 1\n"
                             "6060 00 7 Modes of Operation 5 2 0 10 0x08 1 -\n");
}

TEST(EsiParameterFile, ArraysWhoseElementsCannotAllBeReadFailTheirObject)
{
    // The array type of the elements of 0x1C12, and whether the object reads (with its sub-entry
    // count).
    const auto document = [](const std::string& arrayInfo) {
        // The given text lands inside the array type ARR. The object's type DT1C12 has a count at
        // sub-index 0 and an item of type ARR without a SubIdx, so the sub-indices of the elements
        // can come only from LBound and Elements.
        return "<EtherCATInfo><Descriptions><Devices><Device><Profile><Dictionary><DataTypes><DataType><Name>USINT"
               "</Name></DataType><DataType><Name>UINT</Name></DataType><DataType><Name>ARR</Name><BaseType>UINT"
               "</BaseType>" +
               arrayInfo +
               "</DataType><DataType><Name>DT1C12</Name><SubItem><SubIdx>0</SubIdx><Name>SubIndex 000</Name><Type>"
               "USINT</Type><Flags><Access>ro</Access></Flags></SubItem><SubItem><Name>Elements</Name><Type>ARR"
               "</Type><Flags><Access>ro</Access></Flags></SubItem></DataType></DataTypes>" +
               Objects(Object("#x1C12", "RxPDO assign", "DT1C12")) +
               "</Dictionary></Profile></Device></Devices></Descriptions></EtherCATInfo>";
    };
    // The number of sub-entries includes sub-index 0. Zero stands for an object that must not be
    // in the dictionary at all, not for an object without sub-entries.
    struct SCase
    {
        const char* name;
        std::string arrayInfo;
        int result;
        size_t subEntries;
    };
    // With LBound 1, 255 elements end at sub-index 255 and make 256 sub-entries with the count;
    // one more element would need sub-index 256, which 8 bits can't hold. The count #x100000001
    // would become 1 if cut to 32 bits and then pass as a valid array, so it has to be rejected
    // before narrowing. Two dimensions of 2 and 3 give 6 elements, hence 7 sub-entries.
    const SCase cases[] = {
        {"sub-indices 1 to 255", "<ArrayInfo><LBound>1</LBound><Elements>255</Elements></ArrayInfo>", 1, 256},
        {"a sub-index beyond 255", "<ArrayInfo><LBound>1</LBound><Elements>256</Elements></ArrayInfo>", 0, 0},
        {"a count beyond 32 bits", "<ArrayInfo><LBound>1</LBound><Elements>#x100000001</Elements></ArrayInfo>", 0, 0},
        {"no Elements", "<ArrayInfo><LBound>1</LBound></ArrayInfo>", 0, 0},
        {"no LBound", "<ArrayInfo><Elements>2</Elements></ArrayInfo>", 0, 0},
        {"a negative count", "<ArrayInfo><LBound>1</LBound><Elements>-2</Elements></ArrayInfo>", 0, 0},
        // Two dimensions hold their elements one after another.
        {"two dimensions",
         "<ArrayInfo><LBound>1</LBound><Elements>2</Elements></ArrayInfo><ArrayInfo><LBound>1</LBound>"
         "<Elements>3</Elements></ArrayInfo>",
         1, 7},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SLoaded esi(document(item.arrayInfo));
        ASSERT_EQ(esi.loaded, 1);
        CObjectDictionary objects;
        EXPECT_EQ(esi.file.ReadObjectDictionary(nullptr, objects, nullptr), item.result);
        // This must stop the test on a mismatch, because the first entry is accessed next. It also
        // checks that a failed array leaves no half-filled object behind.
        ASSERT_EQ(objects.GetEntries().size(), item.subEntries > 0 ? 1u : 0u);
        if (item.subEntries > 0)
        {
            const auto& structured = dynamic_cast<const CStructuredObjectEntry&>(*objects.GetEntries()[0]);
            ASSERT_EQ(structured.GetSubEntries().size(), item.subEntries);
            // Sub-indices run from 0 without a gap, so the last one is the count less one: 255 for
            // 256 sub-entries, 6 for the two dimensions.
            EXPECT_EQ(dynamic_cast<const CObjectEntry&>(*structured.GetSubEntries().back()).m_subIndex,
                      item.subEntries - 1);
        }
    }
}

// The data is a string of hexadecimal byte pairs with the lowest byte first, and the type of the
// entry decides how many bytes are allowed and how the value is written.
TEST(EsiParameterFile, ValueBytesReadAsTheValueTextOfTheirType)
{
    struct SCase
    {
        int dataType;
        const char* data;
        bool read;
        const char* text;
    };
    // The bytes 00 16 give 0x1600. Fewer bytes than the type has are filled up with zeros at the
    // high end, so 16 alone gives 0x0016. Unsigned types and the Boolean are written in
    // hexadecimal at the full width of the type, signed ones in decimal: FFFFFF7F is 0x7FFFFFFF,
    // thus 2147483647, and 80 as an 8-bit value is -128.
    const SCase cases[] = {
        {DataTypeUInt16, "0016", true, "0x1600"},
        {DataTypeUInt16, "16", true, "0x0016"},
        {DataTypeUInt32, "78563412", true, "0x12345678"},
        {DataTypeUInt64, "efcdab8967452301", true, "0x0123456789ABCDEF"},
        {DataTypeInt8, "80", true, "-128"},
        {DataTypeInt16, "FFFF", true, "-1"},
        {DataTypeInt32, "FFFFFF7F", true, "2147483647"},
        {DataTypeInt64, "0000000000000080", true, "-9223372036854775808"},
        {DataTypeBoolean, "01", true, "0x01"},
        // More bytes than the type has, half a byte, other characters, and types without an
        // integer value.
        {DataTypeUInt16, "001600", false, ""},
        {DataTypeUInt16, "016", false, ""},
        {DataTypeUInt16, "0x16", false, ""},
        {DataTypeUInt16, "", false, ""},
        {DataTypeFloat, "0000C03F", false, ""},
        {DataTypeString, "41", false, ""},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.data);
        CObjectEntry entry;
        entry.SetDataType(item.dataType);
        CStdStr text;
        EXPECT_EQ(CEsiParameterFile::DataValueText(item.data, entry, &text), item.read);
        // The text starts empty in each round, so for the rejected inputs this checks that no
        // partly converted value is left in it.
        EXPECT_EQ(text, item.text);
    }
}

TEST(EsiParameterFile, AccessAndValueTexts)
{
    struct SAccess
    {
        const char* access;
        const char* pdoMapping;
        const char* adjusted;
    };
    // Read-write access gains a letter for the direction of the mapping: T gives "rwr" and R gives
    // "rww", with either letter case accepted. With both directions, with none, or with an access
    // of "ro" or "wo", the text comes back unchanged, so "RW" with "TR" keeps its capitals.
    const SAccess accesses[] = {{"RW", "T", "rwr"}, {"rw", "r", "rww"}, {"RW", "TR", "RW"},
                                {"ro", "T", "ro"},  {"rw", "", "rw"},   {"wo", "R", "wo"}};
    for (const SAccess& item : accesses)
    {
        EXPECT_EQ(CEsiParameterFile::AdjustAccessText(item.access, item.pdoMapping), item.adjusted)
            << item.access << " with " << item.pdoMapping;
    }
    // A leading "#" becomes "0", and digits after a small "x" are turned into capitals: "#x1a"
    // gives "0x1A". After a capital "X" the digits stay as they are, so "#X1a" gives "0X1a".
    // Decimal, negative and empty texts pass through unchanged.
    const std::pair<const char*, const char*> values[] = {
        {"#x1a", "0x1A"}, {"0x00ff", "0x00FF"}, {"100", "100"}, {"#X1a", "0X1a"}, {"0X1a", "0X1a"}, {"-5", "-5"}, {"", ""}};
    for (const auto& [text, normalised] : values)
    {
        EXPECT_EQ(CEsiParameterFile::NormaliseValueText(text), normalised) << text;
    }
}

// The device's dictionary is read first and the module's after it. The cases fix both the result
// and the order of the indices, since sorting happens only when both passes succeed.
TEST(EsiParameterFile, PassesOfDeviceAndModule)
{
    struct SCase
    {
        const char* name;
        std::string document;
        int result;
        std::vector<CStdStr> order;
    };
    // A result of 0 doesn't mean an empty dictionary: when 0x1001 lacks its Type, 0x1000 stays and
    // 0x1002 is not added. For the index that both device and module have, the comparison shows
    // that it occurs once, not whose object was kept.
    const SCase cases[] = {
        // Without modules the device's objects stay in file order.
        {"no module", Slave(Objects(Object("#x2000", "B") + Object("#x1000", "A", "UDINT"))), 1, {"0x2000", "0x1000"}},
        // A module object of an index the device has is not added; a new one is; both passes
        // read, so the dictionary is sorted.
        {"a module",
         Slave(Objects(Object("#x2000", "B") + Object("#x1000", "A")),
               Objects(Object("#x2000", "M") + Object("#x1500", "N"))),
         1, {"0x1000", "0x1500", "0x2000"}},
        // A module pass that fails keeps the device's objects, unsorted, and the device's result.
        {"a module with an empty object list", Slave(Objects(Object("#x2000", "B") + Object("#x1000", "A")), "<Objects/>"),
         1, {"0x2000", "0x1000"}},
        {"an empty object list", Slave("<Objects/>"), 0, {}},
        // An object of an undescribed type is left out; an object without Type fails the pass.
        {"an undescribed type", Slave(Objects(Object("#x2000", "B", "DT9999") + Object("#x1000", "A"))), 1, {"0x1000"}},
        {"an object without Type",
         Slave(Objects(Object("#x1000", "A") + "<Object><Index>#x1001</Index><Name>X</Name></Object>" +
                       Object("#x1002", "C"))),
         0, {"0x1000"}},
        // A plain object without Index is object 0; one beyond 16 bits fails the pass.
        {"an object without Index", Slave(Objects("<Object><Name>X</Name><Type>UINT</Type></Object>")), 1, {"0x0000"}},
        {"an Index beyond 16 bits", Slave(Objects(Object("#x10000", "Wide"))), 0, {}},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SLoaded esi(item.document);
        // These documents are well-formed XML, so loading succeeds even for the failing cases;
        // their faults show up when the dictionary is read.
        ASSERT_EQ(esi.loaded, 1);
        CObjectDictionary objects;
        EXPECT_EQ(esi.file.ReadObjectDictionary(nullptr, objects, nullptr), item.result);
        EXPECT_EQ(IndexOrder(objects), item.order);
    }
}

TEST(EsiParameterFile, RecordTypesThatNestWithoutEnd)
{
    // A record type holding itself, and a chain of record types deeper than the nesting bound:
    // each fails its object and the pass, in bounded time.
    std::string chain = "<DataTypes><DataType><Name>UINT</Name></DataType>";
    // R0 holds a member of type R1, R1 one of R2, and so on up to R39, whose member is a plain
    // UINT. The chain does end, so it is the depth that fails it and not a cycle or an undescribed
    // type.
    for (int k = 0; k < 40; ++k)
    {
        chain += "<DataType><Name>R" + std::to_string(k) + "</Name><SubItem><SubIdx>1</SubIdx><Name>S</Name><Type>" +
                 (k == 39 ? std::string("UINT") : "R" + std::to_string(k + 1)) +
                 "</Type><Flags><Access>rw</Access></Flags></SubItem></DataType>";
    }
    // This type has itself as its member, so following it without a bound would recurse until the
    // stack ran out.
    chain += "<DataType><Name>Self</Name><SubItem><SubIdx>1</SubIdx><Name>S</Name><Type>Self</Type><Flags><Access>"
             "rw</Access></Flags></SubItem></DataType></DataTypes>";
    // Both rounds use the same type descriptions and differ in the type of the object. The mere
    // presence of such types doesn't stop the load; the failure comes when an object uses one.
    for (const char* type : {"Self", "R0"})
    {
        SCOPED_TRACE(type);
        SLoaded esi("<EtherCATInfo><Descriptions><Devices><Device><Profile><Dictionary>" + chain + "<Objects>" +
                    Object("#x2000", "Nested", type) + "</Objects></Dictionary></Profile></Device></Devices>"
                    "</Descriptions></EtherCATInfo>");
        ASSERT_EQ(esi.loaded, 1);
        CObjectDictionary objects;
        EXPECT_EQ(esi.file.ReadObjectDictionary(nullptr, objects, nullptr), 0);
        EXPECT_TRUE(objects.GetEntries().empty());
    }
}

TEST(EsiParameterFile, SubEntriesOfOneObjectAreBounded)
{
    // Sub-indices are 8 bits wide: 256 sub-entries make an object, 257 fail it, and so do more
    // sub-items than the bound even when each of them is left out.
    const auto record = [](int count, const char* itemType) {
        std::string type = "<DataType><Name>Wide</Name>";
        for (int k = 0; k < count; ++k)
        {
            // The remainder keeps SubIdx between 0 and 255, so a wide record can't fail for a
            // sub-index out of range. With 257 items the last one, k = 256, repeats sub-index 0.
            type += "<SubItem><SubIdx>" + std::to_string(k % 256) + "</SubIdx><Name>S" + std::to_string(k) +
                    "</Name><Type>" + itemType + "</Type><Flags><Access>ro</Access></Flags></SubItem>";
        }
        return type + "</DataType>";
    };
    struct SCase
    {
        int count;
        const char* itemType;
        int result;
        size_t subEntries;
    };
    // With 5000 items of an undescribed type no sub-entry would remain, so a check on the finished
    // sub-entries alone would not notice them. The items themselves have to be counted while
    // reading.
    const SCase cases[] = {{256, "UINT", 1, 256}, {257, "UINT", 0, 0}, {5000, "Undescribed", 0, 0}};
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.count);
        SLoaded esi("<EtherCATInfo><Descriptions><Devices><Device><Profile><Dictionary><DataTypes><DataType><Name>"
                    "UINT</Name></DataType>" +
                    record(item.count, item.itemType) + "</DataTypes>" + Objects(Object("#x2000", "W", "Wide")) +
                    "</Dictionary></Profile></Device></Devices></Descriptions></EtherCATInfo>");
        ASSERT_EQ(esi.loaded, 1);
        CObjectDictionary objects;
        EXPECT_EQ(esi.file.ReadObjectDictionary(nullptr, objects, nullptr), item.result);
        // The object is there in full or not at all; a record that goes over the bound must not
        // leave its first 256 sub-entries in the dictionary.
        ASSERT_EQ(objects.GetEntries().size(), item.subEntries > 0 ? 1u : 0u);
        if (item.subEntries > 0)
        {
            EXPECT_EQ(dynamic_cast<const CStructuredObjectEntry&>(*objects.GetEntries()[0]).GetSubEntries().size(),
                      item.subEntries);
        }
    }
}

// The values are filled in as they are found: vendor, product number, revision, then the PDO
// counts. A missing part ends the reading with 0, while what was read before it stays in the
// structure.
TEST(EsiParameterFile, DeviceInfoStopsAtTheFirstMissingPart)
{
    struct SCase
    {
        const char* name;
        std::string document;
        int result;
        const char* vendorName;
        uint32_t productNumber;
    };
    // One object at 0x1600 and one at 0x1A00 give a count of 1 for receive and 1 for transmit
    // PDOs.
    const std::string objects = Objects(Object("#x1600", "R") + Object("#x1A00", "T"));
    // The expected values show where reading stopped. Without a Vendor the product number stays 0
    // although ProductCode is 1. The Id #x100000000 needs 33 bits and fails, yet the name V is
    // already set. Without RevisionNo the product number 0x10 is kept, and without Objects the
    // vendor and product are complete but the PDO counts stay 0.
    const SCase cases[] = {
        {"whole", Slave(objects), 1, "V", 0x00020001},
        {"no Vendor", Slave(objects, "", "<Type ProductCode=\"1\" RevisionNo=\"2\">D</Type>", ""), 0, "", 0},
        {"a vendor Id beyond 32 bits", Slave(objects, "", "<Type ProductCode=\"1\" RevisionNo=\"2\">D</Type>",
                                             "<Vendor><Id>#x100000000</Id><Name>V</Name></Vendor>"),
         0, "V", 0},
        {"no RevisionNo", Slave(objects, "", "<Type ProductCode=\"#x10\">D</Type>"), 0, "V", 0x10},
        {"no Objects", Slave(""), 0, "V", 0x00020001},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SLoaded esi(item.document);
        ASSERT_EQ(esi.loaded, 1);
        FileSection::CDeviceInfo info;
        EXPECT_EQ(esi.file.ReadDeviceInfo(nullptr, info, nullptr), item.result);
        EXPECT_EQ(info.VendorName, item.vendorName);
        EXPECT_EQ(info.ProductNumber, item.productNumber);
        EXPECT_EQ(info.NrOfRXPDO, item.result != 0 ? 1 : 0);
        EXPECT_EQ(info.NrOfTXPDO, item.result != 0 ? 1 : 0);
        // Set whatever the result.
        EXPECT_EQ(info.SimpleBootUpSlave, 1u);
        EXPECT_EQ(info.Granularity, 8);
    }
}

TEST(EsiParameterFile, MalformedFilesFailClearlyAndCutsNeverCrash)
{
    // The open elements are not closed, so the parser rejects the text. The reads that follow
    // check that an object whose load failed answers with 0 and can still be called.
    SLoaded broken("<EtherCATInfo><Vendor>");
    EXPECT_EQ(broken.loaded, 0);
    EXPECT_EQ(FileErrorText(broken.report), "Failed Parsing File");
    CComments comments;
    // A line put in beforehand shows that a failed read neither clears the caller's comments nor
    // adds to them.
    comments.AddLine("kept");
    EXPECT_EQ(broken.file.ReadComments(nullptr, comments, nullptr), 0);
    EXPECT_EQ(comments.GetLines().size(), 1u);
    CObjectDictionary objects;
    EXPECT_EQ(broken.file.ReadObjectDictionary(nullptr, objects, nullptr), 0);

    CTemporaryFolder generated;
    ASSERT_TRUE(formatstest::Generate("esi/generate_esi.py", generated));
    const std::string whole = generated.ReadFile("slave.xml");
    // The cuts fall at 0, 97, 194 and so on, in names, values and tags alike, starting with an
    // empty file. The length stays below the full size, so the complete document is not among
    // them. A new SLoaded for each cut keeps the error text of one round out of the next.
    for (size_t cut = 0; cut < whole.size(); cut += 97)
    {
        SCOPED_TRACE(cut);
        SLoaded esi(whole.substr(0, cut));
        EXPECT_EQ(esi.loaded, 0);
        EXPECT_EQ(FileErrorText(esi.report), "Failed Parsing File");
    }
}
