/*
 * Tests how parameter values pass between dictionaries and the controller, axis and device
 * configuration files. Most tests build an XML document from parameter records, load it into a
 * file object, write a dictionary into it, and then examine the stored text or read it back into a
 * second dictionary. Controller files scale values by their unit while device files keep them raw,
 * and failures are looked up in the report object attached to the file. A document has to be
 * loaded before values are written, and values have to be written before the file is stored. The
 * round-trip tests also let outside XML tools read the result, if they are installed.
 */
#include "core/error/ErrorCodes.h"
#include "core/platform/MemFile.h"
#include "exportimport/engine/ParameterExportImportFileError.h"
#include "exportimport/engine/ParameterExportImportNetwork.h"
#include "exportimport/engine/ParameterExportImportReportHandling.h"
#include "exportimport/formats/EddFileInfo.h"
#include "exportimport/formats/profile/JdcParameterFile.h"
#include "exportimport/formats/profile/SrafParameterFile.h"
#include "exportimport/formats/profile/SrcfParameterFile.h"
#include "parameters/description/ApplicationProcess.h"
#include "parameters/model/ParameterDataType.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/StructuredParameterEntry.h"
#include "tests/exportimport/formats/profile/ProfileFixture.h"
#include "tests/support/XmlLint.h"
#include "tests/support/XsltValues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>

using profiletest::Compact;
using profiletest::Document;
using profiletest::Fill;
using profiletest::SParameter;
using profiletest::Stored;

namespace
{
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search resumes one character after the last hit, not after the whole match, so
    // overlapping hits count too: "aa" occurs twice in "aaa". The element tags counted here cannot
    // overlap.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    {
        ++count;
    }
    return count;
}

// A loaded file and the dictionary read from the document it was given.
template <class TFile>
struct SLoaded
{
    explicit SLoaded(const std::string& text)
    {
        // The report is attached before Load, so errors raised while loading can already reach it.
        // A failed load does not stop construction; it only leaves loaded false, which the caller
        // has to check.
        Fill(memory, text);
        file.SetReportHandling(&report);
        loaded = file.Load(nullptr, memory, nullptr) != 0;
    }
    // Declared before file because members are destroyed in reverse order: the file keeps using
    // this report through a pointer, so the report has to outlive it.
    CParameterExportImportReportHandling report;
    TFile file;
    CMemFile memory;
    bool loaded = false;
};

// The dictionary of a document that carries the values (the reader of the controller file).
bool ReadValues(const std::string& text, CParameterDictionary& dictionary)
{
    // The file object ends with this function while the dictionary lives on in the caller. False
    // means that either the load or the reading failed; the load is tested first, so nothing is
    // read from a document that did not load.
    SLoaded<CSrcfParameterFile> source(text);
    return source.loaded && source.file.ReadParameterValues(dictionary);
}

// Flattens the object errors of every network into one list, in report order. The pointers are
// borrowed from the report, so the list is usable only while the report exists and keeps those
// errors.
std::vector<const CParameterExportImportObjectError*> ObjectErrors(CParameterExportImportReportHandling& report)
{
    std::vector<const CParameterExportImportObjectError*> errors;
    for (const auto& network : report.GetNetworks())
    {
        for (const auto& error : network->GetObjectErrors())
        {
            errors.push_back(error.get());
        }
    }
    return errors;
}

// Shorthand for a UINT parameter with the "Saved" flag, the flag under which the writer stores a
// value. An actual of "-" makes a parameter without a value, ready to be written to.
SParameter Saved(const std::string& uniqueID, const std::string& index, int subIndex, const std::string& actual)
{
    return {uniqueID, index, subIndex, "UINT", "Saved", actual};
}
} // namespace

