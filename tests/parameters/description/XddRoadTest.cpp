// The description fixtures of tests/data/xdd through the whole road: read, link, both converters
// and the sort of the object dictionary.
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "parameters/description/LegacyParameterDictionaryConverter.h"
#include "parameters/description/ParameterGroups.h"
#include "parameters/description/StandardParameterDictionaryConverter.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using XddTest::DataPath;
using XddTest::ReadFile;
using XddTest::SLoad;

namespace
{
// One line of generated.expected: what the generator's table says of one parameter.
struct SExpected
{
    // The nine fields follow the nine tab-separated columns of the table in order, so a new column
    // has to be added here and in ReadExpected together.
    uint16_t index = 0;
    uint8_t subIndex = 0;
    std::string name;
    int dataType = 0;
    std::string access;
    // Limits and default stay text because the converted objects hold them as text too; an empty
    // low limit means the row has no limits to look for.
    std::string lowLimit;
    std::string highLimit;
    std::string defaultValue;
    std::string objFlags;
};

// Cuts each line of the table at its tabs and turns index, sub-index and data type from
// hexadecimal text into numbers. A file that cannot be opened reads as an empty text and so gives
// no rows, not an error.
std::vector<SExpected> ReadExpected()
{
    std::vector<SExpected> rows;
    std::istringstream lines(ReadFile(DataPath("generated.expected")));
    std::string line;
    while (std::getline(lines, line))
    {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        std::string field;
        while (std::getline(columns, field, '\t'))
        {
            fields.push_back(field);
        }
        // getline yields no field after a trailing tab, so a line whose last column is empty comes
        // out one field short. Filling up to nine empty texts keeps the accesses below in range.
        fields.resize(9);
        SExpected row;
        // Base 16 takes the digits with or without 0x: "1400" gives 0x1400, which is 5120. A blank
        // line in the table would make stoul throw here, since its first field is empty.
        row.index = static_cast<uint16_t>(std::stoul(fields[0], nullptr, 16));
        row.subIndex = static_cast<uint8_t>(std::stoul(fields[1], nullptr, 16));
        row.name = fields[2];
        row.dataType = static_cast<int>(std::stoul(fields[3], nullptr, 16));
        row.access = fields[4];
        row.lowLimit = fields[5];
        row.highLimit = fields[6];
        row.defaultValue = fields[7];
        row.objFlags = fields[8];
        rows.push_back(row);
    }
    return rows;
}

// Asks for each neighbouring pair whether the later entry should come before the earlier one.
// Equal neighbours therefore pass, and so do dictionaries of no entry or one, because the loop
// starts at 1.
bool IsSorted(const CObjectDictionary& objects)
{
    const auto& entries = objects.GetEntries();
    for (size_t k = 1; k < entries.size(); ++k)
    {
        if (CObjectDictionary::CompareEntries(*entries[k], *entries[k - 1]))
        {
            return false;
        }
    }
    return true;
}

// Gives the number that GetAccess of a parameter is compared with: "RW" gives 4. The comparison is
// by exact spelling, and a text outside these four, "RWW" included, gives 0.
int32_t AccessKindOf(const std::string& text)
{
    return text == "Const" ? 1 : text == "RO" ? 2 : text == "WO" ? 3 : text == "RW" ? 4 : 0;
}
} // namespace

TEST(XddRoad, GeneratedDescriptionReadsEveryParameterOfItsTable)
{
    SLoad load(ReadFile(DataPath("generated.xdd")));
    ASSERT_TRUE(load.read);
    EXPECT_TRUE(load.linked);
    const std::vector<SExpected> rows = ReadExpected();
    // Without this floor an unreadable table would leave the loop below with nothing to check.
    ASSERT_GT(rows.size(), 30u);
    // Equal counts, together with the lookup of each row below, rule out parameters beyond the
    // table as long as its index and sub-index pairs are distinct.
    EXPECT_EQ(load.Dictionary().GetEntries().size(), rows.size());
    for (const SExpected& row : rows)
    {
        SCOPED_TRACE(row.name);
        CParameterEntry* entry = load.Dictionary().FindEntryByIndex(row.index, row.subIndex);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetLabels().FindLabel("en"), row.name);
        EXPECT_EQ(entry->GetAccess(), AccessKindOf(row.access));
        ASSERT_NE(entry->GetDataType(), nullptr);
        // A table value of "3" stands for a parameter whose flags read -1; other values are
        // compared as they are, so "0" expects 0. The conversion test below expects "3" again,
        // this time on the object.
        EXPECT_EQ(entry->GetObjFlags(), row.objFlags == "3" ? -1 : std::stoi(row.objFlags));
        // Here it is enough that the limits arrived as one set of allowed values; their texts are
        // compared after conversion.
        if (!row.lowLimit.empty())
        {
            EXPECT_EQ(entry->AllowedValues().size(), 1u);
        }
    }
}

