// The description fixtures of tests/data/xdd through the whole road: read, link, and the
// dictionary they leave.
#include "parameters/description/ParameterGroups.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterUnit.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

#include <sstream>

using XddTest::DataPath;
using XddTest::ReadFile;
using XddTest::SLoad;

namespace
{
// One line of generated.expected: what the generator's table says of one parameter.
struct SExpected
{
    uint16_t index = 0;
    uint8_t subIndex = 0;
    std::string name;
    int dataType = 0;
    std::string access;
    std::string lowLimit;
    std::string highLimit;
    std::string defaultValue;
    std::string objFlags;
};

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
        fields.resize(9);
        SExpected row;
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
    ASSERT_GT(rows.size(), 30u);
    EXPECT_EQ(load.Dictionary().GetEntries().size(), rows.size());
    for (const SExpected& row : rows)
    {
        SCOPED_TRACE(row.name);
        CParameterEntry* entry = load.Dictionary().FindEntryByIndex(row.index, row.subIndex);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetLabels().FindLabel("en"), row.name);
        EXPECT_EQ(entry->GetAccess(), AccessKindOf(row.access));
        ASSERT_NE(entry->GetDataType(), nullptr);
        EXPECT_EQ(entry->GetObjFlags(), row.objFlags == "3" ? -1 : std::stoi(row.objFlags));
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
    EXPECT_EQ(text, "0x00000200");
    ASSERT_NE(load.Entry("Rpdo1Map.Entry_1"), nullptr);
    EXPECT_EQ(load.Entry("Rpdo1Map.Entry_1")->GetSubIndex(), 2);

    // The flags template gives access and the PDO mapping "r"; the quantity gives both units.
    CParameterEntry* velocity = load.Entry("Velocity");
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(velocity->GetAccess(), 4);
    EXPECT_EQ(velocity->GetPdoMapping(), 2);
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
    EXPECT_FALSE(group.IsMember(load.Entry("Factor")));
}
