// The standard and legacy converters from parameter entries to object dictionary entries.
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/StructuredObjectEntry.h"
#include "parameters/description/LegacyParameterDictionaryConverter.h"
#include "parameters/description/StandardParameterDictionaryConverter.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterTemplates.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/parameters/model/ParameterTestTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
// Checks how parameter entries become object dictionary entries under the two converters, which
// EKind selects. A test describes a parameter as an SParameter, MakeParameter builds the entry
// from it, and ConvertOne converts it into a dictionary that the test owns and then inspects. Most
// expectations sit in tables whose rows each convert into a fresh dictionary, so no row depends on
// another. Structured parameters come from MakeStructured and go to a converter directly, because
// they add several sub-entries under one index.
enum class EKind
{
    Standard,
    Legacy,
};

// Access values as a parameter carries them, not the AccessRO, AccessRW and similar values of the
// object entry. The tests expect kRead to become AccessRO and kWrite to become AccessWO, while
// kNoAccess, like 0, keeps a parameter out of the dictionary.
constexpr int32_t kConst = 1;
constexpr int32_t kRead = 2;
constexpr int32_t kWrite = 3;
constexpr int32_t kReadWrite = 4;
constexpr int32_t kNoAccess = 5;

// One parameter as a description gives it.
struct SParameter
{
    // The tests fill this struct with designated initializers, which must follow the order of
    // declaration. Moving a field breaks every initializer that names it out of order, and a new
    // field needs a default so that the existing rows keep their meaning.
    uint16_t index = 0x2000;
    uint8_t subIndex = 0;
    const char* type = "UDINT";
    int32_t access = kReadWrite;
    // -1 stands for unset, which is different from a given 0: the standard converter is expected
    // to write "3" for -1 and "0" for 0.
    int32_t objFlags = -1;
    const char* label = "Value";
    // The flags template the parameter names; empty for none.
    const char* flags = "";
    // The parameter's PDO mapping text ("r", "t", ...); empty for none.
    const char* pdoMapping = "";
    // Null means that the parameter gets no default value at all, which is not the same as an
    // empty text.
    const char* defaultValue = nullptr;
    // "hex" for a value written in hexadecimal; decimal otherwise.
    const char* displayFormat = "";
    // The minimum decides whether a range is built. The maximum is looked at only when the minimum
    // is set, so a row with limits gives both.
    const char* minimum = nullptr;
    const char* maximum = nullptr;
    // Adds the user level USR_Internal. The standard converter then names the object "Reserved",
    // except at sub-index 0 of a record, while the legacy converter keeps the label.
    bool internal = false;
};