TEST(ProfileValues, SearchWrapsRoundAndFindsTheFirstFromThePosition)
{
    // The file holds 0x3000 sub 1 before 0x6040; the dictionary gives 0x6040 first.
    CParameterDictionary dictionary;
    ASSERT_TRUE(ReadValues(Document({Saved("Control", "0x6040", 0, "15"), Saved("Early", "0x3000", 1, "3")}),
                           dictionary));
    // The order is reversed against the dictionary. 0x6040 matches the second parameter, so 0x3000
    // then lies behind the current position, and a search that only ran forward would miss it. The
    // twin repeats index 0x6040 sub 0 to show that one entry fills one element.
    SLoaded<CSrcfParameterFile> target(
        Document({Saved("Early", "0x3000", 1, "-"), Saved("Control", "0x6040", 0, "-"),
                  Saved("Twin", "0x6040", 0, "-")}));
    ASSERT_TRUE(target.loaded);
    ASSERT_TRUE(target.file.WriteParameterValues(dictionary, nullptr));
    // The expected fragments below have no white space between elements, so they are compared with
    // the compacted text and not with the stored layout.
    const std::string text = Compact(Stored(target.file));
    EXPECT_TRUE(Contains(text, "<subIndex>1</subIndex><label lang=\"en\">Early label</label><dataType><type>UINT"
                               "</type></dataType><flagsIDRef uniqueIDRef=\"Saved\"/><actualValue>3</actualValue>"))
        << text;
    EXPECT_TRUE(Contains(text, "Control label</label><dataType><type>UINT</type></dataType><flagsIDRef "
                               "uniqueIDRef=\"Saved\"/><actualValue>15</actualValue>"));
    EXPECT_EQ(Count(text, "<actualValue>"), 2u) << "the twin after the first match gets nothing";
    EXPECT_TRUE(ObjectErrors(target.report).empty());
}

TEST(ProfileValues, AMissingElementIsReportedAndTheOthersAreStillWritten)
{
    CParameterDictionary dictionary;
    // V is "Volatile" here but "Saved" in the target document below, so the test shows that the
    // flag of the dictionary entry decides whether a value is written, not the flag in the file.
    // Gone has no counterpart in the target at all.
    ASSERT_TRUE(ReadValues(Document({Saved("A", "0x2000", 0, "1"), Saved("Gone", "0x2001", 0, "22"),
                                     Saved("B", "0x2002", 0, "3"), {"V", "0x2003", 0, "UINT", "Volatile", "4"}}),
                           dictionary));
    SLoaded<CSrcfParameterFile> target(Document({Saved("A", "0x2000", 0, "-"), Saved("B", "0x2002", 0, "-"),
                                                 {"V", "0x2003", 0, "UINT", "Saved", "-"}}));
    ASSERT_TRUE(target.loaded);
    // The result is false as soon as one entry has no element, although A and B are written. A
    // caller cannot take false to mean that the document is unchanged.
    EXPECT_FALSE(target.file.WriteParameterValues(dictionary, nullptr));
    const std::string text = Stored(target.file);
    EXPECT_TRUE(Contains(text, "<actualValue>1</actualValue>"));
    EXPECT_TRUE(Contains(text, "<actualValue>3</actualValue>")) << "entries after the missing one are written";
    EXPECT_FALSE(Contains(text, "<actualValue>4</actualValue>")) << "entries that are not persistent are not";
    const auto errors = ObjectErrors(target.report);
    // An assertion that ends the test, because errors[0] is used below. The count of one also
    // shows that skipping V is not reported as an error.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->kind, 3);
    EXPECT_EQ(errors[0]->index, 0x2001);
    // The report carries the value that could not be placed, as text, so the user can see what was
    // lost: 22 for the entry Gone.
    EXPECT_EQ(errors[0]->value, "22");
    EXPECT_EQ(errors[0]->parameterName, "Gone label");
    EXPECT_EQ(errors[0]->errorDescription, "Internal Error");
    EXPECT_EQ(errors[0]->errorCode, ErrorCode::kFailedSavingData) << "a report line names its cause";

    // A stop before the first entry writes nothing and is no success either.
    SLoaded<CSrcfParameterFile> stopped(Document({Saved("A", "0x2000", 0, "-")}));
    // A run flag of 0 asks the writer to stop, while the null pointer passed elsewhere means there
    // is no flag to watch. A stop returns false just like a missing element, but leaves no object
    // error, and that is how the two can be told apart.
    const std::atomic<int> run{0};
    EXPECT_FALSE(stopped.file.WriteParameterValues(dictionary, &run));
    EXPECT_FALSE(Contains(Stored(stopped.file), "<actualValue>"));
    EXPECT_TRUE(ObjectErrors(stopped.report).empty());
}

