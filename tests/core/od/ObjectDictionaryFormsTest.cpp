/*
 * Checks that object dictionary entries survive their two stored forms, the binary archive and the
 * XML text, and that damaged input is refused or falls back to defaults. MakeEntry and
 * MakeRichDictionary build entries, Store and WriteUnderRoot turn them into bytes or text, and
 * LoadCause or the dictionary's ParseText reads them back. The results are compared field by field
 * with ECompare, which names what each form keeps. The archive tests also patch single bytes at
 * computed offsets, so they depend on the exact layout that PlainEntryByteLayout fixes and on the
 * name lengths used by the helpers.
 */
#include "core/archive/Archive.h"
#include "core/od/ObjectDictionary.h"
#include "core/od/ObjectEntry.h"
#include "core/od/ObjectEntryIterator.h"
#include "core/od/StructuredObjectEntry.h"
#include "core/xml/XmlParser.h"

#include "EntryComparison.h"
#include "tests/core/od/DictionaryWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The tables below fill this struct by position, so a field that is added or moved here shifts
// their values. The texts are in the form that the entry's setters take.
struct SEntryFields
{
    uint16_t index;
    uint8_t subIndex;
    const char* name;
    int dataType;
    const char* access;
    const char* lowLimit;
    const char* highLimit;
    const char* defaultValue;
    const char* pdoMapping;
    const char* objFlags;
    const char* unit;
    float multiplier;
    const char* userLevels;
};

// Goes through the text setters, as a reader of texts would, except for the object type and the
// user levels, which are set directly. The object type is 7 for each entry made here.
std::unique_ptr<CObjectEntry> MakeEntry(const SEntryFields& fields)
{
    auto entry = std::make_unique<CObjectEntry>();
    entry->SetIndex(fields.index);
    entry->SetSubIndex(fields.subIndex);
    entry->SetName(fields.name);
    entry->m_objectType = 7;
    entry->SetDataType(fields.dataType);
    entry->SetAccessTypeText(fields.access);
    entry->SetLowLimitText(fields.lowLimit);
    entry->SetHighLimitText(fields.highLimit);
    entry->SetDefaultValueText(fields.defaultValue);
    entry->SetPdoMappingText(fields.pdoMapping);
    entry->SetObjFlagsText(fields.objFlags);
    entry->SetMultiplierAndUnit(fields.multiplier, fields.unit);
    entry->m_userLevels = fields.userLevels;
    return entry;
}

// A dictionary of plain entries of many data types and accesses, with limits, defaults, PDO
// mapping, ObjFlags, units and multipliers, two structured entries and a hidden entry.
std::unique_ptr<CObjectDictionary> MakeRichDictionary()
{
    // Chosen to come back unchanged from both forms. The multipliers have at most three decimals
    // because the XML form writes three, and no row uses RWR, RWW or the array type, which XML
    // does not keep. "Drive & <Axis>" needs escaping in XML, and several limits are the ends of
    // their integer type.
    const SEntryFields plainEntries[] = {
        {0x1000, 0, "Device type", DataTypeUInt32, "RO", "", "", "0x00020192", "no", "0", "", 0.0f, ""},
        {0x1008, 0, "Device name", DataTypeString, "Const", "", "", "Drive & <Axis>", "no", "", "", 0.0f, "Basic"},
        {0x2000, 0, "Scale", DataTypeFloat, "RW", "0.001", "1000", "1.5", "no", "", "mm/s", 0.125f, "Expert"},
        {0x2001, 0, "Big counter", DataTypeUInt64, "WO", "", "", "", "no", "2", "", 0.0f, ""},
        {0x2002, 0, "Enable", DataTypeBoolean, "RW", "", "", "FALSE", "TPDO", "", "", 0.0f, ""},
        {0x2003, 0, "Trace buffer", DataTypeDomain, "RO", "", "", "", "no", "3", "", 0.0f, "Service"},
        {0x2004, 0, "InternalState", DataTypeInt8, "RO", "-128", "127", "-1", "no", "", "", 0.0f, ""},
        {0x2005, 0, "Offset", DataTypeInt16, "RW", "-32768", "32767", "0", "no", "", "", 0.0f, ""},
        {0x2006, 0, "Energy", DataTypeInt64, "RO", "", "", "0x0", "no", "", "mWh", 1000.0f, ""},
        {0x6040, 0, "Controlword", DataTypeUInt16, "RW", "0", "0xFFFF", "0x0000", "RPDO", "", "", 0.0f, ""},
        {0x607A, 0, "Target position", DataTypeInt32, "RW", "-2147483648", "2147483647", "0", "tr", "1", "inc", 0.5f, ""},
    };
    auto dictionary = std::make_unique<CObjectDictionary>();
    for (const SEntryFields& fields : plainEntries)
    {
        std::unique_ptr<CObjectEntry> entry = MakeEntry(fields);
        // A value is kept in memory only; neither form carries it.
        entry->AllocateValue(4);
        // The entry is destroyed at the end of this pass, so the dictionary has to hold a copy of
        // its own.
        dictionary->AddEntry(entry.get());
    }

    CStructuredObjectEntry identity;
    identity.SetIndex(0x1018);
    identity.SetName("Identity object");
    identity.m_objectType = 9;
    identity.m_userLevels = "Service";
    const SEntryFields identityEntries[] = {
        {0x1018, 0, "Highest sub-index supported", DataTypeUInt8, "Const", "", "", "4", "no", "", "", 0.0f, ""},
        {0x1018, 1, "Vendor-ID", DataTypeUInt32, "RO", "", "", "0x0000019A", "no", "0", "", 0.0f, ""},
        {0x1018, 2, "Product code", DataTypeUInt32, "RO", "1", "0xFFFFFFFF", "", "no", "", "", 0.0f, ""},
        {0x1018, 3, "Revision number", DataTypeUInt32, "RO", "", "", "65536", "no", "", "", 0.0f, "Expert"},
        {0x1018, 4, "InternalSerial", DataTypeUInt32, "RO", "", "", "", "no", "2", "", 0.0f, ""},
    };
    for (const SEntryFields& fields : identityEntries)
    {
        // The entry made here lives until the end of the statement only, so this relies on
        // AddSubEntry keeping a copy.
        identity.AddSubEntry(MakeEntry(fields).get());
    }
    dictionary->AddEntry(&identity);

    CStructuredObjectEntry mapping;
    mapping.SetIndex(0x1A00);
    mapping.SetName("TxPDO1 mapping");
    mapping.m_objectType = 8;
    const SEntryFields mappingEntries[] = {
        {0x1A00, 0, "Number of entries", DataTypeUInt8, "RW", "0", "8", "2", "no", "", "", 0.0f, ""},
        {0x1A00, 1, "Mapping 1", DataTypeUInt32, "RW", "", "", "0x60410010", "no", "", "", 0.0f, ""},
        {0x1A00, 2, "Mapping 2", DataTypeUInt32, "RW", "", "", "0x60640020", "no", "", "", 0.0f, ""},
    };
    for (const SEntryFields& fields : mappingEntries)
    {
        mapping.AddSubEntry(MakeEntry(fields).get());
    }
    dictionary->AddEntry(&mapping);
    return dictionary;
}