// Builds the entry from the description and hands ownership to the caller. PDO mapping, default
// value and limits are added only when the description gives them, so a plain SParameter yields an
// entry without any of the three.
std::unique_ptr<CParameterEntry> MakeParameter(const SParameter& parameter)
{
    const CParameterSimpleDataType type = ParameterTest::Simple(parameter.type);
    auto entry = std::make_unique<CParameterEntry>();
    if (*parameter.pdoMapping != '\0')
    {
        // The mapping goes into flags of the entry itself, apart from the template named by
        // flagsIDRef. Their access is readWrite whatever parameter.access says, so a row can
        // combine a mapping with read-only or constant access.
        CParameterFlags flags;
        flags.SetAccess("readWrite", "", "");
        flags.SetPdoMapping(parameter.pdoMapping);
        entry->SetFlags(flags);
    }
    SParameterEntryAttributes attributes;
    // The index is written in hexadecimal and the sub-index in decimal: 0x2A0B with sub-index 0x1C
    // gives "P2A0B_28".
    attributes.uniqueID = CStdStr().Format("P%.4X_%u", parameter.index, parameter.subIndex);
    attributes.index = parameter.index;
    attributes.subIndex = parameter.subIndex;
    attributes.labels = ParameterTest::English(parameter.label);
    attributes.dataType = &type;
    attributes.access = parameter.access;
    attributes.flagsIDRef = parameter.flags;
    attributes.objFlags = parameter.objFlags;
    attributes.displayFormat = parameter.displayFormat;
    entry->SetAttributes(attributes);
    const bool hexadecimal = CStdStr(parameter.displayFormat) == "hex";
    // The value text is written in the same notation as the display format, "0x0" for "hex" and
    // "0" for anything else.
    entry->GetValue().SetValueEntry(hexadecimal ? "0x0" : "0", "", nullptr, nullptr, "1", "0");
    entry->GetValue().SetDataType(&type);
    if (parameter.defaultValue != nullptr)
    {
        CParameterValue value;
        ParameterTest::Typed(value, type, parameter.defaultValue);
        entry->AddDefaultValue(value);
    }
    if (parameter.minimum != nullptr)
    {
        CParameterAllowedValues allowed;
        allowed.SetAttributes("Allowed", "", nullptr, "");
        auto range = std::make_unique<CParameterRange>();
        // Runs once per limit, pairing each text with the list it belongs in. The list pointers
        // refer into the range, so the range may be moved into the allowed values only after the
        // loop.
        for (auto [limit, list] : {std::pair{parameter.minimum, &range->Minimums()},
                                   std::pair{parameter.maximum, &range->Maximums()}})
        {
            auto value = std::make_unique<CParameterValue>();
            ParameterTest::Typed(*value, type, limit);
            list->push_back(std::move(value));
        }
        allowed.Ranges().push_back(std::move(range));
        entry->AddAllowedValues(allowed);
    }
    if (parameter.internal)
    {
        entry->UserLevels().push_back("USR_Internal");
    }
    return entry;
}

// Flags templates: "Cto" with CtoParameter 5, "Backup" with Backup 1, "NoBackup" with Backup 0,
// "ReadOnly" read access with Backup 1.
std::unique_ptr<CParameterTemplates> MakeTemplates()
{
    auto templates = std::make_unique<CParameterTemplates>();
    struct SFlags
    {
        const char* uniqueID;
        const char* access;
        const char* backup;
        const char* cto;
    };
    // "Cto" has Backup 1 as well, so the "1" that the legacy converter is expected to give for it
    // cannot come from a missing backup as it does for "NoBackup". "ReadOnly" is the one template
    // whose access differs from readWrite, which shows whether a converter takes the access from
    // the template.
    for (const SFlags& flags : {SFlags{"Cto", "readWrite", "1", "5"}, SFlags{"Backup", "readWrite", "1", "0"},
                                SFlags{"NoBackup", "readWrite", "0", "0"}, SFlags{"ReadOnly", "read", "1", "0"}})
    {
        auto record = std::make_unique<CParameterFlags>();
        record->SetUniqueID(flags.uniqueID);
        record->SetAccess(flags.access, "", "");
        record->SetBackupFlags(flags.backup, "0", "0", flags.cto);
        templates->Flags().push_back(std::move(record));
    }
    return templates;
}

// The templates stay owned by the caller and have to outlive the use of the converter. Null gives
// a converter without templates.
std::unique_ptr<CParameterDictionaryConverter> MakeConverter(EKind kind, const CParameterTemplates* templates)
{
    std::unique_ptr<CParameterDictionaryConverter> converter;
    if (kind == EKind::Standard)
    {
        converter = std::make_unique<CStandardParameterDictionaryConverter>();
    }
    else
    {
        converter = std::make_unique<CLegacyParameterDictionaryConverter>();
    }
    converter->SetTemplates(templates);
    return converter;
}

// The single object entry that converting the parameter gives.
const CObjectEntry* ConvertOne(EKind kind, const SParameter& parameter, CObjectDictionary& dictionary,
                               bool withTemplates = true)
{
    // The dictionary must be empty on entry, because anything other than exactly one entry after
    // the conversion counts as a failure and returns null. Templates are declared before the
    // converter, so they are destroyed after it.
    const auto templates = MakeTemplates();
    const auto converter = MakeConverter(kind, withTemplates ? templates.get() : nullptr);
    const auto entry = MakeParameter(parameter);
    if (!converter->ConvertEntry(entry.get(), &dictionary) || dictionary.GetEntries().size() != 1)
    {
        return nullptr;
    }
    // The result belongs to the dictionary and is usable only while the caller keeps that
    // dictionary; the parameter, the converter and the templates are gone on return.
    return dictionary.FindEntry(parameter.index, parameter.subIndex);
}