TEST(ProfileValues, ConfigurationValuesAreScaledDeviceConfigurationValuesRaw)
{
    // The description reader gives the entry its unit (multiplier 0.1); the value is 1234.
    const std::string description =
        Document({{"Speed", "0x2000", 0, "UINT", "Saved", "1234", "<unitIDRef uniqueIDRef=\"Tenth\"/>",
                   " persistent=\"true\""}});
    // This object plays two parts: its description supplies the dictionary, and it later receives
    // the values itself. The dictionary is held by reference, so jdc has to stay alive through
    // both writes.
    CJdcParameterFile jdc;
    CMemFile memory;
    Fill(memory, description);
    ASSERT_TRUE(jdc.LoadDocument(nullptr, memory, true));
    ASSERT_NE(jdc.GetDescription(), nullptr);
    const CParameterDictionary& dictionary = jdc.GetDescription()->GetDictionary();
    CSrcfParameterFile srcf;
    Fill(memory, description);
    ASSERT_EQ(srcf.Load(nullptr, memory, nullptr), 1);
    ASSERT_TRUE(srcf.WriteParameterValues(dictionary, nullptr));
    ASSERT_TRUE(jdc.WriteParameterValues(dictionary, nullptr));
    // The document already held 1234, so the written value is the second element in each file. The
    // controller file gets 1234 * 0.1 = 123.4, the device file gets 1234 unchanged.
    EXPECT_TRUE(Contains(Compact(Stored(srcf)), "<actualValue>1234</actualValue><actualValue>123.4</actualValue>"));
    EXPECT_TRUE(Contains(Compact(Stored(jdc)), "<actualValue>1234</actualValue><actualValue>1234</actualValue>"));
    // A description is read once per object.
    EXPECT_FALSE(jdc.ReadDescription(description.data(), description.size()));
}