// Entries are compared by position, so their order counts. Different sizes end the comparison,
// since the loop reads both lists with the same index.
void ExpectDictionariesEqual(const CObjectDictionary& expected, const CObjectDictionary& actual, ECompare compare)
{
    ASSERT_EQ(expected.GetEntries().size(), actual.GetEntries().size());
    for (size_t i = 0; i < expected.GetEntries().size(); ++i)
    {
        ExpectEntriesEqual(*expected.GetEntries()[i], *actual.GetEntries()[i], compare);
    }
    // The iterator's view is compared as well: a dictionary that holds the right entries but does
    // not list them for a walk fails here.
    EXPECT_EQ(Walk(expected), Walk(actual));
}

// A dictionary in an archive as a structured entry holds its sub-entries: a count, then each
// entry's class tag and archive form.
void StoreDictionary(const CObjectDictionary& dictionary, CArchive& archive)
{
    // The count goes first and as 32 bits, because LoadDictionary reads it before it can know
    // where the entries end.
    archive << static_cast<int32_t>(dictionary.GetEntries().size());
    for (const auto& entry : dictionary.GetEntries())
    {
        // Serialize does not write the class tag of the entry itself, so whoever holds the entry
        // has to store it, ahead of the entry's data.
        archive << entry->GetClassTag();
        entry->Serialize(archive);
    }
}

std::unique_ptr<CObjectDictionary> LoadDictionary(CArchive& archive)
{
    auto dictionary = std::make_unique<CObjectDictionary>();
    const uint32_t count = archive.ReadElementCount(1);
    for (uint32_t i = 0; i < count; ++i)
    {
        CStdStr classTag;
        archive >> classTag;
        std::unique_ptr<CObjectEntryBase> entry;
        // The tag decides which type is created, and that type's Serialize must then read exactly
        // what the stored entry wrote. A tag other than the structured one is taken as a plain
        // entry.
        if (classTag == "CStructuredObjectEntry")
        {
            entry = std::make_unique<CStructuredObjectEntry>();
        }
        else
        {
            entry = std::make_unique<CObjectEntry>();
        }
        entry->Serialize(archive);
        dictionary->AddEntry(entry.get());
    }
    return dictionary;
}

// Serialize is one non-const method for both directions, hence the cast. An archive made without
// bytes stores, one made from bytes loads.
Bytes Store(const CObjectEntryBase& entry)
{
    CArchive archive;
    const_cast<CObjectEntryBase&>(entry).Serialize(archive);
    return archive.GetData();
}

// Loads the bytes into the entry and answers the archive exception's cause, or 0 when the load
// succeeded.
int LoadCause(CObjectEntryBase& entry, const Bytes& bytes, CStdStr* text = nullptr)
{
    // Only CArchiveException is turned into a cause. Any other exception leaves this function and
    // fails the test.
    CArchive archive(bytes);
    try
    {
        entry.Serialize(archive);
    }
    catch (const CArchiveException& exception)
    {
        if (text != nullptr)
        {
            *text = exception.GetText();
        }
        return exception.GetCause();
    }
    // Success leaves text untouched. A thrown cause of 0 could not be told from success, so the
    // tests compare with the named causes.
    return 0;
}