// An entry without a default value is expected to read as an empty text, so the tables write ""
// for it.
CStdStr DefaultValueOf(const CObjectEntry& entry)
{
    CStdStr text;
    entry.GetDefaultValueText(&text);
    return text;
}

// One table row: the converter, the parameter and the access type and ObjFlags expected from it.
// ObjFlags are compared as text because the object entry stores them that way.
struct SAttributeCase
{
    const char* name;
    EKind kind;
    SParameter parameter;
    int accessType;
    const char* objFlags;
};

TEST(ParameterDictionaryConverter, AccessTypeAndObjFlagsFollowEachConvertersRules)
{
    // A given ObjFlags value wins in both converters. When it is unset, the standard rows all
    // expect "3", while the legacy rows depend on the object and its template: 0x2EC0 sub-index 6
    // gives "3", its neighbour 7 with "NoBackup" gives "1", and read access with "Backup" gives
    // "0", whether the parameter or the template is read-only. A receive mapping turns read-only
    // or constant access into AccessRWW, but 0x6099 stays constant.
    const SAttributeCase cases[] = {
        {"standard, ObjFlags unset", EKind::Standard, {.objFlags = -1}, AccessRW, "3"},
        {"standard, ObjFlags 0", EKind::Standard, {.objFlags = 0}, AccessRW, "0"},
        {"legacy, listed object", EKind::Legacy, {.index = 0x2EC0, .subIndex = 6}, AccessRW, "3"},
        {"legacy, next to the list", EKind::Legacy, {.index = 0x2EC0, .subIndex = 7, .flags = "NoBackup"}, AccessRW,
         "1"},
        {"legacy, CtoParameter", EKind::Legacy, {.flags = "Cto"}, AccessRW, "1"},
        {"legacy, write with backup", EKind::Legacy, {.access = kWrite, .flags = "Backup"}, AccessWO, "3"},
        {"legacy, read with backup", EKind::Legacy, {.access = kRead, .flags = "Backup"}, AccessRO, "0"},
        {"legacy, no template found", EKind::Legacy, {.access = kRead, .flags = "Missing"}, AccessRO, "3"},
        {"legacy, ObjFlags given", EKind::Legacy, {.index = 0x2EC0, .subIndex = 1, .objFlags = 0}, AccessRW, "0"},
        {"0x607D sub 0, legacy", EKind::Legacy, {.index = 0x607D, .access = kRead}, AccessConst, "3"},
        {"0x607D sub 0, standard", EKind::Standard, {.index = 0x607D, .access = kRead}, AccessRO, "3"},
        {"receive PDO, standard", EKind::Standard, {.access = kRead, .pdoMapping = "r"}, AccessRWW, "3"},
        {"receive PDO, legacy", EKind::Legacy, {.access = kConst, .flags = "Backup", .pdoMapping = "r"}, AccessRWW,
         "0"},
        {"receive PDO on a constant object", EKind::Legacy, {.index = 0x6099, .pdoMapping = "r"}, AccessConst, "3"},
        {"transmit PDO keeps the kind", EKind::Standard, {.access = kRead, .pdoMapping = "t"}, AccessRO, "3"},
        {"template access, standard", EKind::Standard, {.access = kReadWrite, .flags = "ReadOnly"}, AccessRO, "3"},
        {"template access ignored, legacy", EKind::Legacy, {.access = kReadWrite, .flags = "ReadOnly"}, AccessRW,
         "0"},
        {"const kind", EKind::Standard, {.access = kConst}, AccessConst, "3"},
    };
    for (const SAttributeCase& testCase : cases)
    {
        // The trace names the row in a failure message. A null entry ends the whole test, since
        // the checks below dereference it, whereas a failed EXPECT lets the remaining fields and
        // rows run.
        SCOPED_TRACE(testCase.name);
        CObjectDictionary dictionary;
        const CObjectEntry* entry = ConvertOne(testCase.kind, testCase.parameter, dictionary);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_accessType, testCase.accessType);
        EXPECT_EQ(entry->m_objFlags, testCase.objFlags);
        // 7 is the CANopen object code of a single variable; structured parameters get 8 or 9
        // instead.
        EXPECT_EQ(entry->m_objectType, 7);
    }
}