// A configuration file holds each value in its unit; reading the file takes it back out of the
// unit, so that the number the description held comes back, whatever factor and offset.
TEST(ProfileValues, ConfigurationValuesReadBackOutOfTheirUnit)
{
    // Builds an inline unit. Without places the decimalPlaces element is left out altogether,
    // which two of the cases use to check that a fraction or a negative result is still written
    // correctly.
    const auto unit = [](const std::string& multiplier, const std::string& offset, const std::string& places = "") {
        return "<unit uniqueID=\"U\"><label lang=\"en\">mm</label><multiplier>" + multiplier + "</multiplier>" +
               (places.empty() ? std::string() : "<decimalPlaces>" + places + "</decimalPlaces>") + "<offset>" +
               offset + "</offset></unit>";
    };
    // The written number is raw * multiplier + offset, for example 1235 * 0.5 + 10 = 627.5, or 25
    // * 1 - 40 = -15. Reading goes the other way: (627.5 - 10) / 0.5 = 1235. The last case has no
    // unit, so its number passes through as it is.
    const struct
    {
        const char* name;
        std::string type;
        std::string raw;
        std::string units;
        std::string written;
    } cases[] = {
        {"a tenth from the units list", "UINT", "1234", "<unitIDRef uniqueIDRef=\"Tenth\"/>", "123.4"},
        {"a half and an offset", "UINT", "1235", unit("0.5", "10", "1"), "627.5"},
        {"an offset alone", "INT", "25", unit("1", "-40"), "-15"},
        {"a factor above 1, negative", "DINT", "-13", unit("2.5", "0"), "-32.5"},
        {"a thousandth", "UDINT", "123456", unit("0.001", "0", "3"), "123.456"},
        {"a floating-point value", "FLOAT", "3.25", unit("0.5", "1", "3"), "2.625"},
        {"no unit", "UINT", "1234", "", "1234"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The description reader gives the entry its unit and the number.
        const std::string attributes = " persistent=\"true\"";
        // A new object for each case, since a description can be read only once per object.
        CJdcParameterFile jdc;
        CMemFile memory;
        Fill(memory, Document({{"Speed", "0x2000", 0, c.type, "Saved", c.raw, c.units, attributes}}));
        ASSERT_TRUE(jdc.LoadDocument(nullptr, memory, true));
        ASSERT_NE(jdc.GetDescription(), nullptr);
        // The target starts without a value, so the written one is the only actualValue. With a
        // value already present, reading would return that older one and the round trip would
        // prove nothing.
        SLoaded<CSrcfParameterFile> target(
            Document({{"Speed", "0x2000", 0, c.type, "Saved", "-", c.units, attributes}}));
        ASSERT_TRUE(target.loaded);
        ASSERT_TRUE(target.file.WriteParameterValues(jdc.GetDescription()->GetDictionary(), nullptr));
        const std::string stored = Stored(target.file);
        EXPECT_TRUE(Contains(stored, "<actualValue>" + c.written + "</actualValue>")) << stored;

        CParameterDictionary back;
        ASSERT_TRUE(ReadValues(stored, back));
        const CParameterEntry* entry = back.FindEntryByIndex(0x2000, 0);
        ASSERT_NE(entry, nullptr);
        double value = 0.0;
        ASSERT_TRUE(entry->GetValue().GetDouble(&value));
        // Compared without a tolerance, so a rounding remainder from dividing by a factor such as
        // 0.001 would fail the case.
        EXPECT_EQ(value, std::stod(c.raw));
    }
}

TEST(ProfileValues, ASecondActualValueIsAppendedAndTheFirstIsRead)
{
    CParameterDictionary dictionary;
    ASSERT_TRUE(ReadValues(Document({Saved("A", "0x2000", 0, "9")}), dictionary));
    // The target already holds 5 and the dictionary brings 9. Writing adds a second element and
    // does not replace the first, and reading takes the first, so 5 comes back. Anyone who wants
    // to read back what was written has to start from a document without values.
    SLoaded<CSrcfParameterFile> target(Document({Saved("A", "0x2000", 0, "5")}));
    ASSERT_TRUE(target.file.WriteParameterValues(dictionary, nullptr));
    CParameterDictionary back;
    ASSERT_TRUE(target.file.ReadParameterValues(back));
    CStdStr value;
    back.FindEntryByIndex(0x2000, 0)->GetValue().GetText(&value, ParameterFormat::kDecimal);
    EXPECT_EQ(value, "5");
    EXPECT_EQ(Count(Stored(target.file), "<actualValue>"), 2u);
}

TEST(ProfileValues, DeviceConfigurationVersions)
{
    // Versions are read as hexadecimal with or without the prefix, so "0x2126" and "2126" both
    // give 0x2126 and "12" gives 0x12. The letter case of versionType does not matter. A false
    // result does not mean the outputs are untouched: in the second case software is already set
    // when the untyped element fails.
    const struct
    {
        const char* name;
        std::string identity;
        bool read;
        uint16_t software;
        uint16_t hardware;
    } cases[] = {
        {"sw with 0x and HW without", "<version versionType=\"sw\">0x2126</version><version versionType=\"HW\">2126"
                                      "</version>",
         true, 0x2126, 0x2126},
        {"an untyped last element fails, the earlier ones are stored",
         "<version versionType=\"SW\">12</version><version>7</version>", false, 0x12, 0},
        {"no version element", "<vendorName>Maker</vendorName>", false, 0, 0},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        std::string text = Document({});
        // 16 is the length of the opening tag "<DeviceIdentity>", so start is the first character
        // after it. The replacement then exchanges only the content and leaves both tags in place.
        const size_t start = text.find("<DeviceIdentity>") + 16;
        text.replace(start, text.find("</DeviceIdentity>") - start, item.identity);
        CJdcParameterFile file;
        CMemFile memory;
        Fill(memory, text);
        // Loading succeeds for all three identities; a missing or untyped version shows only when
        // the versions are read.
        ASSERT_EQ(file.Load(nullptr, memory, nullptr), 1);
        // The outputs start at 0 so that a version which was not found can be recognised by the 0
        // that remains.
        uint16_t software = 0;
        uint16_t hardware = 0;
        uint16_t number = 0;
        uint16_t version = 0;
        EXPECT_EQ(file.ReadVersions(&software, &hardware, &number, &version), item.read);
        EXPECT_EQ(software, item.software);
        EXPECT_EQ(hardware, item.hardware);
    }
}

namespace
{
// A generated dictionary: a parameter of every simple type the files carry with a value drawn
// within its range, an enumeration given by its label, and a structured entry of four members.
struct SGenerated
{
    std::vector<SParameter> parameters;
    std::map<std::string, std::string> expected;  // uniqueID -> decimal text after the round trip
};

SGenerated Generate(unsigned seed)
{
    // The seed fixes the sequence, so a failing seed can be run again with the same values, as
    // long as the same standard library supplies the distribution.
    std::mt19937_64 random(seed);
    auto draw = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    // Draws are made in int64_t, so the ULINT row stops at INT64_MAX and the upper half of that
    // type is not covered. LINT covers the middle half of its range. The 40-bit row ends at 2^40 -
    // 1 = 1099511627775.
    const struct
    {
        const char* type;
        int64_t low;
        int64_t high;
    } integers[] = {{"BOOLEAN", 0, 1},
                    {"SINT", -128, 127},
                    {"INT", -32768, 32767},
                    {"DINT", INT32_MIN, INT32_MAX},
                    {"LINT", INT64_MIN / 2, INT64_MAX / 2},
                    {"USINT", 0, 255},
                    {"UINT", 0, 65535},
                    {"UDINT", 0, UINT32_MAX},
                    {"ULINT", 0, INT64_MAX},
                    {"INTEGER24", -8388608, 8388607},
                    {"UNSIGNED40", 0, (int64_t{1} << 40) - 1}};
    SGenerated generated;
    int index = 0x2000;
    auto add = [&](const std::string& uniqueID, const std::string& type, const std::string& actual,
                   const std::string& expected, int subIndex = 0) {
        // Sub-index 0 moves on to a new index and any other sub-index stays on the current one, so
        // the members of a structure have to be added in order, starting with 0. The index goes in
        // as decimal text: the first parameter has 0x2001, written "8193".
        generated.parameters.push_back({uniqueID, std::to_string(subIndex == 0 ? ++index : index), subIndex, type,
                                        "Saved", actual});
        generated.expected[uniqueID] = expected;
    };
    for (const auto& integer : integers)
    {
        const std::string number = std::to_string(draw(integer.low, integer.high));
        add(std::string("V_") + integer.type, integer.type, number, number);
    }
    // Quarters are exact in both float widths.
    const std::string quarter = std::to_string(draw(-4000, 4000) / 4.0);
    // to_string gives six decimals, so the zeros at the end are cut and then a bare point:
    // "12.250000" becomes "12.25", and "10.000000" becomes "10." and then "10". The point stops
    // the cut, so zeros of the whole number are kept.
    const std::string trimmed = quarter.substr(0, quarter.find_last_not_of('0') + 1);
    const std::string real = trimmed.back() == '.' ? trimmed.substr(0, trimmed.size() - 1) : trimmed;
    add("V_FLOAT", "FLOAT", real, real);
    add("V_REAL64", "REAL64", real, real);
    const std::string word = "Text" + std::to_string(draw(0, 999));
    add("V_STRING", "STRING:16", word, word);
    // The draw happens inside the call, so the expected number is not known yet and stays empty
    // here. The next line fills it in from the label just stored: Fast is 2 and Slow is 1.
    add("V_Mode", "ref:Mode", draw(0, 1) != 0 ? "Fast" : "Slow", "");
    generated.expected["V_Mode"] = generated.parameters.back().actual == "Fast" ? "2" : "1";
    // Member 0 opens index 0x2010 and members 1 to 3 share it, which makes them one structured
    // entry. They have to stay last, because the round-trip test looks for the structure at the
    // end of the dictionary.
    for (int member = 0; member < 4; ++member)
    {
        const std::string number = std::to_string(draw(0, 65535));
        add("S_" + std::to_string(member), "UINT", number, number, member);
    }
    return generated;
}

// Collects every value under its unique ID, structure members included. Comparing whole maps
// therefore also catches entries that are missing or were added, not only wrong values.
std::map<std::string, std::string> DecimalValues(const CParameterDictionary& dictionary)
{
    std::map<std::string, std::string> values;
    auto iterator = dictionary.CreateIterator();
    for (iterator->First(); !iterator->IsDone(); iterator->Next())
    {
        const CParameterValue& value = iterator->Current()->GetValue();
        CStdStr text;
        double number = 0.0;
        const CParameterDataType* type = iterator->Current()->GetDataType();
        // The type may be null, and GetDouble may fail by returning 0; in both cases the entry
        // falls through to its plain text.
        if (type != nullptr && type->GetTypeCode() == ParameterTypeCode::kFloat && value.GetDouble(&number) != 0)
        {
            // Decimal formats show a float with its decimal places, none here.
            char buffer[64];
            // to_chars writes the shortest digits that read back to the same number and adds no
            // terminator, so the text is taken up to the returned end pointer. 12.25 gives "12.25"
            // and 3.0 gives "3", the form Generate expects. The buffer suits the generated range
            // of -1000 to 1000; a very large double in fixed notation would not fit.
            text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed).ptr);
        }
        else
        {
            value.GetText(&text, ParameterFormat::kDecimal);
        }
        values[iterator->Current()->GetUniqueID()] = text;
    }
    return values;
}
} // namespace

