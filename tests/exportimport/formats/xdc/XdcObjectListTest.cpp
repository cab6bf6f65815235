/*
 * Checks how CXdcParameterFile turns an object dictionary into the object list of an XDC document
 * and back. The tests take one of two paths: WriteIntoSkeleton builds a dictionary into the
 * skeleton and stores it as text, which is then searched, loaded again or handed to an outside
 * tool, or SkeletonWithObjects puts hand-written elements into the skeleton text to see what the
 * reader makes of them. Writing takes two steps in a fixed order, first the elements and then
 * their values, because a value goes only into an element that is already there.
 */
#include "exportimport/formats/xdc/XdcSkeleton.h"
#include "tests/exportimport/formats/xdc/XdcTestTools.h"
#include "tests/support/XsltValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace xdctest;

namespace
{
// The skeleton has to contain the empty element in exactly this spelling. If it does not, Replaced
// records a failure and returns the skeleton unchanged, so the objects are missing from the text
// the test then loads.
std::string SkeletonWithObjects(const std::string& objects)
{
    return Replaced(GetXdcSkeletonText(), "<CANopenObjectList/>",
                    "<CANopenObjectList>" + objects + "</CANopenObjectList>");
}

// A file made from the dictionary: its object list and its values written into the skeleton.
std::string WriteIntoSkeleton(CObjectDictionary& dictionary)
{
    // The three calls build on each other: the skeleton supplies the document, CreateObjectList
    // adds the elements without their values, and WriteObjectDictionary looks up the element of
    // each entry and fills in the value. Without the second call the value pass would find no
    // element and report an error.
    CXdcParameterFile file;
    // An ASSERT macro returns without a value and does not compile in a function that returns a
    // string, hence EXPECT. A failed step is recorded and the run goes on.
    EXPECT_TRUE(file.LoadSkeleton(nullptr));
    EXPECT_TRUE(file.CreateObjectList(nullptr, dictionary));
    EXPECT_TRUE(file.WriteObjectDictionary(nullptr, dictionary, nullptr));
    return StoreText(file);
}

// A null value leaves the entry without a value instead of giving it an empty one. The caller owns
// the result; a raw pointer taken with get() from a temporary is good only until the end of that
// statement.
std::unique_ptr<CObjectEntry> Entry(uint16_t index, int dataType, int access, int mapping, const char* value = nullptr)
{
    auto made = std::make_unique<CObjectEntry>();
    CObjectEntry& entry = *made;
    entry.SetIndex(index);
    entry.SetName("Entry");
    entry.m_objectType = 7;
    entry.SetDataType(dataType);
    entry.m_accessType = access;
    entry.m_pdoMapping = mapping;
    if (value != nullptr)
    {
        entry.SetValueText(value);
    }
    return made;
}

// The attribute's value in the first element that has it.
std::string AttributeOf(const std::string& text, const std::string& name)
{
    const size_t start = text.find(" " + name + "=\"");
    if (start == std::string::npos)
    {
        // A well-formed attribute value cannot contain a bare less-than sign, so this text cannot
        // be mistaken for a real value.
        return "<missing>";
    }
    // The 3 covers the leading space, the equals sign and the opening quote: for "index" the value
    // starts 5 + 3 = 8 characters after the hit. The leading space keeps a name from matching the
    // end of a longer one. The value is returned as it stands in the file, with entities not
    // decoded.
    const size_t value = start + name.size() + 3;
    return text.substr(value, text.find('"', value) - value);
}

const CObjectEntry& Plain(const CObjectDictionary& dictionary, size_t position)
{
    // The cast is unchecked, so the position must hold a plain entry and not a structured one. A
    // position past the end throws from at() instead of reading outside the list.
    return static_cast<const CObjectEntry&>(*dictionary.GetEntries().at(position));
}

// Object 2000 is structured, the other two are plain. The malformed cases edit this text through
// Replaced, which changes the first match only, so the order of elements and attributes matters:
// objectType="7" alone, for example, would hit object A and not sub-object S.
constexpr const char* kThreeObjects =
    R"(<CANopenObject index="1000" name="A" objectType="7" dataType="0007" accessType="ro" actualValue="5"/>)"
    R"(<CANopenObject index="2000" name="B" objectType="9" subNumber="2">)"
    R"(<CANopenSubObject subIndex="00" name="N" objectType="7" dataType="0005" accessType="ro" actualValue="1"/>)"
    R"(<CANopenSubObject subIndex="01" name="S" objectType="7" dataType="0007" accessType="rw"/></CANopenObject>)"
    R"(<CANopenObject index="3000" name="C" objectType="7" dataType="0006" accessType="rw" PDOmapping="no"/>)";
} // namespace

