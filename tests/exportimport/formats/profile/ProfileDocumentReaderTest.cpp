/*
 * Checks how profile XML becomes a parameter dictionary. A table of documents runs through one
 * loop, each with a variant, an expected result and a check of the entries; a second test compares
 * the notations of an index. Read parses the text and hands the parsed document to the reader, and
 * the checks then look at the dictionary alone. The cases separate faults that cost one parameter
 * from faults that fail the whole read, and they show where the variants differ.
 */
#include "core/xml/XmlParser.h"
#include "exportimport/formats/profile/ProfileDocumentReader.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/exportimport/formats/profile/ProfileFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using profiletest::Document;
using profiletest::SParameter;

namespace
{
// Gives false both for text that does not parse and for a document the reader refuses. The parser
// lives only as long as this call, while callers inspect the dictionary afterwards, so entries
// must not depend on the parsed document.
bool Read(const std::string& text, EProfileVariant variant, CParameterDictionary& dictionary)
{
    auto document = std::make_unique<XML_PARSER>();
    if (!document->ParseText(text))
    {
        return false;
    }
    CProfileDocumentReader reader(*document, variant);
    return reader.ReadParameterDictionary("en", dictionary);
}

// Yields "(none)" when no entry has this index and sub-index, so a missing entry fails a text
// comparison instead of causing a null access.
CStdStr ValueText(const CParameterDictionary& dictionary, uint16_t index, uint8_t subIndex)
{
    CStdStr text("(none)");
    if (const CParameterEntry* entry = dictionary.FindEntryByIndex(index, subIndex))
    {
        entry->GetValue().GetText(&text, ParameterFormat::kDecimal);
    }
    return text;
}

// Puts the extra type at the end of the first type list. The document must contain that closing
// tag: without it find gives npos and insert throws.
std::string WithDataType(const std::string& document, const std::string& type)
{
    std::string text = document;
    text.insert(text.find("</dataTypeList>"), type);
    return text;
}
} // namespace