// Other tests compute offsets from this entry. Its base part is 24 bytes: version 4, index 2, name
// 1 + 8, object type 1, user levels 1 + 7. A change to either text moves what follows.
std::unique_ptr<CStructuredObjectEntry> MakeIdentity()
{
    auto identity = std::make_unique<CStructuredObjectEntry>();
    identity->SetIndex(0x1018);
    identity->SetName("Identity");
    identity->m_userLevels = "Service";
    // Subindexes 1 to 3, without a 0, so the number of sub-entries is 3.
    for (uint8_t subIndex = 1; subIndex <= 3; ++subIndex)
    {
        identity->AddSubEntry(MakeEntry({0x1018, subIndex, "Sub", DataTypeUInt32, "RO", "", "", "0", "no", "0", "", 0.0f, ""}).get());
    }
    return identity;
}

TEST(ObjectEntryArchive, PlainEntryByteLayout)
{
    CObjectEntry entry;
    entry.SetIndex(0x1018);
    entry.SetName("Id");
    entry.m_objectType = 7;
    entry.SetSubIndex(1);
    entry.SetDataType(DataTypeUInt32);
    entry.SetDefaultValueText("0");
    entry.SetObjFlagsText("0");
    entry.SetMultiplierAndUnit(1.0f, "");
    // Numbers are stored with the low byte first, so 0x1018 is 18 10. A short text is one length
    // byte and its characters without a terminator, and an empty text is a single 0. The base part
    // takes 11 bytes and the entry part 28, which makes 39.
    const Bytes expected = {
        0x02, 0x00, 0x00, 0x00,  // base part version
        0x18, 0x10,              // index
        0x02, 'I',  'd',         // ParameterName
        0x07,                    // object type
        0x00,                    // UserLevels
        0x02, 0x00, 0x00, 0x00,  // entry part version
        0x01,                    // subindex
        0x07, 0x00, 0x00, 0x00,  // data type
        0x04, 0x00, 0x00, 0x00,  // access RO
        0x00, 0x00, 0x00, 0x00,  // PDO mapping
        0x00, 0x00,              // LowLimit, HighLimit
        0x01, '0',               // DefaultValue
        0x01, '0',               // ObjFlags
        0x00,                    // Unit
        0x00, 0x00, 0x80, 0x3F,  // multiplier 1.0
    };
    EXPECT_EQ(Store(entry), expected);
}

TEST(ObjectEntryArchive, PlainEntryKeepsEveryFieldButValueAndNumberFormat)
{
    const std::unique_ptr<CObjectEntry> entry =
        MakeEntry({0x607A, 3, "Target position", DataTypeInt32, "RWR", "-100", "100", "5", "TPDO", "1", "inc", 0.25f, "Expert"});
    ASSERT_TRUE(entry->SetValueText("7"));
    // The default "5" makes the format decimal. The loaded entry below ends up hexadecimal, which
    // shows that the format did not come from the archive.
    ASSERT_EQ(entry->m_numberFormat, NumberFormatDecimal);

    CObjectEntry loaded;
    // Sets a value text before the load, so the check for an empty m_value also covers an entry
    // that was in use before.
    loaded.SetValueText("1");
    ASSERT_EQ(LoadCause(loaded, Store(*entry)), 0);
    ExpectEntriesEqual(*entry, loaded, ECompare::Archive);
    EXPECT_EQ(loaded.m_accessType, AccessRWR);
    EXPECT_TRUE(loaded.m_value.empty());
    EXPECT_EQ(loaded.m_numberFormat, NumberFormatHexadecimal);
}

TEST(ObjectEntryArchive, StructuredEntryKeepsItsSubEntriesInOrder)
{
    const std::unique_ptr<CStructuredObjectEntry> identity = MakeIdentity();
    CStructuredObjectEntry loaded;
    // Loading has to replace the sub-entries, not add to them. If this one stayed, the count would
    // be 4 instead of 3.
    loaded.AddSubEntry(MakeEntry({0x1, 0, "Stale", DataTypeUInt8, "RO", "", "", "", "no", "", "", 0.0f, ""}).get());
    ASSERT_EQ(LoadCause(loaded, Store(*identity)), 0);
    ExpectEntriesEqual(*identity, loaded, ECompare::Archive);
    EXPECT_EQ(loaded.GetObjectCount(), 3);
}

TEST(ObjectEntryArchive, DictionarySurvivesTheArchive)
{
    const std::unique_ptr<CObjectDictionary> dictionary = MakeRichDictionary();
    CArchive storing;
    StoreDictionary(*dictionary, storing);
    CArchive loading(storing.GetData());
    const std::unique_ptr<CObjectDictionary> loaded = LoadDictionary(loading);
    // The load must use up exactly the bytes that were stored; anything left would be read as the
    // start of the next object in a larger archive.
    EXPECT_EQ(loading.GetRemaining(), 0u);
    ExpectDictionariesEqual(*dictionary, *loaded, ECompare::Archive);
    // Two empty walks would be equal too, so the comparison above needs this check.
    EXPECT_FALSE(Walk(*loaded).empty());
}