TEST(ParameterDictionaryConverter, LegacyObjFlagsStayUntouchedWithoutTemplates)
{
    CObjectDictionary dictionary;
    const CObjectEntry* entry = ConvertOne(EKind::Legacy, {.index = 0x2100}, dictionary, false);
    ASSERT_NE(entry, nullptr);
    // Compared with a freshly built entry instead of a literal, so the check means "not written"
    // whatever the initial value is.
    EXPECT_EQ(entry->m_objFlags, CObjectEntry().m_objFlags);
    // A second dictionary is needed because ConvertOne accepts only a dictionary that ends up with
    // one entry. 0x3260 gets its "3" even without templates, so here the index alone decides.
    CObjectDictionary listed;
    entry = ConvertOne(EKind::Legacy, {.index = 0x3260}, listed, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_objFlags, "3");
}

TEST(ParameterDictionaryConverter, DataTypesMapToTheirCiACodes)
{
    // The numbers are the CiA 301 data type codes, for example 21 for a 64-bit signed integer and
    // 0x11 for a 64-bit real. DOMAIN depends on the index too: 0x1F50 and 0x31E7 become 10, an
    // octet string, while other objects such as 0x31EA keep 15, the domain code.
    const struct
    {
        const char* type;
        uint16_t index;
        int dataType;
    } cases[] = {
        {"SINT", 0x2000, 2},   {"INT", 0x2000, 3},     {"DINT", 0x2000, 4},    {"LINT", 0x2000, 21},
        {"USINT", 0x2000, 5},  {"UINT", 0x2000, 6},    {"UDINT", 0x2000, 7},   {"ULINT", 0x2000, 27},
        {"REAL32", 0x2000, 8}, {"REAL64", 0x2000, 0x11}, {"BOOLEAN", 0x2000, 1},   {"DOMAIN", 0x1F50, 10},
        {"DOMAIN", 0x31E7, 10}, {"DOMAIN", 0x2100, 15}, {"DOMAIN", 0x31EA, 15},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(CStdStr().Format("%s at 0x%.4X", testCase.type, testCase.index));
        CObjectDictionary dictionary;
        const CObjectEntry* entry =
            ConvertOne(EKind::Standard, {.index = testCase.index, .type = testCase.type, .access = kRead}, dictionary);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_dataType, testCase.dataType);
    }
}

