// The XML form of recorder configurations: writing and reading back, the reading rules for the
// acquisition mode and a missing uniqueID, the default data recorder resource, and binding the
// values against a dictionary.
#include "core/xml/XmlHandle.h"
#include "parameters/description/DefaultRecorderResource.h"
#include "parameters/description/ParameterReferenceXml.h"
#include "parameters/description/RecorderConfiguration.h"
#include "parameters/model/ParameterDictionary.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterUnit.h"
#include "support/XmlLint.h"
#include "tests/parameters/model/ParameterFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds a value that holds a literal text for the parameter uniqueIDRef. The literal and its ids
// are set on a local that ends with this function, so the returned value has to keep its own state
// and not the address handed to SetValue. With the default arguments it carries no encoding and no
// variable declaration.
std::unique_ptr<CConfigurationValue> LiteralValue(const char* uniqueIDRef, const char* text, const char* encoding = "",
                                                  const char* varDeclarationIDRef = "")
{
    auto value = std::make_unique<CConfigurationValue>();
    value->GetReference().SetIds(uniqueIDRef, varDeclarationIDRef);
    CParameterValue literal;
    literal.SetValueEntry(text, encoding, nullptr, nullptr, "1", "0");
    value->SetValue(&literal);
    return value;
}

// Builds a value of the second kind, which names an enumeration entry. SetValue is never called,
// so such a value is told from a literal by GetValue() being null, which the tests below check
// after reading.
std::unique_ptr<CConfigurationValue> EnumValue(const char* uniqueIDRef, const char* enumEntryIDRef)
{
    auto value = std::make_unique<CConfigurationValue>();
    value->GetReference().SetIds(uniqueIDRef, "");
    value->SetEnumEntryIDRef(enumEntryIDRef);
    return value;
}

// Builds a value of the third kind: the parameter uniqueIDRef takes its value from the parameter
// named by referred. The entry's text and encoding stay empty, and the reference goes in as the
// third argument, so IsReference() is true after reading back. Both the reference and the literal
// are locals here.
std::unique_ptr<CConfigurationValue> ReferringValue(const char* uniqueIDRef, const char* referred)
{
    auto value = std::make_unique<CConfigurationValue>();
    value->GetReference().SetIds(uniqueIDRef, "");
    CParameterReference reference;
    reference.SetIds(referred, "");
    CParameterValue literal;
    literal.SetValueEntry("", "", &reference, nullptr, "1", "0");
    value->SetValue(&literal);
    return value;
}

// A configuration of three values of the three kinds.
void Fill(CRecorderConfiguration& configuration, int32_t mode)
{
    // Has to come first, because the lines below dereference GetConfiguration(). On a
    // configuration that was never reset there is none, as the failing reads and writes further
    // down show.
    configuration.Reset();
    configuration.GetConfiguration()->SetAttributes("RC_ONE", "Fast", "Fast recording");
    // The tests find these values by index, so their order matters: 0 is the literal with a
    // variable declaration, 1 the enumeration, 2 the reference and 3 the encoded literal. A value
    // put in between would shift the checks.
    configuration.GetConfiguration()->Values().push_back(LiteralValue("P_Period", "0x00000400", "", "V_Axis"));
    configuration.GetConfiguration()->Values().push_back(EnumValue("P_Mode", "RTM_FALLING_EDGE"));
    configuration.GetConfiguration()->Values().push_back(ReferringValue("P_High", "P_Limit"));
    configuration.GetConfiguration()->Values().push_back(LiteralValue("P_Blob", "AAEC", "base64"));
    configuration.SetAcquisitionMode(mode);
}

// Returns whatever text the document holds, even when WriteXml fails, and hands its result out
// through answer. That lets a caller check both that writing was refused and that nothing was left
// in the document.
std::string Write(const CRecorderConfiguration& configuration, int* answer)
{
    // Declared before the cursor that points to it, so the cursor is destroyed first.
    XML_PARSER document;
    CXmlHandle cursor;
    cursor.AttachParser(&document);
    *answer = configuration.WriteXml(&cursor);
    CStdStr text;
    document.SaveToText(&text);
    return text;
}