TEST(ObjectEntryArchive, WrongVersionsAreRefusedWithTheObjectRead)
{
    const std::unique_ptr<CObjectEntry> plain =
        MakeEntry({0x1018, 2, "Id", DataTypeUInt32, "RO", "", "", "", "no", "", "", 0.0f, ""});
    const std::unique_ptr<CStructuredObjectEntry> identity = MakeIdentity();
    // Offsets of the versions: the base part's at 0; the entry part's and the structured entry's
    // after a base part with the name "Id" (11 bytes) or "Identity" and "Service" (24 bytes).
    const struct
    {
        const char* name;
        bool structured;
        size_t offset;
        int32_t version;
        const char* text;
    } rows[] = {
        {"base part", false, 0, 3, "Object '' (Index 0)"},
        {"base part of a structured entry", true, 0, 1, "Object '' (Index 0)"},
        {"entry part", false, 11, 1, "Object 'Id' (Index 4120, SubIndex 0)"},
        {"structured part", true, 24, 0, "Object 'Identity' (Index 4120)"},
        {"negative version", true, 24, -2, "Object 'Identity' (Index 4120)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        Bytes bytes = row.structured ? Store(*identity) : Store(*plain);
        // Makes sure the offset points at the low byte of a version 2. If the layout or a name
        // changes, the test stops here instead of patching some other field.
        ASSERT_EQ(bytes[row.offset], 2);
        // Overwrites the four bytes in the machine's own byte order, which has to be low byte
        // first to match the archive. Version 3 becomes 03 00 00 00.
        std::memcpy(&bytes[row.offset], &row.version, sizeof(row.version));
        std::unique_ptr<CObjectEntryBase> loaded;
        // The stored bytes carry no class tag for the outermost entry, so the test has to choose
        // the same type that was stored.
        if (row.structured)
        {
            loaded = std::make_unique<CStructuredObjectEntry>();
        }
        else
        {
            loaded = std::make_unique<CObjectEntry>();
        }
        CStdStr text;
        EXPECT_EQ(LoadCause(*loaded, bytes, &text), CArchiveException::badSchema);
        EXPECT_EQ(text, row.text);
    }
}

TEST(ObjectEntryArchive, TruncatedArchivesGiveAnErrorAtEveryLength)
{
    const Bytes full = Store(*MakeIdentity());
    // Starts at 0, so an empty archive is covered, and ends one byte short of the full form. No
    // cut may load or give another cause.
    for (size_t length = 0; length < full.size(); ++length)
    {
        SCOPED_TRACE(length);
        CStructuredObjectEntry loaded;
        EXPECT_EQ(LoadCause(loaded, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length))),
                  CArchiveException::endOfFile);
    }
    CStructuredObjectEntry loaded;
    // The full form loads, so the failures in the loop come from the missing bytes alone.
    EXPECT_EQ(LoadCause(loaded, full), 0);
}

TEST(ObjectEntryArchive, ClaimedSizesBeyondTheDataAreRefusedBeforeAllocating)
{
    CStructuredObjectEntry empty;
    empty.SetIndex(0x1018);
    // With an empty name and no user levels the form has 4 + 2 + 1 + 1 + 1 + 4 + 4 = 17 bytes. The
    // rows below replace the last four, the sub-entry count.
    const Bytes emptyForm = Store(empty);
    // The base part, the version, then the count as the last four bytes.
    ASSERT_EQ(emptyForm.size(), 4u + 2 + 1 + 1 + 1 + 4 + 4);
    const struct
    {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"huge sub-entry count", [&] {
             Bytes bytes(emptyForm.begin(), emptyForm.end() - 4);
             // Low byte first this is 0x7FFFFFFF, or 2147483647 sub-entries with no byte behind
             // the count.
             bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0x7F});
             return bytes;
         }()},
        {"negative sub-entry count", [&] {
             Bytes bytes(emptyForm.begin(), emptyForm.end() - 4);
             // Read as a signed number this is -1. It has to end as missing data too and must not
             // pass as an empty list.
             bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF});
             return bytes;
         }()},
        {"count of three with room for two", [&] {
             Bytes bytes = Store(*MakeIdentity());
             // The count follows the base part of 24 bytes and the version of 4, so it starts at
             // 28. Its low byte goes from 3 to 4 while the data of three sub-entries follows, so
             // the load runs out at the fourth.
             const size_t countOffset = 24 + 4;
             bytes[countOffset] = 4;
             return bytes;
         }()},
        {"huge name length", {0x02, 0x00, 0x00, 0x00, 0x18, 0x10, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a'}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CStructuredObjectEntry loaded;
        EXPECT_EQ(LoadCause(loaded, row.bytes), CArchiveException::endOfFile);
    }
}