TEST(ProfileDocumentReader, ParameterElementsGroupingAndReferences)
{
    struct SCase
    {
        const char* name;
        std::string text;
        EProfileVariant variant;
        bool read;
        // Is null for the cases that expect a failed read; calling an empty std::function throws,
        // so the loop calls it only when read is true.
        std::function<void(const CParameterDictionary&)> check;
    };
    // A valid, unrelated parameter placed beside faulty ones, to tell whether a fault stays local
    // or stops the whole read.
    const SParameter plain{"P", "0x2000", 0, "UINT", "Saved", "7"};
    const SCase cases[] = {
        {"sub-indices 0, 1 and 2 of one index become one structured entry at the end",
         Document({{"A", "0x1018", 0, "UDINT", "Saved", "4"}, plain, {"B", "0x1018", 1, "UDINT", "Saved", "5"},
                   {"C", "0x1018", 2, "UDINT", "Saved", "6"}}),
         EProfileVariant::Configuration, true,
         [](const CParameterDictionary& dictionary) {
             // Four parameters give two entries: P and the group of A, B and C. A fatal assertion
             // inside a check leaves only that lambda, so the loop still goes on to the next case.
             ASSERT_EQ(dictionary.GetEntries().size(), 2u);
             // P comes first although A precedes it in the document, because the group is placed
             // at the end.
             EXPECT_EQ(dictionary.GetEntries()[0]->GetUniqueID(), "P");
             const auto* group = dynamic_cast<const CStructuredParameterEntry*>(dictionary.GetEntries()[1].get());
             ASSERT_NE(group, nullptr);
             // The group carries the unique ID of its sub-index 0 member, which also remains the
             // first sub-entry.
             EXPECT_EQ(group->GetUniqueID(), "A");
             ASSERT_EQ(group->GetSubEntries().size(), 3u);
             EXPECT_EQ(group->GetSubEntries()[0]->GetUniqueID(), "A");
             EXPECT_EQ(group->GetSubEntries()[2]->GetUniqueID(), "C");
             // The lookup by index and sub-index also reaches members inside a group.
             EXPECT_EQ(ValueText(dictionary, 0x1018, 2), "6");
         }},
        {"an index whose first member has subIndex 1 keeps separate entries",
         Document({{"A", "0x2001", 1, "UINT", "Saved", "1"}, {"B", "0x2001", 2, "UINT", "Saved", "2"}}),
         EProfileVariant::Configuration, true,
         [](const CParameterDictionary& dictionary) { EXPECT_EQ(dictionary.GetEntries().size(), 2u); }},
        {"without defaultValue and actualValue the value is 0 of its type",
         Document({{"Z", "0x2002", 0, "INT", "Saved", "-"}}), EProfileVariant::Configuration, true,
         [](const CParameterDictionary& dictionary) { EXPECT_EQ(ValueText(dictionary, 0x2002, 0), "0"); }},
        {"an enumeration value given by its label reads as the entry's number, a number as itself",
         Document({{"E", "0x2003", 0, "ref:Mode", "Saved", "Fast"}, {"N", "0x2003", 1, "ref:Mode", "Saved", "1"}}),
         EProfileVariant::Configuration, true,
         [](const CParameterDictionary& dictionary) {
             // Fast is the label of the entry with number 2 in the enumeration Mode, so the label
             // is resolved to 2 while the text "1" below is taken as it stands.
             EXPECT_EQ(ValueText(dictionary, 0x2003, 0), "2");
             EXPECT_EQ(ValueText(dictionary, 0x2003, 1), "1");
         }},
        {"Backup \"01\" is clear, \"1\" set: the persistent flag",
         Document({{"S", "0x2004", 0, "UINT", "Saved", "1"}, {"L", "0x2005", 0, "UINT", "Leading", "1"}}),
         EProfileVariant::Configuration, true,
         [](const CParameterDictionary& dictionary) {
             // The two parameters differ in their template: Saved has Backup "1" and Leading has
             // "01". A numeric comparison would treat both alike, so the flag depends on the exact
             // text.
             EXPECT_EQ(dictionary.FindEntryByIndex(0x2004, 0)->GetPersistent(), 1);
             EXPECT_EQ(dictionary.FindEntryByIndex(0x2005, 0)->GetPersistent(), 0);
         }},
        {"a label without lang rejects its parameter only",
         Document({plain, {"Q", "0x2006", 0, "UINT", "Saved", "1", "<label>no language</label>"}}),
         EProfileVariant::Configuration, true,
         [](const CParameterDictionary& dictionary) {
             // The read as a whole succeeds, and the neighbour at 0x2000 shows that the fault
             // stays with its own parameter.
             EXPECT_NE(dictionary.FindEntryByIndex(0x2000, 0), nullptr);
             EXPECT_EQ(dictionary.FindEntryByIndex(0x2006, 0), nullptr);
         }},
        {"a dataTypeIDRef naming no type fails the whole read",
         Document({plain, {"R", "0x2007", 0, "ref:Nothing", "Saved", "1"}}), EProfileVariant::Configuration, false,
         nullptr},
        {"a flagsIDRef naming no template fails the whole read",
         Document({plain, {"R", "0x2007", 0, "UINT", "Missing", "1"}}), EProfileVariant::Configuration, false,
         nullptr},
        {"an array without subrange is refused, so a parameter of it fails the read",
         WithDataType(Document({{"R", "0x2008", 0, "ref:Loose", "Saved", "1"}}),
                      "<array uniqueID=\"Loose\"><dataType><type>USINT</type></dataType></array>"),
         EProfileVariant::Configuration, false, nullptr},
        {"the dictionary variant drops the default value, the configuration keeps it",
         Document({{"D", "0x2009", 0, "UINT", "Saved", "3", "<defaultValue>9</defaultValue>"}}),
         EProfileVariant::Dictionary, true,
         [](const CParameterDictionary& dictionary) {
             // Only the default 9 is dropped; the actual value 3 still arrives.
             EXPECT_TRUE(dictionary.FindEntryByIndex(0x2009, 0)->DefaultValues().empty());
             EXPECT_EQ(ValueText(dictionary, 0x2009, 0), "3");
         }},
        {"the configuration variant keeps the default value typed",
         Document({{"D", "0x2009", 0, "UINT", "Saved", "3", "<defaultValue>9</defaultValue>"}}),
         EProfileVariant::Configuration, true,
         [](const CParameterDictionary& dictionary) {
             auto& defaults = dictionary.FindEntryByIndex(0x2009, 0)->DefaultValues();
             // Must be fatal, since the element access below needs a first default value.
             ASSERT_EQ(defaults.size(), 1u);
             CStdStr text;
             defaults[0]->GetText(&text, ParameterFormat::kDecimal);
             EXPECT_EQ(text, "9");
         }},
        {"the device configuration takes its access from an access child or needs a flagsIDRef attribute",
         Document({{"A", "0x200A", 0, "UINT", "", "1", "<access>readWrite</access>"},
                   {"F", "0x200B", 0, "UINT", "", "1", "<access>sometimes</access>", " flagsIDRef=\"Saved\""},
                   {"N", "0x200C", 0, "UINT", "", "1", "<access>sometimes</access>"},
                   {"C", "0x200D", 0, "UINT", "Saved", "1"}}),
         EProfileVariant::DeviceConfiguration, true,
         [](const CParameterDictionary& dictionary) {
             // The access child alone is enough here: readWrite gives access 4 without any flags
             // reference.
             EXPECT_EQ(dictionary.FindEntryByIndex(0x200A, 0)->GetAccess(), 4);
             // The word "sometimes" is no usable access, so the flagsIDRef attribute keeps this
             // parameter. The next one has the same access text but no attribute and is left out,
             // without failing the read.
             EXPECT_EQ(dictionary.FindEntryByIndex(0x200B, 0)->GetFlagsIDRef(), "Saved");
             EXPECT_EQ(dictionary.FindEntryByIndex(0x200C, 0), nullptr);
             // A flagsIDRef child is no flags reference of this variant.
             EXPECT_EQ(dictionary.FindEntryByIndex(0x200D, 0), nullptr);
         }},
        {"without ApplicationProcess nothing is read",
         "<ProfileContainer><Profile><ProfileBody/></Profile></ProfileContainer>", EProfileVariant::Configuration,
         false, nullptr},
        {"without ProfileBody nothing is read", "<ProfileContainer><Profile/></ProfileContainer>",
         EProfileVariant::Dictionary, false, nullptr},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        CParameterDictionary dictionary;
        // Seeds the dictionary through the same reader. No case uses index 0x3000, so its presence
        // afterwards tells whether the second read replaced the content or left it alone.
        SParameter kept{"Kept", "0x3000", 0, "UINT", "Saved", "1"};
        ASSERT_TRUE(Read(Document({kept}), EProfileVariant::Configuration, dictionary));
        EXPECT_EQ(Read(item.text, item.variant, dictionary), item.read);
        if (item.read)
        {
            EXPECT_EQ(dictionary.FindEntryByIndex(0x3000, 0), nullptr) << "the content is replaced";
            item.check(dictionary);
        }
        else
        {
            EXPECT_NE(dictionary.FindEntryByIndex(0x3000, 0), nullptr) << "a failed read leaves the dictionary";
        }
    }
}

TEST(ProfileDocumentReader, IndexTextsInEveryNotationNameOneEntry)
{
    // All four texts name the same index: 0x6040 is 6 * 4096 + 4 * 16 = 24640. The hexadecimal
    // prefix may be 0x, 0X or #x, and text without a prefix is decimal.
    for (const char* index : {"0x6040", "#x6040", "24640", "0X6040"})
    {
        SCOPED_TRACE(index);
        CParameterDictionary dictionary;
        ASSERT_TRUE(Read(Document({{"Control", index, 0, "UINT", "Saved", "15"}}), EProfileVariant::Configuration,
                         dictionary));
        // Looks the entry up by number, so a notation read wrongly gives "(none)" instead of 15.
        EXPECT_EQ(ValueText(dictionary, 0x6040, 0), "15");
    }
}