TEST(ParameterDictionaryConverter, LimitsAndDefaultValuesArePrintedByTheValueFormat)
{
    // Hexadecimal output is padded to the width of the type, so a UINT default of 0x1F becomes
    // 0x001F even without a display format. Hexadecimal input for signed and real types is read as
    // a bit pattern: 0xFB2E is 64302, less 65536 gives -1234, and 0x3DFCD680 is the REAL32
    // 0.123456. Read-only objects lose limits and default value, except for node id objects and
    // the highest sub-index.
    const struct
    {
        const char* name;
        SParameter parameter;
        const char* low;
        const char* high;
        const char* defaultValue;
    } cases[] = {
        {"decimal UDINT", {.minimum = "0", .maximum = "4294967295"}, "0", "4294967295", ""},
        {"hexadecimal UDINT", {.displayFormat = "hex", .minimum = "0", .maximum = "4294967295"}, "0x00000000",
         "0xFFFFFFFF", ""},
        {"signed", {.type = "DINT", .defaultValue = "-5", .minimum = "-100", .maximum = "100"}, "-100", "100", "-5"},
        {"hexadecimal default", {.type = "UINT", .defaultValue = "0x1F"}, "", "", "0x001F"},
        // Reals are written whole, not rounded to an integer; signed numbers in decimal, which
        // other tools do not read as unsigned.
        {"REAL32", {.type = "REAL32", .defaultValue = "1.5", .minimum = "-0.25", .maximum = "0.000123"}, "-0.25",
         "0.000123", "1.5"},
        {"hexadecimal REAL32", {.type = "REAL32", .defaultValue = "0x3DFCD680", .displayFormat = "hex",
                                .minimum = "-2.5", .maximum = "1e-7"}, "-2.5", "1e-07", "0.123456"},
        {"REAL64", {.type = "REAL64", .defaultValue = "0.1", .minimum = "-1.25e-300", .maximum = "123456.789"},
         "-1.25e-300", "123456.789", "0.1"},
        {"hexadecimal signed", {.type = "INT", .defaultValue = "0xFB2E", .displayFormat = "hex", .minimum = "-2000",
                                .maximum = "0x7FFF"}, "-2000", "32767", "-1234"},
        {"read-only has no limits", {.access = kRead, .minimum = "0", .maximum = "9"}, "", "", ""},
        {"node id default", {.index = 0x1400, .subIndex = 1, .defaultValue = "0x00000200"}, "", "",
         "$NODEID+0x00000200"},
        {"node id default of a read-only object", {.index = 0x1800, .subIndex = 1, .access = kRead,
                                                   .defaultValue = "0x00000180"}, "", "", "$NODEID+0x00000180"},
        {"not a node id object", {.index = 0x1400, .subIndex = 2, .type = "USINT", .defaultValue = "254"}, "", "",
         "254"},
        {"highest sub-index", {.type = "USINT", .access = kConst, .label = "Highest sub-index supported",
                               .defaultValue = "4"}, "", "", "4"},
        {"read-only keeps no other default", {.access = kRead, .defaultValue = "4"}, "", "", ""},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        CObjectDictionary dictionary;
        // Conversion always uses the standard converter here, so these texts say nothing about how
        // the legacy one prints values.
        const CObjectEntry* entry = ConvertOne(EKind::Standard, testCase.parameter, dictionary);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_lowLimit, testCase.low);
        EXPECT_EQ(entry->m_highLimit, testCase.high);
        EXPECT_EQ(DefaultValueOf(*entry), testCase.defaultValue);
    }
}

TEST(ParameterDictionaryConverter, NamesIndexTextsAndPdoMapping)
{
    for (const EKind kind : {EKind::Standard, EKind::Legacy})
    {
        CObjectDictionary dictionary;
        const CObjectEntry* entry =
            ConvertOne(kind, {.index = 0x2A0B, .subIndex = 0x1C, .label = "Gain", .pdoMapping = "tr", .internal = true},
                       dictionary);
        ASSERT_NE(entry, nullptr);
        // The parameter is internal, and only the standard converter hides its label for that.
        EXPECT_EQ(entry->m_parameterName, kind == EKind::Standard ? "Reserved" : "Gain");
        CStdStr index;
        entry->GetIndexText(&index);
        EXPECT_EQ(index, "0x2A0B");
        EXPECT_EQ(entry->GetSubIndex(), 0x1C);
        // The mapping "tr" names both transmit and receive, and both converters are expected to
        // combine them into 3.
        EXPECT_EQ(entry->m_pdoMapping, 3);
    }
}