TEST(ObjectEntryArchive, OnlyPlainSubEntriesCanBeLoaded)
{
    CStructuredObjectEntry outer;
    outer.SetIndex(0x2000);
    outer.SetName("Outer");
    outer.AddSubEntry(MakeEntry({0x2000, 0, "Count", DataTypeUInt8, "RO", "", "", "", "no", "", "", 0.0f, ""}).get());
    // Adding and storing a structured sub-entry works; it is the load that refuses the class. The
    // error text names the outer entry, with 0x2000 written as 8192.
    outer.AddSubEntry(MakeIdentity().get());
    CStructuredObjectEntry loaded;
    CStdStr text;
    EXPECT_EQ(LoadCause(loaded, Store(outer), &text), CArchiveException::badClass);
    EXPECT_EQ(text, "Object 'Outer' (Index 8192): sub-entry class 'CStructuredObjectEntry'");

    // The class tag is compared without regard to case.
    Bytes bytes = Store(*MakeIdentity());
    const std::string tag = "CObjectEntry";
    // Finds the tag of the first sub-entry, since "CStructuredObjectEntry" does not contain
    // "CObjectEntry". The other two tags keep their case, so both spellings are read in one load.
    auto position = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(position, bytes.end());
    std::transform(position, position + static_cast<std::ptrdiff_t>(tag.size()), position,
                   [](uint8_t character) { return static_cast<uint8_t>(std::tolower(character)); });
    EXPECT_EQ(LoadCause(loaded, bytes), 0);
    // The same object failed to load just before. Exactly 3 shows that nothing from that attempt
    // remains.
    EXPECT_EQ(loaded.GetObjectCount(), 3);
}

TEST(ObjectEntryArchive, UnknownCodesLoadAsTheSettersTakeUnknownTexts)
{
    // Stored as UInt32 and RW, neither of which is a fallback value, so the two changes checked at
    // the end can only come from the patched codes.
    Bytes bytes = Store(*MakeEntry({0x1000, 0, "X", DataTypeUInt32, "RW", "", "", "", "no", "", "", 0.0f, ""}));
    // Data type and access follow the entry part's version and subindex (base part of 10 bytes).
    const size_t dataTypeOffset = 10 + 4 + 1;
    // The base part with the name "X" has 10 bytes, so the data type is at 15 and the access at
    // 19. Unlike a wrong version, an unknown code is no error: the load succeeds and gives Unknown
    // and RO.
    const int32_t unknownDataType = 12;
    const int32_t unknownAccess = 99;
    std::memcpy(&bytes[dataTypeOffset], &unknownDataType, 4);
    std::memcpy(&bytes[dataTypeOffset + 4], &unknownAccess, 4);
    CObjectEntry loaded;
    ASSERT_EQ(LoadCause(loaded, bytes), 0);
    EXPECT_EQ(loaded.m_dataType, DataTypeUnknown);
    EXPECT_EQ(loaded.m_accessType, AccessRO);
}

// The XML form.

CStdStr WriteUnderRoot(const std::vector<const CObjectEntryBase*>& entries)
{
    auto document = std::make_unique<XML_PARSER>();
    // The new root becomes the current element. Each WriteXml adds its element below it and then
    // goes back, which makes the entries siblings.
    document->AddChildElement("ObjectDictionary");
    for (const CObjectEntryBase* entry : entries)
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a text.
        EXPECT_TRUE(entry->WriteXml(document.get()));
    }
    CStdStr text;
    EXPECT_TRUE(document->SaveToText(&text));
    return text;
}

TEST(ObjectEntryXml, AttributesInTheirOrderAndOnlyWhenSet)
{
    const std::unique_ptr<CObjectEntry> full =
        MakeEntry({0x1018, 1, "Vendor", DataTypeUInt32, "RWW", "1", "9", "0x10", "TPDO", "3", "mA", 0.5f, "Expert"});
    CObjectEntry bare;
    bare.SetIndex(0x2000);
    // The limits, DefaultValue and ObjFlags are missing from the bare entry's element because they
    // are empty, while Unit and UserLevels are written even when empty. In the full entry RWW
    // becomes RW and TPDO becomes 1. The index has four hexadecimal digits and the subindex two.
    EXPECT_EQ(WriteUnderRoot({full.get(), &bare}),
              "<ObjectDictionary>\n"
              "\t<ObjectEntry Index=\"0x1018\" SubIndex=\"0x01\" ParameterName=\"Vendor\" ObjectType=\"7\" "
              "DataType=\"UInt32\" AccessType=\"RW\" Unit=\"mA\" Multiplier=\"0.500\" UserLevels=\"Expert\" "
              "LowLimit=\"1\" HighLimit=\"9\" DefaultValue=\"0x10\" PDOMapping=\"1\" ObjFlags=\"3\"/>\n"
              "\t<ObjectEntry Index=\"0x2000\" SubIndex=\"0x00\" ParameterName=\"\" ObjectType=\"0\" "
              "DataType=\"Unknown\" AccessType=\"RO\" Unit=\"\" Multiplier=\"0.000\" UserLevels=\"\" PDOMapping=\"0\"/>\n"
              "</ObjectDictionary>\n\n");
}