// Reads the first recorderConfiguration of the text (the root or a child of the root).
int Read(const std::string& text, CRecorderConfiguration& configuration)
{
    // ReadXml starts where the cursor stands, so parsing is followed by setting the cursor back to
    // the root.
    CXmlHandle cursor;
    if (!cursor.ParseBuffer(text.c_str(), text.size()))
    {
        // Differs from the 0 and 1 of ReadXml, so a test that expects a refused configuration
        // cannot pass because its text was not well formed.
        return -1;
    }
    cursor.ResetCursor();
    return configuration.ReadXml(&cursor);
}

// Checks the text with the lint tool where there is one. Without it nothing is checked and the
// test goes on, so the tests also search or reread the text themselves.
void ExpectValid(const std::string& text)
{
    if (xmltest::HaveXmlLint())
    {
        EXPECT_EQ(xmltest::RunXmlLint(text), 0) << text;
    }
}
}

TEST(RecorderConfiguration, WritingAndReadingBackKeepsUniqueIdValuesAndMode)
{
    struct SCase
    {
        int32_t mode;
        const char* text;
        int32_t readBack;
    };
    // The mode -1 does not survive the trip: it is written as "continuous", which reads back as 1.
    // The modes 0 and 1 come back unchanged, so readBack differs from mode in the first case
    // alone.
    for (const SCase& c : {SCase{-1, "continuous", 1}, SCase{0, "singleTrigger", 0}, SCase{1, "continuous", 1}})
    {
        CRecorderConfiguration written;
        Fill(written, c.mode);
        EXPECT_EQ(written.GetAcquisitionModeText(), c.text);
        int answer = 0;
        const std::string text = Write(written, &answer);
        // Stops here when writing failed, since the text would then say nothing about reading.
        ASSERT_EQ(answer, 1) << text;
        EXPECT_NE(text.find(std::string("<acquisitionMode>") + c.text + "</acquisitionMode>"), std::string::npos);
        EXPECT_NE(text.find("<name>Fast</name>"), std::string::npos);
        ExpectValid(text);

        // The receiving configuration keeps its own label and description.
        CRecorderConfiguration read;
        read.Reset();
        // The uniqueID is left empty on purpose: "RC_ONE" below can then come from the text alone,
        // while "Other" shows that the name written in the text is not taken over.
        read.GetConfiguration()->SetAttributes("", "Other", "Other text");
        ASSERT_EQ(Read(text, read), 1) << text;
        EXPECT_EQ(read.GetUniqueId(), "RC_ONE");
        EXPECT_EQ(read.GetLabel(), "Other");
        EXPECT_EQ(read.GetDescription(), "Other text");
        EXPECT_EQ(read.GetAcquisitionMode(), c.readBack);
        auto& values = read.GetConfiguration()->Values();
        // Guards the indexing below, which would run past the end if a value were lost.
        ASSERT_EQ(values.size(), 4u);
        EXPECT_EQ(values[0]->GetReference().GetUniqueIDRef(), "P_Period");
        EXPECT_EQ(values[0]->GetReference().GetVarDeclarationIDRef(), "V_Axis");
        ASSERT_NE(values[0]->GetValue(), nullptr);
        EXPECT_EQ(values[0]->GetValue()->GetValueText(), "0x00000400");
        // An enumeration value gets no value object on reading, so callers must test GetValue()
        // before using it.
        EXPECT_EQ(values[1]->GetValue(), nullptr);
        EXPECT_EQ(values[1]->GetEnumEntryIDRef(), "RTM_FALLING_EDGE");
        ASSERT_NE(values[2]->GetValue(), nullptr);
        ASSERT_TRUE(values[2]->GetValue()->IsReference());
        EXPECT_EQ(values[2]->GetValue()->GetReference()->GetUniqueIDRef(), "P_Limit");
        EXPECT_EQ(values[3]->GetValue()->GetEncoding(), "base64");
        // The encoded text comes back character for character; reading keeps it beside its
        // encoding and does not decode it.
        EXPECT_EQ(values[3]->GetValue()->GetValueText(), "AAEC");

        // Written again, the configuration read gives the same values.
        int again = 0;
        const std::string second = Write(read, &again);
        EXPECT_EQ(again, 1);
        // The comparison starts at the first value because the heads differ: the first text names
        // "Fast", the second the receiver's own "Other". For mode -1 the second text is written
        // from mode 1, yet both say "continuous", so the rest still matches. If no value had been
        // written, substr would throw std::out_of_range.
        EXPECT_EQ(second.substr(second.find("<configurationValue>")), text.substr(text.find("<configurationValue>")));
    }
}