// A structured parameter of the index whose sub-entries have the types; sub-entry 0 is USINT.
std::unique_ptr<CStructuredParameterEntry> MakeStructured(uint16_t index, std::vector<const char*> types,
                                                          const char* objectType = "")
{
    // Sub-entry 0 is always added first, so the result holds one more sub-entry than there are
    // types. An empty objectType leaves the choice between array and record to the converter.
    auto structured = std::make_unique<CStructuredParameterEntry>();
    structured->SetAttributes(CStdStr().Format("S%.4X", index), index, ParameterTest::English("Record"), objectType);
    // The default is fixed at 2 and not counted from the types, so a test that reads it back
    // expects "2" for any list. The label matters as well: it is the name expected to survive
    // although the sub-entry is internal.
    structured->AddSubEntry(MakeParameter({.index = index, .subIndex = 0, .type = "USINT", .access = kRead,
                                           .label = "Highest sub-index supported", .defaultValue = "2",
                                           .internal = true}));
    // Numbering starts behind sub-entry 0, so {"UINT", "UDINT"} become sub-indices 1 and 2.
    uint8_t subIndex = 1;
    for (const char* type : types)
    {
        structured->AddSubEntry(
            MakeParameter({.index = index, .subIndex = subIndex++, .type = type, .label = "Item", .internal = true}));
    }
    return structured;
}

TEST(ParameterDictionaryConverter, StructuredEntriesGetTheirObjectType)
{
    // 8 is an array and 9 a record. A declared object type wins over the sub-entry types. Without
    // one, equal types give an array and mixed types a record, but PDO mapping and SDO objects are
    // records even with equal types. Sub-entry 0 does not count in that comparison: it is USINT,
    // and two UINT items still give 8.
    const struct
    {
        const char* name;
        uint16_t index;
        std::vector<const char*> types;
        const char* objectType;
        int expected;
    } cases[] = {
        {"uniform types", 0x2000, {"UINT", "UINT"}, "", 8},
        {"mixed types", 0x2000, {"UINT", "UDINT"}, "", 9},
        {"receive PDO mapping", 0x1600, {"UDINT", "UDINT"}, "", 9},
        {"transmit PDO mapping", 0x1A03, {"UDINT", "UDINT"}, "", 9},
        {"server SDO", 0x1200, {"UDINT", "UDINT"}, "", 9},
        {"declared array", 0x2000, {"UINT", "UDINT"}, "ARRAY", 8},
        {"declared record", 0x2000, {"UINT", "UINT"}, "RECORD", 9},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        const auto structured = MakeStructured(testCase.index, testCase.types, testCase.objectType);
        CObjectDictionary dictionary;
        ASSERT_TRUE(CStandardParameterDictionaryConverter().ConvertEntry(structured.get(), &dictionary));
        ASSERT_EQ(dictionary.GetEntries().size(), 1u);
        // The cast holds only because the single entry came from a structured parameter; the size
        // check above also keeps front() from being called on an empty list.
        const auto& object = static_cast<const CStructuredObjectEntry&>(*dictionary.GetEntries().front());
        EXPECT_EQ(object.m_objectType, testCase.expected);
        EXPECT_EQ(object.GetSubEntries().size(), testCase.types.size() + 1);
    }
}

TEST(ParameterDictionaryConverter, ReservedSubEntriesKeepTheirSubIndexZeroName)
{
    const auto structured = MakeStructured(0x2000, {"UINT"});
    CObjectDictionary dictionary;
    // All sub-entries are internal, so the names differ by sub-index alone: 0 keeps its label and
    // 1 becomes "Reserved".
    ASSERT_TRUE(CStandardParameterDictionaryConverter().ConvertEntry(structured.get(), &dictionary));
    EXPECT_EQ(dictionary.GetParameterName(0x2000, 0), "Highest sub-index supported");
    EXPECT_EQ(dictionary.GetParameterName(0x2000, 1), "Reserved");
    const CObjectEntry* count = dictionary.FindEntry(0x2000, 0);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(DefaultValueOf(*count), "2");
    EXPECT_EQ(count->m_numberFormat, NumberFormatDecimal);

    // The same parameter goes through the legacy converter into its own dictionary, so its names
    // do not mix with those of the standard one.
    CObjectDictionary legacy;
    ASSERT_TRUE(CLegacyParameterDictionaryConverter().ConvertEntry(structured.get(), &legacy));
    EXPECT_EQ(legacy.GetParameterName(0x2000, 1), "Item");
}