TEST(ObjectEntryXml, WhatTheFormChanges)
{
    // The first columns are what is written, the read columns what comes back. 0.12345 is written
    // as 0.123 and stays so, while -2.5 fits into three decimals and keeps its sign.
    const struct
    {
        const char* name;
        int dataType;
        const char* access;
        float multiplier;
        int readDataType;
        int readAccess;
        float readMultiplier;
    } rows[] = {
        {"RWR is written RW", DataTypeUInt8, "RWR", 1.0f, DataTypeUInt8, AccessRW, 1.0f},
        {"RWW is written RW", DataTypeUInt8, "RWW", 1.0f, DataTypeUInt8, AccessRW, 1.0f},
        {"arrays have no written name", DataTypeArray, "RO", 1.0f, DataTypeUnknown, AccessRO, 1.0f},
        {"three decimals of the multiplier", DataTypeInt16, "Const", 0.12345f, DataTypeInt16, AccessConst, 0.123f},
        {"negative multiplier", DataTypeFloat, "WO", -2.5f, DataTypeFloat, AccessWO, -2.5f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The unit "u" is needed because a multiplier is read only together with a unit.
        const std::unique_ptr<CObjectEntry> entry =
            MakeEntry({0x3000, 1, "X", row.dataType, row.access, "", "", "", "no", "", "u", row.multiplier, ""});
        auto dictionary = std::make_unique<CObjectDictionary>();
        ASSERT_TRUE(dictionary->ParseText(WriteUnderRoot({entry.get()})));
        const CObjectEntry* loaded = dictionary->FindEntry(0x3000, 1);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_dataType, row.readDataType);
        EXPECT_EQ(loaded->m_accessType, row.readAccess);
        // An exact comparison of floats is right here: the text 0.123 has to be read as the same
        // float as the literal 0.123f.
        EXPECT_EQ(loaded->m_multiplier, row.readMultiplier);
    }
}

TEST(ObjectEntryXml, MultiplierNeedsAUnitAndMissingAttributesChangeNothing)
{
    // The entry starts with 7.0 and "old". A multiplier alone changes neither, a unit alone
    // changes the unit and keeps 7.0, and with both present an unreadable multiplier becomes 0.0
    // instead of keeping the old value.
    const struct
    {
        const char* element;
        float multiplier;
        const char* unit;
    } rows[] = {
        {"<ObjectEntry Multiplier=\"2.500\"/>", 7.0f, "old"},
        {"<ObjectEntry Multiplier=\"2.500\" Unit=\"rpm\"/>", 2.5f, "rpm"},
        {"<ObjectEntry Unit=\"rpm\"/>", 7.0f, "rpm"},
        {"<ObjectEntry Multiplier=\"abc\" Unit=\"rpm\"/>", 0.0f, "rpm"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.element);
        auto document = std::make_unique<XML_PARSER>();
        ASSERT_TRUE(document->ParseText(row.element));
        // Each field gets a value that differs from a new entry's, so a missing attribute that
        // reset its field would show below.
        const std::unique_ptr<CObjectEntry> entry =
            MakeEntry({0x1234, 5, "Kept", DataTypeInt32, "RW", "1", "2", "3", "TPDO", "1", "old", 7.0f, "Expert"});
        ASSERT_TRUE(entry->ReadXml(document.get()));
        EXPECT_EQ(entry->m_multiplier, row.multiplier);
        EXPECT_EQ(entry->m_unit, row.unit);
        EXPECT_EQ(entry->m_index, 0x1234);
        EXPECT_EQ(entry->m_subIndex, 5);
        EXPECT_EQ(entry->m_parameterName, "Kept");
        EXPECT_EQ(entry->m_accessType, AccessRW);
        EXPECT_EQ(entry->m_highLimit, "2");
        EXPECT_EQ(entry->m_pdoMapping, 1);
        EXPECT_EQ(entry->m_objFlags, "1");
        EXPECT_EQ(entry->m_userLevels, "Expert");
    }
}

TEST(ObjectEntryXml, BadAttributeTextsGiveTheSettersDefaults)
{
    // An unreadable attribute does not fail the document: the entry is still added, with defaults.
    // SubIndex 300 does not fit into 8 bits and gives 0, not 300 - 256 = 44. ObjectType -1 gives 0
    // as well. After the multiplier, which is too large for a float, only the unit is checked.
    auto dictionary = std::make_unique<CObjectDictionary>();
    ASSERT_TRUE(dictionary->ParseText(
        "<ObjectDictionary><ObjectEntry Index=\"0xZZ\" SubIndex=\"300\" ObjectType=\"-1\" DataType=\"Nope\" "
        "AccessType=\"rx\" PDOMapping=\"yes\" Multiplier=\"1e400\" Unit=\"u\"/></ObjectDictionary>"));
    ASSERT_EQ(dictionary->GetEntries().size(), 1u);
    const auto& entry = dynamic_cast<const CObjectEntry&>(*dictionary->GetEntries()[0]);
    EXPECT_EQ(entry.m_index, 0);
    EXPECT_EQ(entry.m_subIndex, 0);
    EXPECT_EQ(entry.m_objectType, 0);
    EXPECT_EQ(entry.m_dataType, DataTypeUnknown);
    EXPECT_EQ(entry.m_accessType, AccessRO);
    EXPECT_EQ(entry.m_pdoMapping, 0);
    EXPECT_EQ(entry.m_unit, "u");
}