TEST(XdcObjectListTest, GeneratedDictionariesSurviveAStoreAndALoad)
{
    for (unsigned seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE(seed);
        CObjectDictionary written;
        GenerateDictionary(seed, &written);
        const std::string stored = WriteIntoSkeleton(written);
        ASSERT_FALSE(stored.empty());
        EXPECT_TRUE(IsWellFormed(stored));
        // The independent reading starts a python3 process per seed and covers seeds 1 to 4; the
        // comparison after loading runs for the later seeds too.
        if (seed <= 4)
        {
            EXPECT_EQ(PythonObjectValues(stored), DictionaryObjectValues(written));
        }
        CXdcParameterFile loaded;
        ASSERT_TRUE(LoadText(loaded, stored));
        CObjectDictionary read;
        ASSERT_TRUE(loaded.ReadObjectDictionary(nullptr, read, nullptr));
        // Compares by the rules of ExpectReadBack and not strictly field by field, since some
        // access types and mappings do not come back as they were set.
        ExpectSameDictionary(written, read);
    }
}

TEST(XdcObjectListTest, AccessAndMappingAreWrittenAndReadAsTheirPairs)
{
    // Each row holds what is set, what the file says and what is read back. RWR and RWW have no
    // text of their own and come back as RW. With mapping 1 a read-only entry is written as TPDO
    // and a write-only one as RPDO, while a constant is written as "no" and therefore reads back
    // as 0.
    const struct
    {
        int access;
        int mapping;
        const char* accessText;
        const char* mappingText;
        int readAccess;
        int readMapping;
    } cases[] = {
        {AccessRW, 1, "rw", "optional", AccessRW, 1},   {AccessRWR, 1, "rw", "optional", AccessRW, 1},
        {AccessRWW, 0, "rw", "no", AccessRW, 0},        {AccessRO, 1, "ro", "TPDO", AccessRO, 1},
        {AccessWO, 1, "wo", "RPDO", AccessWO, 1},       {AccessConst, 1, "const", "no", AccessConst, 0},
        {AccessRO, 0, "ro", "no", AccessRO, 0},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.accessText + std::string("/") + item.mappingText);
        CObjectDictionary dictionary;
        dictionary.AddEntry(Entry(0x2000, DataTypeUInt16, item.access, item.mapping).get());
        const std::string stored = WriteIntoSkeleton(dictionary);
        EXPECT_EQ(AttributeOf(stored, "accessType"), item.accessText);
        EXPECT_EQ(AttributeOf(stored, "PDOmapping"), item.mappingText);
        CXdcParameterFile loaded;
        ASSERT_TRUE(LoadText(loaded, stored));
        CObjectDictionary read;
        ASSERT_TRUE(loaded.ReadObjectDictionary(nullptr, read, nullptr));
        EXPECT_EQ(Plain(read, 0).m_accessType, item.readAccess);
        EXPECT_EQ(Plain(read, 0).m_pdoMapping, item.readMapping);
    }
    // Files written elsewhere: "rw" with a direction reads as the access of that direction.
    const struct
    {
        // Spliced into an object that has neither attribute, so whatever a row leaves out shows
        // the reader's default: read-only without accessType, mapping 0 without PDOmapping. "RW"
        // in capitals reads like "rw".
        const char* attributes;
        int access;
        int mapping;
    } files[] = {
        {R"(accessType="rw" PDOmapping="TPDO")", AccessRWR, 1},
        {R"(accessType="RW" PDOmapping="RPDO")", AccessRWW, 1},
        {R"(accessType="rw" PDOmapping="default")", AccessRW, 1},
        {R"(PDOmapping="optional")", AccessRO, 1},
        {R"(accessType="const")", AccessConst, 0},
    };
    for (const auto& item : files)
    {
        SCOPED_TRACE(item.attributes);
        CXdcParameterFile file;
        ASSERT_TRUE(LoadText(file, SkeletonWithObjects(std::string(R"(<CANopenObject index="2000" name="X" objectType="7" )") +
                                                       item.attributes + "/>")));
        CObjectDictionary read;
        ASSERT_TRUE(file.ReadObjectDictionary(nullptr, read, nullptr));
        EXPECT_EQ(Plain(read, 0).m_accessType, item.access);
        EXPECT_EQ(Plain(read, 0).m_pdoMapping, item.mapping);
    }
}