TEST(ParameterDictionaryConverter, ParametersWithoutAccessAreLeftOutAndTheRestConverts)
{
    // The indices are deliberately out of order, 0x3000 first and 0x1000 last, so that the
    // comparison below also depends on sorting. The entries are built once and converted by both
    // converters in turn.
    std::vector<std::unique_ptr<CParameterEntryBase>> entries;
    entries.push_back(MakeParameter({.index = 0x3000}));
    entries.push_back(MakeParameter({.index = 0x2000, .access = kNoAccess}));
    entries.push_back(MakeParameter({.index = 0x2001, .access = 0}));
    auto structured = MakeStructured(0x2800, {"UINT", "UINT"});
    // Only this sub-entry lacks access. The object around it has to stay, with sub-index 2 present
    // and sub-index 3 absent.
    structured->AddSubEntry(MakeParameter({.index = 0x2800, .subIndex = 3, .type = "UINT", .access = kNoAccess}));
    entries.push_back(std::move(structured));
    entries.push_back(MakeParameter({.index = 0x1000, .access = kRead}));
    for (const EKind kind : {EKind::Standard, EKind::Legacy})
    {
        const auto converter = MakeConverter(kind, nullptr);
        CObjectDictionary dictionary;
        for (const auto& entry : entries)
        {
            // Leaving out a parameter counts as success, so a caller can convert a whole list
            // without stopping at one that has no access.
            ASSERT_TRUE(converter->ConvertEntry(entry.get(), &dictionary));
        }
        ASSERT_TRUE(dictionary.Sort());
        std::vector<uint16_t> indices;
        for (const auto& entry : dictionary.GetEntries())
        {
            indices.push_back(entry->GetIndex());
        }
        EXPECT_EQ(indices, (std::vector<uint16_t>{0x1000, 0x2800, 0x3000}));
        EXPECT_EQ(dictionary.FindEntry(0x2800, 3), nullptr);
        EXPECT_NE(dictionary.FindEntry(0x2800, 2), nullptr);
    }
}

TEST(ParameterDictionaryConverter, InvisibleAndUnknownEntries)
{
    CStandardParameterDictionaryConverter converter;
    CObjectDictionary dictionary;
    // A null parameter is an error and returns false, unlike a hidden one, which succeeds without
    // adding anything.
    EXPECT_FALSE(converter.ConvertEntry(nullptr, &dictionary));

    // Entries hidden by the fieldbus add nothing and succeed; so does a structured entry whose
    // only sub-entry is hidden.
    const auto hide = [](CParameterEntry& entry) {
        // Hiding takes both calls: the restriction names a fieldbus, and selecting that same
        // fieldbus makes it apply. The returned check lets the test stop if the entry is still
        // visible, since the conversion would then prove nothing about hidden entries.
        entry.AddFieldbusRestriction(CParameterFieldbus("EtherCAT", "NotAvailable"));
        entry.SetFieldbus("EtherCAT");
        return entry.IsVisible() == 0;
    };
    const auto plain = MakeParameter({.index = 0x2100});
    ASSERT_TRUE(hide(*plain));
    EXPECT_TRUE(converter.ConvertEntry(plain.get(), &dictionary));

    auto structured = std::make_unique<CStructuredParameterEntry>();
    structured->SetAttributes("Hidden", 0x2000, ParameterTest::English("Hidden"), "");
    auto hidden = MakeParameter({.index = 0x2000, .subIndex = 1});
    // Hiding comes before the move, because the pointer is null once the structured entry has
    // taken the sub-entry.
    ASSERT_TRUE(hide(*hidden));
    structured->AddSubEntry(std::move(hidden));
    EXPECT_TRUE(converter.ConvertEntry(structured.get(), &dictionary));
    // One dictionary serves all three conversions, so its being empty shows that none of them
    // added an entry, not even a structured object without sub-entries.
    EXPECT_TRUE(dictionary.GetEntries().empty());
}
}