TEST(ObjectEntryXml, StructuredEntryReadsItsObjectEntryChildren)
{
    auto document = std::make_unique<XML_PARSER>();
    ASSERT_TRUE(document->ParseText("<StructuredObjectEntry Index=\"0x1A00\" ParameterName=\"Map\" ObjectType=\"9\">"
                                    "<ObjectEntry SubIndex=\"0x00\"/><Other SubIndex=\"0x05\"/>"
                                    "<ObjectEntry SubIndex=\"0x02\"/></StructuredObjectEntry>"));
    CStructuredObjectEntry structured;
    // Reading replaces the sub-entries, as loading from an archive does; otherwise the count below
    // would be 3.
    structured.AddSubEntry(MakeEntry({0x1A00, 7, "Stale", DataTypeUInt8, "RO", "", "", "", "no", "", "", 0.0f, ""}).get());
    ASSERT_TRUE(structured.ReadXml(document.get()));
    // After its children the reader must be back on the structured element, or a caller could not
    // go on to the next sibling.
    EXPECT_TRUE(document->IsCurrentElementTag("<StructuredObjectEntry>"));
    EXPECT_EQ(structured.m_index, 0x1A00);
    EXPECT_EQ(structured.m_parameterName, "Map");
    EXPECT_EQ(structured.m_objectType, 9);
    ASSERT_EQ(structured.GetObjectCount(), 2);
    // The children have no Index attribute and keep index 0; they do not take 0x1A00 from their
    // parent. The subindex 5 searched for next belongs to the element with another tag, which is
    // skipped.
    EXPECT_NE(structured.Find(0, 2), nullptr);
    EXPECT_EQ(structured.Find(0, 5), nullptr);
}

// An entry type without an XML form of its own. It keeps what the base class does in WriteXml,
// which makes writing fail in the middle of a structured entry.
class CBareEntry : public CObjectEntryBase
{
public:
    // During construction the call reaches this class's own InitClassName, because a base
    // constructor cannot call an override of a derived class. So the tag has to be set here.
    CBareEntry() { InitClassName(); }
    void InitClassName() override { m_classTag = "CBareEntry"; }
    // Gives a new object instead of a copy, which is enough as the class adds no fields and the
    // test sets none.
    std::unique_ptr<CObjectEntryBase> Clone() const override { return std::make_unique<CBareEntry>(); }
};

TEST(ObjectEntryXml, WritingStopsAtTheFirstFailingSubEntry)
{
    CStructuredObjectEntry structured;
    structured.SetIndex(0x2000);
    structured.AddSubEntry(MakeEntry({0x2000, 1, "A", DataTypeUInt8, "RO", "", "", "", "no", "", "", 0.0f, ""}).get());
    const CBareEntry bare;
    // Placed between A and C: the failure must come after a sub-entry has been written and before
    // the next one.
    structured.AddSubEntry(&bare);
    structured.AddSubEntry(MakeEntry({0x2000, 3, "C", DataTypeUInt8, "RO", "", "", "", "no", "", "", 0.0f, ""}).get());
    CObjectEntry after;
    after.SetIndex(0x3000);

    auto document = std::make_unique<XML_PARSER>();
    document->AddChildElement("Root");
    // A failed write is not undone. The structured element and A stay in the document, and C is
    // never reached.
    EXPECT_FALSE(structured.WriteXml(document.get()));
    EXPECT_TRUE(after.WriteXml(document.get()));
    CStdStr text;
    ASSERT_TRUE(document->SaveToText(&text));
    EXPECT_NE(text.find("ParameterName=\"A\""), CStdStr::npos);
    EXPECT_EQ(text.find("ParameterName=\"C\""), CStdStr::npos);
    // The cursor went back to the root, so the next entry is the structured entry's sibling.
    EXPECT_NE(text.find("</StructuredObjectEntry>\n\t<ObjectEntry Index=\"0x3000\""), CStdStr::npos);

    // A null parser is answered with false in both directions and by both entry types, so a caller
    // does not need to check for it first.
    EXPECT_FALSE(structured.WriteXml(nullptr));
    EXPECT_FALSE(after.WriteXml(nullptr));
    EXPECT_FALSE(after.ReadXml(nullptr));
    EXPECT_FALSE(structured.ReadXml(nullptr));
}