TEST(XdcObjectListTest, DataTypesAndObjectFlagsAreWrittenInFourHexadecimalDigits)
{
    CObjectDictionary dictionary;
    const auto entry = Entry(0x2000, DataTypeUInt64, AccessRW, 0, "7");
    entry->SetObjFlagsText("3");
    dictionary.AddEntry(entry.get());
    const std::string stored = WriteIntoSkeleton(dictionary);
    EXPECT_EQ(AttributeOf(stored, "index"), "2000");
    EXPECT_EQ(AttributeOf(stored, "dataType"), "001B");
    EXPECT_EQ(AttributeOf(stored, "objFlags"), "0003");
    // An octet string carries its CiA 301 index, which the object model gives structured data.
    CObjectDictionary octets;
    const auto octetEntry = Entry(0x2001, DataTypeOctetString, AccessRW, 0, "0A0B");
    octets.AddEntry(octetEntry.get());
    EXPECT_EQ(AttributeOf(WriteIntoSkeleton(octets), "dataType"), "000A");
    const struct
    {
        // The reader accepts more than the writer produces: leading zeros may be left out and a 0x
        // prefix is allowed, so 1B and 001B both give DataTypeUInt64. A number it has no type for,
        // such as 00FF, gives DataTypeUnknown, and the object is still read.
        const char* attributes;
        int dataType;
        // Expected as decimal text although the file holds hexadecimal: 000A becomes "10". Without
        // objFlags the entry has "0".
        const char* objFlags;
    } files[] = {
        {R"(dataType="001B" objFlags="0003")", DataTypeUInt64, "3"},
        {R"(dataType="1B" objFlags="0002")", DataTypeUInt64, "2"},
        {R"(dataType="0x0007")", DataTypeUInt32, "0"},
        {R"(dataType="000A")", DataTypeOctetString, "0"},
        {R"(dataType="000B")", DataTypeUnicodeString, "0"},
        {R"(dataType="00FF" objFlags="0x1")", DataTypeUnknown, "1"},
        {R"(dataType="0017" objFlags="000A")", DataTypeUnknown, "10"},
    };
    for (const auto& item : files)
    {
        SCOPED_TRACE(item.attributes);
        CXdcParameterFile file;
        ASSERT_TRUE(LoadText(file, SkeletonWithObjects(std::string(R"(<CANopenObject index="2000" name="X" objectType="7" )") +
                                                       item.attributes + "/>")));
        CObjectDictionary read;
        ASSERT_TRUE(file.ReadObjectDictionary(nullptr, read, nullptr));
        EXPECT_EQ(Plain(read, 0).m_dataType, item.dataType);
        EXPECT_EQ(Plain(read, 0).m_objFlags, item.objFlags);
    }
}