TEST(XddRoad, HandWrittenDescriptionLinksTemplatesUnitsTypesAndGroups)
{
    SLoad load(ReadFile(DataPath("road.xdd")));
    ASSERT_TRUE(load.read);
    EXPECT_TRUE(load.linked);

    // 0x1400: the structured parameter with its three parameters; 0x1600 with X and X_1.
    const CParameterEntry* cobId = load.Dictionary().FindEntryByIndex(0x1400, 1);
    ASSERT_NE(cobId, nullptr);
    EXPECT_EQ(cobId->GetUniqueID(), "Rpdo1.CobId");
    CStdStr text;
    ASSERT_TRUE(cobId->GetValue().GetText(&text, 1));
    // The parameter's own value carries no node id. The "$NODEID+" in front of it appears on the
    // converted object, which the conversion test checks at the same 0x1400 sub 1.
    EXPECT_EQ(text, "0x00000200");
    ASSERT_NE(load.Entry("Rpdo1Map.Entry_1"), nullptr);
    // The suffix in the uniqueID is not the sub-index: Entry_1 lies at sub-index 2.
    EXPECT_EQ(load.Entry("Rpdo1Map.Entry_1")->GetSubIndex(), 2);

    // The flags template gives access and the PDO mapping "r"; the quantity gives both units.
    CParameterEntry* velocity = load.Entry("Velocity");
    ASSERT_NE(velocity, nullptr);
    // 4 is the number AccessKindOf gives for "RW".
    EXPECT_EQ(velocity->GetAccess(), 4);
    EXPECT_EQ(velocity->GetPdoMapping(), 2);
    // The count is asserted before the second unit is indexed.
    ASSERT_EQ(velocity->Units().size(), 2u);
    EXPECT_EQ(velocity->Units()[1]->GetUniqueID(), "Rps");

    // The enumeration type by reference, and its default by enumeration entry.
    const CParameterEntry* mode = load.Entry("Mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(mode->GetDataType(), nullptr);
    EXPECT_EQ(mode->GetDataType()->GetTypeCode(), 13);

    // The REAL64 keeps its eight bytes.
    const CParameterEntry* factor = load.Entry("Factor");
    ASSERT_NE(factor, nullptr);
    EXPECT_EQ(factor->GetDataType()->GetSize(2), 8u);

    // The group binds its members and the range of mapping objects.
    ASSERT_EQ(load.process.GetGroups().Groups().size(), 1u);
    const CParameterGroup& group = *load.process.GetGroups().Groups()[0];
    EXPECT_TRUE(group.IsMember(load.Entry("Velocity")));
    EXPECT_TRUE(group.IsMember(load.Entry("Mode")));
    // A parameter outside the group shows that IsMember tells members apart. Factor was asserted
    // to exist above, so the answer concerns a real entry and not a failed lookup.
    EXPECT_FALSE(group.IsMember(load.Entry("Factor")));
}

// Loads once and converts the same process with both converters, holding each result against the
// same rows: for this fixture the standard and the legacy rules have to agree.
TEST(XddRoad, GeneratedDescriptionConvertsToItsExpectedObjects)
{
    SLoad load(ReadFile(DataPath("generated.xdd")));
    ASSERT_TRUE(load.read);
    const std::vector<SExpected> rows = ReadExpected();
    for (const int kind : {1, 2})
    {
        SCOPED_TRACE(kind == 1 ? "standard" : "legacy");
        CObjectDictionary objects;
        std::unique_ptr<CParameterDictionaryConverter> converter = XddTest::MakeConverter(kind);
        // Convert gives true when each top-level entry converted and the sort succeeded, so a
        // failure here means that the objects may be incomplete or unsorted.
        ASSERT_TRUE(XddTest::Convert(load.process, *converter, objects));
        EXPECT_TRUE(IsSorted(objects));
        EXPECT_EQ(objects.GetEntries().size(), rows.size());
        for (const SExpected& row : rows)
        {
            SCOPED_TRACE(row.name);
            const CObjectEntry* object = objects.FindEntry(row.index, row.subIndex);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->m_parameterName, row.name);
            // The generated parameters are flat, so their objects have type 7, where the
            // structured ones of the hand-written description have 9.
            EXPECT_EQ(object->m_objectType, 7);
            EXPECT_EQ(object->m_dataType, row.dataType);
            EXPECT_EQ(object->GetAccessTypeText(), row.access);
            // Limits and default are compared as texts, so notation counts as well as value:
            // "0x0F" would not match "15".
            EXPECT_EQ(object->m_lowLimit, row.lowLimit);
            EXPECT_EQ(object->m_highLimit, row.highLimit);
            EXPECT_EQ(object->m_defaultValue, row.defaultValue);
            EXPECT_EQ(object->m_objFlags, row.objFlags);
        }
    }
}