TEST(ObjectEntryXml, WritingAtTheTopLevelReturnsToTheFirstElement)
{
    CObjectEntry first;
    first.SetIndex(0x1000);
    CObjectEntry second;
    second.SetIndex(0x2000);
    // There is no root element here, unlike in WriteUnderRoot. The first entry becomes the top
    // element, and as it has no parent to go back to, it stays current.
    auto document = std::make_unique<XML_PARSER>();
    ASSERT_TRUE(first.WriteXml(document.get()));
    ASSERT_TRUE(second.WriteXml(document.get()));
    EXPECT_TRUE(document->IsCurrentElementTag("<ObjectEntry>"));
    // The second entry is therefore a child of the first and not its sibling. Entries that should
    // stand side by side need a root element first.
    EXPECT_NE(document->FindElementByPath("ObjectEntry/ObjectEntry"), nullptr);
}

TEST(ObjectDictionaryXml, DictionarySurvivesTheXmlForm)
{
    const std::unique_ptr<CObjectDictionary> dictionary = MakeRichDictionary();
    std::vector<const CObjectEntryBase*> entries;
    for (const auto& entry : dictionary->GetEntries())
    {
        // These pointers are borrowed: the dictionary owns the entries and has to outlive the
        // list.
        entries.push_back(entry.get());
    }
    const CStdStr text = WriteUnderRoot(entries);

    auto loaded = std::make_unique<CObjectDictionary>();
    ASSERT_TRUE(loaded->ParseText(text));
    ExpectDictionariesEqual(*dictionary, *loaded, ECompare::Xml);
    // The dictionary was built with 11 plain entries and 5 + 3 sub-entries, 19 in total. The walk
    // passes over two of them and does not count the structured entries themselves.
    EXPECT_EQ(Walk(*loaded).size(), 17u);

    // Written again, the loaded dictionary gives the same text.
    std::vector<const CObjectEntryBase*> loadedEntries;
    for (const auto& entry : loaded->GetEntries())
    {
        loadedEntries.push_back(entry.get());
    }
    // Finds differences that the comparison by fields leaves out, such as a number written in
    // another way.
    EXPECT_EQ(WriteUnderRoot(loadedEntries), text);
}

TEST(ObjectDictionaryXml, ChildrenOfAStructuredElementAreItsSubEntriesOnly)
{
    auto dictionary = std::make_unique<CObjectDictionary>();
    ASSERT_TRUE(dictionary->ParseText(
        "<ObjectDictionary>"
        "<StructuredObjectEntry Index=\"0x1018\" ParameterName=\"Identity\" ObjectType=\"9\">"
        "<ObjectEntry Index=\"0x1018\" SubIndex=\"0x00\" ParameterName=\"Count\"/>"
        "<ObjectEntry Index=\"0x1018\" SubIndex=\"0x01\" ParameterName=\"Vendor\"/>"
        "</StructuredObjectEntry>"
        "<ObjectEntry Index=\"0x1000\" SubIndex=\"0x00\" ParameterName=\"Device type\"/>"
        "</ObjectDictionary>"));
    // The structured entry and the plain one after it; the two sub-entries must not appear again
    // at the top level. The walk below follows the order of the document, so 0x1000 comes last,
    // and it lists sub-entries in place of their structured entry.
    ASSERT_EQ(dictionary->GetEntries().size(), 2u);
    EXPECT_EQ(dictionary->GetEntries()[0]->GetObjectCount(), 2);
    EXPECT_EQ(dictionary->GetParameterName(0x1018, 1), "Vendor");
    // Loaded entries are listed like added ones.
    EXPECT_EQ(Walk(*dictionary), (ObjectIds{{0x1018, 0}, {0x1018, 1}, {0x1000, 0}}));
}

TEST(ObjectDictionaryXml, TruncatedDocumentsAddNothing)
{
    const std::unique_ptr<CObjectDictionary> dictionary = MakeRichDictionary();
    std::vector<const CObjectEntryBase*> entries;
    for (const auto& entry : dictionary->GetEntries())
    {
        entries.push_back(entry.get());
    }
    const CStdStr text = WriteUnderRoot(entries);
    // The position just behind the closing tag. Only line feeds follow it, so a cut from here on
    // would still leave a complete document.
    const size_t rootEnd = text.find("</ObjectDictionary>") + CStdStr("</ObjectDictionary>").size();
    // Tries every seventh length from 0 on. The length that lacks just the final ">" is tested
    // separately after the loop.
    for (size_t length = 0; length < rootEnd; length += 7)
    {
        SCOPED_TRACE(length);
        auto loaded = std::make_unique<CObjectDictionary>();
        EXPECT_FALSE(loaded->ParseText(text.substr(0, length)));
        // Many of these cuts come after complete entries, and none of those may be added: a
        // document counts as a whole or not at all.
        EXPECT_TRUE(loaded->GetEntries().empty());
    }
    auto loaded = std::make_unique<CObjectDictionary>();
    EXPECT_FALSE(loaded->ParseText(text.substr(0, rootEnd - 1)));
    // A file that cannot be opened is reported in the same way as a broken text, with false and an
    // unchanged dictionary.
    EXPECT_FALSE(loaded->LoadFile("/nonexistent/dictionary.xml"));
    EXPECT_TRUE(loaded->GetEntries().empty());
}
} // namespace