TEST(ProfileValues, GeneratedDictionariesRoundTripThroughEveryValueFile)
{
    CTemporaryFolder folder;
    // The outside checks run only if both programs can be executed. Without them the test still
    // passes on its own round trip.
    const bool tools = access(profiletest::kXmlLint, X_OK) == 0 && access(profiletest::kPython, X_OK) == 0;
    for (unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        SGenerated generated = Generate(seed);
        CParameterDictionary source;
        ASSERT_TRUE(ReadValues(Document(generated.parameters), source));
        // Checks the source against the generator before any file is written, so a later
        // difference must come from writing, storing or reading back.
        ASSERT_EQ(DecimalValues(source), generated.expected);
        const auto* group = dynamic_cast<const CStructuredParameterEntry*>(source.GetEntries().back().get());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetSubEntries().size(), 4u);

        // The description the export starts from: the same parameters without values, persistent
        // for the device configuration.
        std::vector<SParameter> empty = generated.parameters;
        // With all values removed, whatever is read back must have come from the writer and cannot
        // be left over from the input.
        for (SParameter& parameter : empty)
        {
            parameter.actual = "-";
            parameter.attributes = " persistent=\"true\"";
            parameter.extra = "<access>readWrite</access>";
        }
        for (const bool device : {false, true})
        {
            SCOPED_TRACE(device ? "device configuration" : "controller configuration");
            std::unique_ptr<CProfileConfigurationFile> writer;
            if (device)
            {
                writer = std::make_unique<CJdcParameterFile>();
            }
            else
            {
                writer = std::make_unique<CSrcfParameterFile>();
            }
            CMemFile memory;
            Fill(memory, Document(empty));
            ASSERT_EQ(writer->Load(nullptr, memory, nullptr), 1);
            ASSERT_TRUE(writer->WriteParameterValues(source, nullptr));
            const std::string path = folder.PathOf(device ? "out.jdc" : "out.srcf");
            ASSERT_EQ(writer->StoreToPath(nullptr, path, nullptr), 1);

            // A new reader loads the file from disk, so nothing still held in the writer's memory
            // can make the comparison pass.
            CParameterDictionary back;
            if (device)
            {
                CJdcParameterFile reader;
                ASSERT_EQ(reader.LoadFromPath(nullptr, path, nullptr), 1);
                ASSERT_TRUE(reader.ReadParameterValues(back));
            }
            else
            {
                CSrcfParameterFile reader;
                ASSERT_EQ(reader.LoadFromPath(nullptr, path, nullptr), 1);
                ASSERT_TRUE(reader.ReadParameterValues(back));
            }
            EXPECT_EQ(DecimalValues(back), generated.expected);
            if (tools)
            {
                const std::string stored = folder.ReadFile(device ? "out.jdc" : "out.srcf");
                EXPECT_EQ(profiletest::XmlLint(folder, stored), 0);
                // What python reads is what this side wrote, the enumeration as its number.
                EXPECT_EQ(profiletest::PythonActualValues(folder, stored), generated.expected);
            }
        }
    }
}