TEST(RecorderConfiguration, TypedValuesAreWrittenInTheirOwnFormatAndTextsAreEscaped)
{
    CRecorderConfiguration written;
    written.Reset();
    // Markup characters stand in all three texts, in an attribute as well as in elements, so a
    // missed escape breaks the parse or the lint check.
    written.GetConfiguration()->SetAttributes("RC<&>\"", "A & B", "<less>");
    const CParameterSimpleDataType udint = ParameterTest::Simple("UDINT");
    auto value = LiteralValue("P_Period", "0x10");
    // The data type decides the written form. Without one "0x00000400" goes out as it was set, but
    // with UDINT, a 32-bit type, "0x10" is written with eight hex digits as 0x00000010.
    value->GetValue()->SetDataType(&udint);
    written.GetConfiguration()->Values().push_back(std::move(value));
    int answer = 0;
    const std::string text = Write(written, &answer);
    ASSERT_EQ(answer, 1);
    EXPECT_NE(text.find("<value>0x00000010</value>"), std::string::npos) << text;
    ExpectValid(text);
    CRecorderConfiguration read;
    read.Reset();
    ASSERT_EQ(Read(text, read), 1);
    // Reading undoes the escapes, so the id returns in its plain form.
    EXPECT_EQ(read.GetUniqueId(), "RC<&>\"");
}