TEST(XdcObjectListTest, AMalformedObjectListFailsWithTheObjectsBeforeItKept)
{
    const std::string good = kThreeObjects;
    const struct
    {
        const char* name;
        std::string objects;
        // A data type out of range does not fail the read and reports nothing, unlike an access
        // type, a mapping or a value that the reader cannot use.
        bool result;
        // Top-level entries left after the read, where the structured object counts as one. A
        // fault in a sub-object drops the whole of object 2000 and ends the reading there, so only
        // 1000 is left although 3000 is well-formed.
        size_t kept;
        // In the form ReportTexts builds: kind, index, sub-index, description. An object whose
        // index does not read is reported as FFFF.0, a list without objects as FFFF.255.
        std::vector<std::string> report;
    } cases[] = {
        {"well-formed", good, true, 3, {}},
        {"a sub-object without subIndex", Replaced(good, R"(subIndex="01" )", ""), false, 1,
         {"4 2000.0 Failed Reading Parameter: CANopenSubObject: the attribute \"subIndex\" is missing or does not "
          "read"}},
        {"an object without index", Replaced(good, R"(index="3000" )", ""), false, 2,
         {"4 FFFF.0 Failed Reading Parameter: CANopenObject: the attribute \"index\" is missing or does not read"}},
        {"an object without name", Replaced(good, R"(name="C" )", ""), false, 2,
         {"4 3000.0 Failed Reading Parameter: CANopenObject: the attribute \"name\" is missing or does not read"}},
        {"a sub-object without objectType", Replaced(good, R"(name="S" objectType="7")", R"(name="S")"), false, 1,
         {"4 2000.1 Failed Reading Parameter: CANopenSubObject: the attribute \"objectType\" is missing or does not "
          "read"}},
        {"an unknown access", Replaced(good, R"(dataType="0006" accessType="rw")", R"(dataType="0006" accessType="rx")"),
         false, 2,
         {"4 3000.0 Failed Reading Parameter: CANopenObject: the attribute \"accessType\" \"rx\" is not an access "
          "type"}},
        {"an unknown mapping", Replaced(good, R"(PDOmapping="no")", R"(PDOmapping="maybe")"), false, 2,
         {"4 3000.0 Failed Reading Parameter: CANopenObject: the attribute \"PDOmapping\" \"maybe\" is not a PDO "
          "mapping"}},
        {"a value that does not convert", Replaced(good, R"(PDOmapping="no")", R"(PDOmapping="no" actualValue="x1")"),
         false, 2,
         {"4 3000.0 Failed Reading Parameter: CANopenObject: the attribute \"actualValue\" \"x1\" does not convert "
          "to the data type 0006"}},
        {"a data type out of range", Replaced(good, R"(dataType="0006")", R"(dataType="FFFF")"), true, 3, {}},
        {"no object", "", false, 0, {"4 FFFF.255 Failed Reading Parameter: CANopenObjectList holds no CANopenObject"}},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        CParameterExportImportReportHandling report;
        CXdcParameterFile file;
        file.SetReportHandling(&report);
        ASSERT_TRUE(LoadText(file, SkeletonWithObjects(item.objects)));
        CObjectDictionary read;
        // This entry is there before the read and must be gone afterwards: the well-formed case
        // expects 3 entries and not 4, and the empty list expects 0 even though its read fails.
        read.AddEntry(Entry(0x5000, DataTypeUInt8, AccessRO, 0).get());
        EXPECT_EQ(file.ReadObjectDictionary(nullptr, read, nullptr) != 0, item.result);
        EXPECT_EQ(read.GetEntries().size(), item.kept);
        EXPECT_EQ(ReportTexts(report), item.report);
    }
    // Without an object list the dictionary stays as it was.
    CXdcParameterFile file;
    // A missing list element differs from an empty one: the read fails either way, but here the
    // dictionary keeps its one entry.
    ASSERT_TRUE(LoadText(file, Replaced(GetXdcSkeletonText(), "<CANopenObjectList/>", "")));
    CObjectDictionary read;
    read.AddEntry(Entry(0x5000, DataTypeUInt8, AccessRO, 0).get());
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, read, nullptr));
    EXPECT_EQ(read.GetEntries().size(), 1u);
}

TEST(XdcObjectListTest, ValuesFindTheirElementsInAnyOrderAndAMissingOneIsReported)
{
    CXdcParameterFile file;
    ASSERT_TRUE(LoadText(file, SkeletonWithObjects(kThreeObjects)));
    CObjectDictionary read;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, read, nullptr));
    // The entries in reverse order, with new values.
    CObjectDictionary reversed;
    for (auto entry = read.GetEntries().rbegin(); entry != read.GetEntries().rend(); ++entry)
    {
        reversed.AddEntry(entry->get());
    }
    reversed.FindEntry(0x1000, 0)->SetValueText("77");
    // The entry formats its value itself, so the stored text need not be the text set here: "0x10"
    // is stored as 16.
    reversed.FindEntry(0x2000, 1)->SetValueText("0x10");
    reversed.FindEntry(0x2000, 0)->SetValueText("2");
    reversed.FindEntry(0x3000, 0)->SetValueText("300");
    // The entries now run 3000, 2000, 1000 against the order of the elements, so a writer that
    // paired them by position would put values into the wrong objects.
    EXPECT_TRUE(file.WriteObjectDictionary(nullptr, reversed, nullptr));
    const std::string stored = StoreText(file);
    EXPECT_EQ(PythonObjectValues(stored),
              (std::vector<std::string>{"1000.0=77", "2000.0=2", "2000.1=16", "3000.0=300"}));

    // An entry without an element: one object error, and the walk ends at the next entry.
    CParameterExportImportReportHandling report;
    // Attached only after the successful write, so the report holds the errors of the next one
    // alone.
    file.SetReportHandling(&report);
    CObjectDictionary missing;
    missing.AddEntry(Entry(0x1000, DataTypeUInt32, AccessRO, 0, "1").get());
    missing.AddEntry(Entry(0x4000, DataTypeUInt32, AccessRO, 0, "2").get());
    // Comes after the entry without an element, so its value 3 must not arrive: 3000.0 stays 300.
    missing.AddEntry(Entry(0x3000, DataTypeUInt16, AccessRO, 0, "3").get());
    EXPECT_FALSE(file.WriteObjectDictionary(nullptr, missing, nullptr));
    EXPECT_EQ(ReportTexts(report), std::vector<std::string>{"3 4000.0 Internal Error"});
    // The failed write is not rolled back: 1000.0 already has its new value, and the others still
    // have those of the first write.
    EXPECT_EQ(PythonObjectValues(StoreText(file)),
              (std::vector<std::string>{"1000.0=0x00000001", "2000.0=2", "2000.1=16", "3000.0=300"}));
}