TEST(ProfileValues, ValuesAreWrittenInTheirOwnFormatALabelAsItsNumber)
{
    const std::vector<SParameter> given = {
        {"Hex", "0x2000", 0, "UINT", "Saved", "255", "<displayFormat>hex</displayFormat>", " persistent=\"true\""},
        {"Label", "0x2001", 0, "ref:Mode", "Saved", "Fast", "", " persistent=\"true\""},
        {"Negative", "0x2002", 0, "INT", "Saved", "-5", "", " persistent=\"true\""},
    };
    // The label "Fast" is resolved while this dictionary is read; from then on the entry holds its
    // number, which is why both file kinds write 2.
    CParameterDictionary dictionary;
    ASSERT_TRUE(ReadValues(Document(given), dictionary));
    std::vector<SParameter> empty = given;
    for (SParameter& parameter : empty)
    {
        parameter.actual = "-";
    }
    for (const bool device : {false, true})
    {
        SCOPED_TRACE(device ? "device configuration" : "controller configuration");
        std::unique_ptr<CProfileConfigurationFile> file;
        if (device)
        {
            file = std::make_unique<CJdcParameterFile>();
        }
        else
        {
            file = std::make_unique<CSrcfParameterFile>();
        }
        CMemFile memory;
        Fill(memory, Document(empty));
        ASSERT_EQ(file->Load(nullptr, memory, nullptr), 1);
        ASSERT_TRUE(file->WriteParameterValues(dictionary, nullptr));
        const std::string text = Compact(Stored(*file));
        // The hexadecimal display format of the parameter is kept, padded to the four digits of a
        // 16-bit UINT: 255 becomes 0x00FF.
        EXPECT_TRUE(Contains(text, "<actualValue>0x00FF</actualValue>")) << text;
        EXPECT_TRUE(Contains(text, "<actualValue>2</actualValue>"));
        EXPECT_TRUE(Contains(text, "<actualValue>-5</actualValue>"));
    }
}