TEST(RecorderConfiguration, ReadingRules)
{
    struct SCase
    {
        const char* name;
        std::string xml;
        int answer;
        int32_t mode;
        // Number of values held afterwards, checked for failed reads too, because a failure does
        // not empty the list.
        size_t values;
    };
    // A minimal value that reads without error; the cases put it around a bad one.
    const char* value = "<configurationValue><paramIDRef uniqueIDRef=\"P\"/><valueEntry><value>1</value></valueEntry>"
                        "</configurationValue>";
    const std::string v(value);
    // The mode is matched with case, so "SingleTrigger" falls back to 1 just as a missing element
    // does. In the case with a bad value between two good ones, the answer is 0 and both good ones
    // stay, so reading goes on past the bad one. The mode remains -1 there although the text says
    // singleTrigger: after a failed value it is not taken over.
    const SCase cases[] = {
        {"mode differing in case", "<recorderConfiguration uniqueID=\"R\"><acquisitionMode>SingleTrigger</acquisitionMode></recorderConfiguration>", 1, 1, 0},
        {"mode missing", "<recorderConfiguration uniqueID=\"R\"/>", 1, 1, 0},
        {"single trigger", "<recorderConfiguration uniqueID=\"R\"><acquisitionMode>singleTrigger</acquisitionMode></recorderConfiguration>", 1, 0, 0},
        {"no uniqueID: the mode is not read", "<recorderConfiguration><acquisitionMode>singleTrigger</acquisitionMode></recorderConfiguration>", 0, -1, 0},
        {"a value of neither kind fails, the others stay",
         "<recorderConfiguration uniqueID=\"R\">" + v +
             "<configurationValue><paramIDRef uniqueIDRef=\"Q\"/></configurationValue>" + v +
             "<acquisitionMode>singleTrigger</acquisitionMode></recorderConfiguration>",
         0, -1, 2},
        {"paramIDRef without uniqueIDRef fails",
         "<recorderConfiguration uniqueID=\"R\"><configurationValue><paramIDRef/><enumEntryIDRef uniqueIDRef=\"E\"/>"
         "</configurationValue></recorderConfiguration>",
         0, -1, 0},
        {"enumEntryIDRef without uniqueIDRef fails",
         "<recorderConfiguration uniqueID=\"R\"><configurationValue><paramIDRef uniqueIDRef=\"P\"/><enumEntryIDRef/>"
         "</configurationValue></recorderConfiguration>",
         0, -1, 0},
        {"multiplier and offset are read",
         "<recorderConfiguration uniqueID=\"R\"><configurationValue><paramIDRef uniqueIDRef=\"P\"/><valueEntry>"
         "<value>3</value><multiplier>0.5</multiplier><offset>2</offset></valueEntry></configurationValue></recorderConfiguration>",
         1, 1, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own configuration, so no value or mode carries over from the case
        // before.
        CRecorderConfiguration configuration;
        configuration.Reset();
        EXPECT_EQ(Read(c.xml, configuration), c.answer);
        EXPECT_EQ(configuration.GetAcquisitionMode(), c.mode);
        EXPECT_EQ(configuration.GetConfiguration()->Values().size(), c.values);
    }
    // Not reset, so there is no inner configuration to read into. The same text answers 1 in the
    // "mode missing" case above, which shows that the refusal comes from the object and not from
    // the XML.
    CRecorderConfiguration none;
    EXPECT_EQ(Read("<recorderConfiguration uniqueID=\"R\"/>", none), 0);
    EXPECT_EQ(none.ReadXml(nullptr), 0);
}

TEST(RecorderConfiguration, WritingFailsWithoutConfigurationCursorOrDocument)
{
    CRecorderConfiguration written;
    Fill(written, 0);
    EXPECT_EQ(written.WriteXml(nullptr), 0);
    CXmlHandle withoutDocument;
    // The cursor itself exists but has no document behind it; this is refused separately from the
    // null cursor above.
    withoutDocument.AttachParser(nullptr);
    EXPECT_EQ(written.WriteXml(&withoutDocument), 0);
    CRecorderConfiguration without;
    // Starts at 1 so that the 0 checked below must have been set by the write.
    int answer = 1;
    // A refused write must not leave a started element behind either.
    EXPECT_EQ(Write(without, &answer).find("recorderConfiguration"), std::string::npos);
    EXPECT_EQ(answer, 0);
}

TEST(RecorderConfiguration, TheDefaultResourceLoadsWithItsTwelveValues)
{
    const std::string_view resource = CDefaultRecorderResource::GetText();
    EXPECT_EQ(CDefaultRecorderResource::kId, 1472);
    EXPECT_STREQ(CDefaultRecorderResource::kType, "XML");
    // The exact size and the \r\n in the search below fix the resource's line ends: text converted
    // to plain line feeds would fail both. An edit that changes the length needs this number
    // changed with it.
    EXPECT_EQ(resource.size(), 2887u);
    EXPECT_EQ(resource.substr(0, 1), "<");
    EXPECT_NE(resource.find("\r\n  <recorderConfigurationList>\r\n    <selectedConfiguration/>\r\n"), std::string_view::npos);
    ExpectValid(std::string(resource));

    CXmlHandle cursor;
    ASSERT_TRUE(cursor.ParseBuffer(resource.data(), resource.size()));
    cursor.ResetCursor();
    CStdStr uniqueID;
    ASSERT_TRUE(cursor.GetAttributeText("uniqueID", &uniqueID));
    EXPECT_EQ(uniqueID, "REC_STANDARD");
    // Unlike in Read, the cursor is walked down to the recorderConfiguration by hand, because it
    // lies two levels below the root, inside the list.
    ASSERT_TRUE(cursor.GoToChildElement("recorderConfigurationList", 0));
    ASSERT_TRUE(cursor.GoToChildElement("recorderConfiguration", 0));
    CRecorderConfiguration configuration;
    configuration.Reset();
    ASSERT_EQ(configuration.ReadXml(&cursor), 1);
    EXPECT_EQ(configuration.GetUniqueId(), "REC_CUSTOM_RECORDER");
    EXPECT_EQ(configuration.GetAcquisitionMode(), 0);
    const auto& values = configuration.GetConfiguration()->Values();
    // The indexes 4, 5 and 11 below rest on the order of the values in the resource.
    ASSERT_EQ(values.size(), 12u);
    EXPECT_EQ(values[4]->GetReference().GetUniqueIDRef(), "PARAM_InternalRecorderTriggerVariableIdx");
    ASSERT_NE(values[4]->GetValue(), nullptr);
    EXPECT_EQ(values[4]->GetValue()->GetValueText(), "0x60410000");
    EXPECT_EQ(values[5]->GetReference().GetUniqueIDRef(), "PARAM_InternalRecorderTriggerMode");
    EXPECT_EQ(values[5]->GetValue(), nullptr);
    EXPECT_EQ(values[5]->GetEnumEntryIDRef(), "RTM_RISING_EDGE");
    // Ids are compared letter for letter, so a change of spelling here needs the same change in
    // the resource.
    EXPECT_EQ(values[11]->GetReference().GetUniqueIDRef(), "PARAM_InternalRecoderMaxNrOfSamples");
    EXPECT_EQ(values[11]->GetValue()->GetValueText(), "500");
    // The cursor ends on the list, whose next child is none.
    EXPECT_FALSE(cursor.GoToNextSiblingElement("recorderConfiguration"));

    // Written out, the configuration is valid XML again.
    configuration.GetConfiguration()->SetAttributes("REC_CUSTOM_RECORDER", "Custom", "Custom recorder configuration");
    int answer = 0;
    const std::string text = Write(configuration, &answer);
    EXPECT_EQ(answer, 1);
    ExpectValid(text);
}

TEST(RecorderConfiguration, BindingTypesTheValuesOfBoundParameters)
{
    CParameterDictionary dictionary;
    const CParameterSimpleDataType udint = ParameterTest::Simple("UDINT");
    const CParameterEnumDataType modeType =
        ParameterFixture::Enumeration("ModeType", "USINT", {{"RTM_RISING_EDGE", "1"}, {"RTM_FALLING_EDGE", "2"}});
    // The entry is a temporary that is destroyed at the end of this statement, so the dictionary
    // has to hold a copy of its own.
    dictionary.AddEntryCopy(ParameterFixture::Entry("P_Period", 0x3000, udint, "0").get());
    dictionary.AddEntryCopy(ParameterFixture::Entry("P_Mode", 0x3001, modeType, "1").get());

    CRecorderConfiguration configuration;
    configuration.Reset();
    EXPECT_EQ(configuration.BindValues(dictionary), 0);  // no values
    configuration.GetConfiguration()->Values().push_back(EnumValue("P_Mode", "RTM_FALLING_EDGE"));
    EXPECT_EQ(configuration.BindValues(dictionary), 0);  // an enumeration reference is never linked
    configuration.GetConfiguration()->Values().push_back(LiteralValue("P_Period", "0x10"));
    configuration.GetConfiguration()->Values().push_back(LiteralValue("P_Unknown", "1"));
    // Has both a literal and an enumeration id, unlike the first P_Mode value, which has the id
    // alone. The checks at the end of the test compare the two.
    auto typedMode = LiteralValue("P_Mode", "2");
    typedMode->SetEnumEntryIDRef("RTM_FALLING_EDGE");
    configuration.GetConfiguration()->Values().push_back(std::move(typedMode));
    // Values that cannot be bound do not spoil the answer: P_Unknown has no entry in the
    // dictionary, and the result is still 1 because other values with literals were bound.
    EXPECT_EQ(configuration.BindValues(dictionary), 1);

    const auto& values = configuration.GetConfiguration()->Values();
    // For the enumeration value without a literal the parameter is found, but the entry is not
    // looked up, even though the dictionary's type has RTM_FALLING_EDGE.
    EXPECT_NE(values[0]->GetReference().GetTarget(), nullptr);
    EXPECT_EQ(values[0]->GetEnumEntry(), nullptr);
    ASSERT_NE(values[1]->GetValue()->GetDataType(), nullptr);
    int64_t number = 0;
    // With the data type in place the text "0x10" is read as a number, 1 * 16 + 0 = 16.
    ASSERT_TRUE(values[1]->GetValue()->GetInt64(&number));
    EXPECT_EQ(number, 16);
    // An unknown parameter leaves its value as it was, with neither a target nor a data type.
    EXPECT_EQ(values[2]->GetReference().GetTarget(), nullptr);
    EXPECT_EQ(values[2]->GetValue()->GetDataType(), nullptr);
    // Here the literal is present, so the enumeration id is resolved to its entry.
    ASSERT_NE(values[3]->GetEnumEntry(), nullptr);
    EXPECT_EQ(values[3]->GetEnumEntry()->uniqueID, "RTM_FALLING_EDGE");
}

TEST(RecorderConfiguration, CopiesAndClonesAreDeep)
{
    // Held by pointer so that it can be destroyed before the checks; anything the clone or the
    // copy still shared with it would then dangle.
    auto source = std::make_unique<CRecorderConfiguration>();
    Fill(*source, 0);
    // Clone hands over a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<CRecorderConfiguration> clone(source->Clone());
    CRecorderConfiguration copy;
    copy.CopyFrom(*source);
    // Copying onto itself must change nothing; an implementation that cleared the target before
    // reading the source would lose the values checked below.
    copy.CopyFrom(copy);
    source.reset();
    for (const CRecorderConfiguration* configuration : {clone.get(), &copy})
    {
        EXPECT_EQ(configuration->GetUniqueId(), "RC_ONE");
        EXPECT_EQ(configuration->GetAcquisitionMode(), 0);
        ASSERT_EQ(configuration->GetConfiguration()->Values().size(), 4u);
        EXPECT_EQ(configuration->GetConfiguration()->Values()[0]->GetValue()->GetValueText(), "0x00000400");
    }
    // Never reset, so there is nothing inside to copy. Clone must cope with that and give a
    // configuration that is just as empty, with mode -1.
    CRecorderConfiguration empty;
    std::unique_ptr<CRecorderConfiguration> emptyClone(empty.Clone());
    EXPECT_EQ(emptyClone->GetConfiguration(), nullptr);
    EXPECT_EQ(emptyClone->GetAcquisitionMode(), -1);
    EXPECT_EQ(emptyClone->GetUniqueId(), "");
}

TEST(RecorderConfiguration, ValueHelpersRefuseWhatTheyCannotWriteOrRead)
{
    XML_PARSER document;
    CXmlHandle cursor;
    cursor.AttachParser(&document);
    EXPECT_EQ(WriteParameterReferenceXml(cursor, nullptr), 0);
    EXPECT_EQ(WriteValueEntryXml(cursor, nullptr), 0);
    CParameterValue value;
    // The last argument names the element to look for; the document is still empty, so there is
    // none and the answer is 0.
    EXPECT_EQ(ReadValueEntryXml(cursor, value, "defaultValue"), 0);

    // An empty uniqueIDRef is still written.
    CConfigurationValue empty;
    empty.SetEnumEntryIDRef("E");
    // The value needs an element to be written under, so the empty document gets a root first.
    ASSERT_TRUE(cursor.AddChildElement("root"));
    EXPECT_EQ(WriteConfigurationValueXml(cursor, empty), 1);
    CStdStr text;
    document.SaveToText(&text);
    EXPECT_NE(text.find("<paramIDRef uniqueIDRef=\"\"/>"), CStdStr::npos) << text;
    EXPECT_NE(text.find("<enumEntryIDRef uniqueIDRef=\"E\"/>"), CStdStr::npos) << text;
}