TEST(XdcObjectListTest, AnObjectListMadeFromADictionaryReadsBackWithoutValues)
{
    CObjectDictionary written;
    GenerateDictionary(77, &written);
    CXdcParameterFile file;
    ASSERT_TRUE(file.LoadSkeleton(nullptr));
    // No WriteObjectDictionary follows, so the read shows what CreateObjectList alone puts into
    // the elements, default values and flags included.
    ASSERT_TRUE(file.CreateObjectList(nullptr, written));
    CObjectDictionary read;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, read, nullptr));
    for (const auto& entry : written.GetEntries())
    {
        // Cleared only after the list was made: the list was built from entries that had values
        // and still must not contain them.
        entry->ClearValue();
    }
    ExpectSameDictionary(written, read);
}

TEST(XdcObjectListTest, EveryWrittenFileValidatesAgainstThePublishedSchemas)
{
    const std::string schema = DataPath("schemas/CANopen.xsd");
    // The stream is opened only to see whether the schema can be read. GTEST_SKIP returns from the
    // test at once.
    if (!xmltest::HaveXmlLint() || std::ifstream(schema).fail())
    {
        GTEST_SKIP() << "tests/data/schemas/CANopen.xsd is missing: the published CiA 311 schemas are not part of "
                        "the project's test data";
    }
    CObjectDictionary dictionary;
    GenerateDictionary(5, &dictionary);
    CTemporaryFolder folder;
    const std::string path = folder.WriteFile("written.xdc", WriteIntoSkeleton(dictionary));
    // The option --nonet forbids fetching over the network, so schemas that this one refers to
    // must be local as well. xmllint answers 0 for a valid document.
    EXPECT_EQ(RunTool({xmltest::kXmlLint, "--noout", "--nonet", "--schema", schema, path}, folder.PathOf("out"),
                                  folder.PathOf("err")),
              0)
        << folder.ReadFile("err");
}

TEST(XdcObjectListTest, TextValuesAndNamesComeBackWholeFromThisReaderAndFromXsltproc)
{
    // An XML parser turns literal tabs and line breaks in an attribute into spaces, so these texts
    // come back whole only if they are stored as character references. The literal is split before
    // the "e" because a hexadecimal escape takes in every hexadecimal digit that follows it.
    const std::vector<std::string> texts = {
        "a\tb", "a\rb", "a\nb", "a\r\nb", "a&b", "a<b>c", "say \"hi\"", "it's", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC",
    };
    CObjectDictionary written;
    for (size_t k = 0; k < texts.size(); ++k)
    {
        // Rising indexes, 2000 to 2008 for the nine texts, keep the elements in the order of the
        // list, which the comparisons with xsltproc's output rely on.
        auto entry = Entry(static_cast<uint16_t>(0x2000 + k), DataTypeString, AccessRW, 0, texts[k].c_str());
        entry->SetName("Name " + texts[k]);
        written.AddEntry(entry.get());
    }
    const std::string stored = WriteIntoSkeleton(written);
    ASSERT_FALSE(stored.empty());
    CXdcParameterFile loaded;
    ASSERT_TRUE(LoadText(loaded, stored));
    CObjectDictionary read;
    ASSERT_TRUE(loaded.ReadObjectDictionary(nullptr, read, nullptr));
    ExpectSameDictionary(written, read);

    // The check with this reader is complete by now, so it has run even where xsltproc is missing
    // and the rest is skipped.
    if (!xmltest::HaveXsltProc())
    {
        GTEST_SKIP() << "xsltproc is not installed";
    }
    EXPECT_TRUE(IsWellFormed(stored));
    // Matching by local-name() finds the elements whatever namespace the document declares. The
    // parser behind xsltproc resolves the references, so the plain texts are expected.
    EXPECT_EQ(xmltest::XsltValues(stored, "//*[local-name()='CANopenObject']/@actualValue"), texts);
    std::vector<std::string> names;
    for (const std::string& text : texts)
    {
        names.push_back("Name " + text);
    }
    EXPECT_EQ(xmltest::XsltValues(stored, "//*[local-name()='CANopenObject']/@name"), names);
}