namespace
{
// A controller, axis or device configuration file (0, 1, 2), whichever reads its values back.
struct SValueFile
{
    // Exactly one of srcf and jdc is set, and file is a borrowed pointer to that object for the
    // calls common to all kinds. The axis file is held through the controller type it derives
    // from. Any kind other than 1 or 2 gives a controller file.
    explicit SValueFile(int kind)
    {
        if (kind == 2)
        {
            jdc = std::make_unique<CJdcParameterFile>();
            file = jdc.get();
        }
        else
        {
            srcf = kind == 1 ? std::make_unique<CSrafParameterFile>() : std::make_unique<CSrcfParameterFile>();
            file = srcf.get();
        }
    }
    bool ReadParameterValues(CParameterDictionary& dictionary)
    {
        return jdc ? jdc->ReadParameterValues(dictionary) : srcf->ReadParameterValues(dictionary);
    }
    std::unique_ptr<CSrcfParameterFile> srcf;
    std::unique_ptr<CJdcParameterFile> jdc;
    CProfileConfigurationFile* file = nullptr;
};

// String parameters T0, T1 ... at 0x2100 on, persistent for every file kind, with the value
// "-" for none; the source of the values and the description a file is made from.
std::vector<SParameter> TextParameters(size_t count, const std::string& actual)
{
    std::vector<SParameter> parameters;
    for (size_t k = 0; k < count; ++k)
    {
        // The index is given as decimal text, so T0 at 0x2100 is written "8448". The unique ID
        // carries the position k, which TextDictionary uses to find the entry again.
        parameters.push_back({"T" + std::to_string(k), std::to_string(0x2100 + k), 0, "STRING:64", "Saved", actual,
                              "<access>readWrite</access>", " persistent=\"true\""});
    }
    return parameters;
}

// A dictionary of TextParameters with these texts as values.
bool TextDictionary(const std::vector<std::string>& texts, CParameterDictionary& dictionary)
{
    // The document carries only the placeholder "x", and the real texts are set on the entries
    // afterwards. An XML document could not deliver all of them: a parser turns a bare carriage
    // return into a line feed and refuses a character such as 0x07.
    if (!ReadValues(Document(TextParameters(texts.size(), "x")), dictionary))
    {
        return false;
    }
    for (size_t k = 0; k < texts.size(); ++k)
    {
        CParameterEntry* entry = dictionary.FindParameterEntry("T" + std::to_string(k));
        // A result of 0 means the entry did not accept the text. The entries before it keep their
        // new values, so the dictionary should not be used after a false result.
        if (entry == nullptr || entry->GetValue().SetFromText(texts[k], "") == 0)
        {
            return false;
        }
    }
    return true;
}

// Indexed by the kind number, so the order has to match the cases in the SValueFile constructor.
constexpr const char* kKindNames[] = {"controller configuration", "axis configuration", "device configuration"};
} // namespace

TEST(ProfileValues, TextsComeBackWholeFromEveryValueFileAndFromXsltproc)
{
    // XML parsers turn raw "\r" and "\r\n" into "\n", so these texts survive only if carriage
    // returns are written as character references. The literal is split before the "e" because a
    // hexadecimal escape takes in all hex digits that follow, and "\x9Fe" would be read as one
    // escape.
    const std::vector<std::string> texts = {
        "a\tb", "a\rb", "a\nb", "a\r\nb", "a&b", "a<b>c", "say \"hi\"", "it's", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC",
    };
    CParameterDictionary source;
    ASSERT_TRUE(TextDictionary(texts, source));
    std::map<std::string, std::string> expected;
    for (size_t k = 0; k < texts.size(); ++k)
    {
        expected["T" + std::to_string(k)] = texts[k];
    }
    ASSERT_EQ(DecimalValues(source), expected);
    CEddFileInfo info;
    // Stored as an attribute, where a parser replaces a raw tab or line break with a space. The
    // name therefore tests stricter escaping than element text needs, along with both kinds of
    // quotes.
    info.FileName = "line\r\nfeed\ttab <&> \"'\r.cfg";
    info.FileCreator = "Gr\xC3\xB6\xC3\x9F" "e\rCR";
    info.CreationTime = 1700000000;

    CTemporaryFolder folder;
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kKindNames[kind]);
        SValueFile writer(kind);
        CMemFile memory;
        Fill(memory, Document(TextParameters(texts.size(), "-")));
        ASSERT_EQ(writer.file->Load(nullptr, memory, nullptr), 1);
        ASSERT_TRUE(writer.file->WriteFileInfo(info));
        ASSERT_TRUE(writer.file->WriteParameterValues(source, nullptr));
        const std::string path = folder.PathOf("out" + std::to_string(kind));
        ASSERT_EQ(writer.file->StoreToPath(nullptr, path, nullptr), 1);

        SValueFile reader(kind);
        ASSERT_EQ(reader.file->LoadFromPath(nullptr, path, nullptr), 1);
        CParameterDictionary back;
        ASSERT_TRUE(reader.ReadParameterValues(back));
        EXPECT_EQ(DecimalValues(back), expected);
        CEddFileInfo readInfo;
        ASSERT_TRUE(reader.file->ReadFileInfo(readInfo));
        EXPECT_EQ(readInfo.FileName, info.FileName);
        EXPECT_EQ(readInfo.FileCreator, info.FileCreator);

        // Without both programs only the outside check is skipped; the read-back above has already
        // been made for this kind.
        if (!xmltest::HaveXmlLint() || !xmltest::HaveXsltProc())
        {
            continue;
        }
        const std::string stored = folder.ReadFile("out" + std::to_string(kind));
        EXPECT_EQ(profiletest::XmlLint(folder, stored), 0);
        // Compared as a list, so the order counts as well: the elements have to stand in the file
        // in the order T0, T1 and so on.
        EXPECT_EQ(xmltest::XsltValues(stored, "//parameter/actualValue"), texts);
        EXPECT_EQ(xmltest::XsltValues(stored, "//ProfileBody/@fileName"), std::vector<std::string>{info.FileName});
        EXPECT_EQ(xmltest::XsltValues(stored, "//ProfileBody/@fileCreator"),
                  std::vector<std::string>{info.FileCreator});
    }
}