TEST(XddRoad, HandWrittenDescriptionConvertsByEachConvertersRules)
{
    SLoad load(ReadFile(DataPath("road.xdd")));
    ASSERT_TRUE(load.read);
    // One expectation on one object. The check receives the converter kind, so a single case can
    // state different results for the two converters, as the 0x607D and 0x2205 cases do.
    struct SObjectCase
    {
        const char* name;
        uint16_t index;
        uint8_t subIndex;
        std::function<void(const CObjectEntry&, int kind)> check;
    };
    const SObjectCase cases[] = {
        {"the RPDO COB-ID default names the node id", 0x1400, 1,
         [](const CObjectEntry& object, int) { EXPECT_EQ(object.m_defaultValue, "$NODEID+0x00000200"); }},
        {"0x607D sub 0: Const by the legacy rules, RO by the standard ones", 0x607D, 0,
         [](const CObjectEntry& object, int kind) {
             EXPECT_EQ(object.m_accessType, kind == 2 ? AccessConst : AccessRO);
         }},
        {"PDO mapping r gives RWW and the mapping code 2", 0x2205, 0,
         [](const CObjectEntry& object, int kind) {
             EXPECT_EQ(object.m_accessType, AccessRWW);
             EXPECT_EQ(object.m_pdoMapping, 2);
             // The legacy ObjFlags follow the flags template: Backup 1 gives 0.
             EXPECT_EQ(object.m_objFlags, kind == 2 ? "0" : "3");
         }},
        {"DOMAIN at 0x1F50 is data type 10", 0x1F50, 1,
         [](const CObjectEntry& object, int) { EXPECT_EQ(object.m_dataType, 10); }},
        {"DOMAIN at 0x2100 is data type 15", 0x2100, 0,
         [](const CObjectEntry& object, int) { EXPECT_EQ(object.m_dataType, 15); }},
        {"REAL64 is data type 0x11", 0x2200, 0,
         [](const CObjectEntry& object, int) {
             EXPECT_EQ(object.m_dataType, 0x11);
             EXPECT_EQ(object.m_pdoMapping, 0);
         }},
        {"decimal limits", 0x2201, 0,
         [](const CObjectEntry& object, int) {
             // This is the same range as at 0x2202, since 4294967295 is 0xFFFFFFFF; the two cases
             // show that the notation of the limits survives conversion.
             EXPECT_EQ(object.m_lowLimit, "0");
             EXPECT_EQ(object.m_highLimit, "4294967295");
         }},
        {"hexadecimal limits have eight digits", 0x2202, 0,
         [](const CObjectEntry& object, int) {
             EXPECT_EQ(object.m_lowLimit, "0x00000000");
             EXPECT_EQ(object.m_highLimit, "0xFFFFFFFF");
             EXPECT_EQ(object.m_defaultValue, "0x00000010");
         }},
    };
    for (const int kind : {1, 2})
    {
        SCOPED_TRACE(kind == 1 ? "standard" : "legacy");
        CObjectDictionary objects;
        std::unique_ptr<CParameterDictionaryConverter> converter = XddTest::MakeConverter(kind);
        // The noAccess parameter is left out; the dictionary still converts whole.
        ASSERT_TRUE(XddTest::Convert(load.process, *converter, objects));
        EXPECT_TRUE(IsSorted(objects));
        // Convert stops with false at the first entry its converter refuses, so the true result
        // above means that leaving this parameter out counts as success.
        EXPECT_EQ(objects.FindEntry(0x2203, 0), nullptr);
        for (const SObjectCase& item : cases)
        {
            SCOPED_TRACE(item.name);
            const CObjectEntry* object = objects.FindEntry(item.index, item.subIndex);
            // The check takes a reference, so a missing object has to end the test before the
            // call.
            ASSERT_NE(object, nullptr);
            item.check(*object, kind);
        }
        // A mapping object without kind is a RECORD even though its entries share one type.
        const CObjectEntryBase* mapping = objects.FindEntryByIndex(0x1600);
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->m_objectType, 9);
        // This class check guards the static_cast below and has to stay in front of it.
        ASSERT_TRUE(mapping->IsKindOf("CStructuredObjectEntry"));
        EXPECT_EQ(static_cast<const CStructuredObjectEntry*>(mapping)->GetSubEntries().size(), 2u);
        EXPECT_EQ(objects.FindEntryByIndex(0x1400)->m_objectType, 9);
    }
}