TEST(ProfileValues, ATextThatXmlCannotCarryFailsTheStoreWithItsCodeAndKeepsTheFile)
{
    // Each case breaks only one place, so the reported reason is unambiguous. Positions count
    // bytes from 0: "bell" fills bytes 0 to 3, so 0x07 is at byte 4. In the second name 0xE9 at
    // byte 3 would start a longer UTF-8 sequence, but a point follows, so it is invalid.
    const struct
    {
        const char* name;
        std::string value;
        std::string fileName;
        const char* reason;
    } cases[] = {
        {"a control character in a value", "bell\x07", "a.cfg",
         "the text of element \"actualValue\" holds the control character 0x07 at byte 4, which XML cannot carry"},
        {"a byte that is not UTF-8 in the file name", "fine", "caf\xE9.cfg",
         "the value of attribute \"fileName\" of element \"ProfileBody\" holds the byte 0xE9 at byte 3, which is "
         "not UTF-8, which XML cannot carry"},
    };
    CTemporaryFolder folder;
    // The target path already exists, with known content. All six runs, two cases by three kinds,
    // use the same file, because each failed store has to leave it as it was.
    const std::string path = folder.WriteFile("kept.cfg", "old content");
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        CParameterDictionary source;
        ASSERT_TRUE(TextDictionary({item.value}, source));
        CEddFileInfo info;
        info.FileName = item.fileName;
        info.CreationTime = 1700000000;
        for (int kind = 0; kind < 3; ++kind)
        {
            SCOPED_TRACE(kKindNames[kind]);
            SValueFile writer(kind);
            CParameterExportImportReportHandling report;
            writer.file->SetReportHandling(&report);
            CMemFile memory;
            Fill(memory, Document(TextParameters(1, "-")));
            ASSERT_EQ(writer.file->Load(nullptr, memory, nullptr), 1);
            ASSERT_TRUE(writer.file->WriteFileInfo(info));
            // Writing into the loaded document still succeeds with such a text; only storing
            // refuses it. A true result here is no promise that the file can be saved.
            ASSERT_TRUE(writer.file->WriteParameterValues(source, nullptr));
            EXPECT_EQ(writer.file->StoreToPath(nullptr, path, nullptr), 0);
            // Ends the test if no file error was reported, since the checks that follow use the
            // pointer.
            ASSERT_NE(report.GetFileError(), nullptr);
            EXPECT_EQ(report.GetFileError()->GetKind(), CParameterFile::kFileErrorStoring);
            EXPECT_EQ(report.GetFileError()->GetDescription(), item.reason);
            EXPECT_EQ(report.GetFileError()->GetErrorCode(), ErrorCode::kFailedSavingData);
            EXPECT_EQ(folder.ReadFile("kept.cfg"), "old content");
        }
    }
    // The folder holds nothing but the old file, so a failed store leaves no partial or temporary
    // file behind either.
    EXPECT_EQ(folder.List(), std::vector<std::string>{"kept.cfg"});
}
