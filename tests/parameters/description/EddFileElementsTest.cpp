// The element readers on small documents: value elements and user messages, template readers,
// the frame (profile, progress, references, math functions) and the text encodings.
#include "parameters/description/DescriptionLoadProgress.h"
#include "parameters/description/ParameterUnitsList.h"
#include "parameters/description/UserMessage.h"
#include "parameters/model/Labels.h"
#include "parameters/model/ParameterAllowedValues.h"
#include "parameters/model/ParameterCondition.h"
#include "parameters/model/ParameterConfigurationSet.h"
#include "parameters/model/ParameterFlags.h"
#include "parameters/model/ParameterMathFunction.h"
#include "parameters/model/ParameterReference.h"
#include "parameters/model/ParameterTemplates.h"
#include "parameters/model/ParameterUnit.h"
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <tuple>

using XddTest::Frame;
using XddTest::Parameter;
using XddTest::SLoad;

namespace
{
// A reader over the document, its cursor on the root element.
struct SFragment
{
    // Declared as a member so that the parsed document and its cursor live as long as the
    // fragment.
    CEddFile reader;
    explicit SFragment(const std::string& xml)
    {
        // EXPECT is used because an ASSERT cannot return from a constructor. After a failed parse
        // the test therefore runs on and reports further failures.
        EXPECT_TRUE(reader.ParseDocument(xml.data(), xml.size()));
        reader.GetHandle().ResetCursor();
    }
};

const CStdStr& ReferenceOf(const CUserMessageElement& element)
{
    // The cast is unchecked: the element must be a parameter or variable label, and its reference
    // must not be null. The result refers into the element and is valid only while that lives.
    return static_cast<const CUserMessageReferenceLabel&>(element).GetReference()->GetUniqueIDRef();
}
} // namespace

TEST(EddFileValueEntry, Families)
{
    struct SCase
    {
        const char* xml;
        const char* name;
        // With "valueEntry" nested is true and the cursor stands on the parent; for "defaultValue"
        // it is false and the cursor stands on the element itself.
        bool nested;
        bool answer;
        const char* text;
        const char* encoding;
        const char* paramIDRef;
        const char* enumEntryIDRef;
        const char* supportIDRef;
    };
    // The families rank their contents differently. In a valueEntry a value wins over a
    // paramIDRef, so "3" is kept and "P" is ignored. In a defaultValue a reference to an enum
    // entry or a conditional support wins over the text, so the 5 is lost. The mathFunction case
    // is refused because the function has no type, and an unknown family name is refused even
    // though a valueEntry is there.
    const SCase cases[] = {
        {"<v><valueEntry><value>0x10</value></valueEntry></v>", "valueEntry", true, true, "0x10", "", "", "", ""},
        {"<v><valueEntry><value encoding=\"base64\">AQI=</value></valueEntry></v>", "valueEntry", true, true, "AQI=",
         "base64", "", "", ""},
        {"<v><valueEntry><value>3</value><paramIDRef uniqueIDRef=\"P\"/></valueEntry></v>", "valueEntry", true, true,
         "3", "", "", "", ""},
        {"<v><valueEntry><paramIDRef uniqueIDRef=\"P\"/></valueEntry></v>", "valueEntry", true, true, "", "", "P", "",
         ""},
        {"<v><valueEntry><mathFunction><argument><value>1</value></argument></mathFunction></valueEntry></v>",
         "valueEntry", true, false, "", "", "", "", ""},
        {"<v><value encoding=\"scaledValue\">12</value></v>", "value", false, true, "12", "scaledValue", "", "", ""},
        {"<v><other/></v>", "value", false, false, "", "", "", "", ""},
        {"<defaultValue>5<enumEntryIDRef uniqueIDRef=\"E.on\"/></defaultValue>", "defaultValue", false, true, "", "",
         "", "E.on", ""},
        {"<defaultValue>5<conditionalSupportIDRef uniqueIDRef=\"CS\"/></defaultValue>", "defaultValue", false, true, "",
         "", "", "", "CS"},
        {"<defaultValue encoding=\"base64\">AA==</defaultValue>", "defaultValue", false, true, "AA==", "base64", "", "",
         ""},
        {"<v><valueEntry><value>1</value></valueEntry></v>", "unknownFamily", true, false, "", "", "", "", ""},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.xml);
        SFragment fragment(item.xml);
        CParameterValue value;
        // A wrong answer ends the test here, since the fields below mean nothing for it.
        ASSERT_EQ(fragment.reader.ReadValueEntry(value, item.nested, item.name), item.answer);
        // After a refusal nothing is promised about the contents of the value, so they are not
        // looked at.
        if (!item.answer)
        {
            continue;
        }
        EXPECT_EQ(value.GetValueText(), item.text);
        EXPECT_EQ(value.GetEncoding(), item.encoding);
        // GetReference() is null when no parameter is referred to; that is mapped to an empty text
        // so that the table can write "" for it.
        EXPECT_EQ(value.GetReference() != nullptr ? value.GetReference()->GetUniqueIDRef() : CStdStr(), item.paramIDRef);
        EXPECT_EQ(value.GetEnumEntryIDRef(), item.enumEntryIDRef);
        EXPECT_EQ(value.GetConditionalSupportIDRef(), item.supportIDRef);
        // 1 and 0 leave a number unchanged. They must hold for "scaledValue" as well: the encoding
        // name alone brings no scaling.
        EXPECT_DOUBLE_EQ(value.GetMultiplier(), 1.0);
        EXPECT_DOUBLE_EQ(value.GetOffset(), 0.0);
    }
}

TEST(EddFileValueEntry, UserMessageElementsInDocumentOrder)
{
    // Label runs end at a language the run holds; the second paramLabel reads its own reference;
    // a run goes on past another child.
    struct SCase
    {
        const char* children;
        // For a label the second text is its English label, for the other two classes the
        // identifier it refers to.
        std::vector<std::pair<const char*, const char*>> elements;  // class name, en text or reference
    };
    // In the first case "two" is English again, which the run already holds, so a new label
    // begins. In the third case two German labels make one element without English text, as German
    // is not loaded and so never counts as held. In the last case the French label opens no third
    // element, because the first run goes on past the paramLabel.
    const SCase cases[] = {
        {"<label lang=\"en\">one</label><label lang=\"de\">eins</label><paramLabel><paramIDRef uniqueIDRef=\"P1\"/>"
         "</paramLabel><label lang=\"en\">two</label>",
         {{"CUserMessageLabel", "one"}, {"CUserMessageParamLabel", "P1"}, {"CUserMessageLabel", "two"}}},
        {"<label lang=\"en\">a</label><label lang=\"en\">b</label>",
         {{"CUserMessageLabel", "a"}, {"CUserMessageLabel", "b"}}},
        {"<label lang=\"de\">x</label><label lang=\"de\">y</label>", {{"CUserMessageLabel", ""}}},
        {"<paramLabel><paramIDRef uniqueIDRef=\"P1\"/></paramLabel><variableLabel><paramIDRef uniqueIDRef=\"P2\"/>"
         "</variableLabel><paramLabel><paramIDRef uniqueIDRef=\"P3\"/></paramLabel>",
         {{"CUserMessageParamLabel", "P1"}, {"CUserMessageVariableLabel", "P2"}, {"CUserMessageParamLabel", "P3"}}},
        {"<label lang=\"en\">run</label><paramLabel><paramIDRef uniqueIDRef=\"P1\"/></paramLabel>"
         "<label lang=\"fr\">suite</label>",
         {{"CUserMessageLabel", "run"}, {"CUserMessageParamLabel", "P1"}}},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.children);
        SFragment fragment(std::string("<valueEntry><value>1</value><userMessage>") + item.children +
                           "</userMessage></valueEntry>");
        // Gives the reader the language "en" before any label is read. The fragment has no Profile
        // element, so the answer is of no interest and is not checked.
        fragment.reader.ReadProfile("en", nullptr, nullptr, nullptr, nullptr, nullptr);
        // ReadProfile() may have moved the cursor, and ReadValueEntry() needs it on the valueEntry
        // root.
        fragment.reader.GetHandle().ResetCursor();
        CParameterValue value;
        ASSERT_TRUE(fragment.reader.ReadValueEntry(value, false, "valueEntry"));
        ASSERT_NE(value.GetUserMessage(), nullptr);
        // The value's copies (a copied value, a stored and loaded one) keep the message whole.
        CParameterValue copy(value);
        // Tested before the copy's elements are counted, because a copy without its message would
        // be a null pointer there.
        ASSERT_NE(copy.GetUserMessage(), nullptr);
        EXPECT_EQ(copy.GetUserMessage()->Elements().size(), item.elements.size());
        const CUserMessage& message = *value.GetUserMessage();
        // The loop indexes both lists by the same k, so their lengths must agree before it starts.
        ASSERT_EQ(message.Elements().size(), item.elements.size());
        for (size_t k = 0; k < item.elements.size(); ++k)
        {
            const CUserMessageElement& element = *message.Elements()[k];
            EXPECT_EQ(element.GetClassName(), item.elements[k].first);
            // The class name decides which cast is valid: a label has texts but no reference, and
            // the other classes in the table have a reference.
            if (element.GetClassName() == "CUserMessageLabel")
            {
                EXPECT_EQ(static_cast<const CUserMessageLabel&>(element).GetLabels().FindLabel("en"),
                          item.elements[k].second);
            }
            else
            {
                EXPECT_EQ(ReferenceOf(element), item.elements[k].second);
            }
        }
    }
}

TEST(EddFileTemplates, Cases)
{
    // Wraps the given children in a templateList inside a complete document, so each block below
    // loads through the normal path.
    auto templates = [](const std::string& children) {
        return Frame("<templateList>" + children + "</templateList>");
    };
    {
        SLoad load(templates("<flags uniqueID=\"F1\"><Backup>true</Backup><FieldbusA type=\"EtherCAT\" "
                             "restrictions=\"rw\"/><FieldbusB type=\"CANopen\" restrictions=\"ro\"/><ControllerA "
                             "type=\"A\" restrictions=\"ro\"/><ControllerB type=\"B\" restrictions=\"ro\"/></flags>"
                             "<flags uniqueID=\"F2\"><Backup>1</Backup></flags><flags><Backup>1</Backup></flags>"));
        ASSERT_TRUE(load.read);
        auto& flags = load.process.GetTemplates().Flags();
        // Three flags elements are given, but the one without a uniqueID is left out, since
        // nothing could refer to it.
        ASSERT_EQ(flags.size(), 2u);
        // Only the digit is understood: "true" gives 0 here, while "1" in F2 gives 1.
        EXPECT_EQ(flags[0]->GetBackup(), 0);
        EXPECT_EQ(flags[0]->GetFieldbusRestrictions().size(), 2u);
        // Both fieldbus elements are kept, but the two controller elements together leave a single
        // restriction.
        EXPECT_EQ(flags[0]->GetControllerRestrictions().size(), 1u);
        EXPECT_EQ(flags[1]->GetBackup(), 1);
    }
    {
        // A condition without operator fails its case and so its support; an empty case is kept.
        SLoad load(templates(
            "<conditionalSupport uniqueID=\"Bad\"><supportCase><condition><paramIDRef uniqueIDRef=\"P\"/>"
            "<valueEntry><value>1</value></valueEntry></condition></supportCase></conditionalSupport>"
            "<conditionalSupport uniqueID=\"Empty\"><supportCase/></conditionalSupport>"));
        // The document as a whole still reads successfully; a bad template is dropped without
        // failing the load. The same holds for the bad math function in the next block.
        ASSERT_TRUE(load.read);
        auto& supports = load.process.GetTemplates().ConditionalSupports();
        // "Bad" is dropped as a whole and not kept without its case, because a support with a lost
        // condition would look like one that has none.
        ASSERT_EQ(supports.size(), 1u);
        EXPECT_EQ(supports[0]->GetUniqueID(), "Empty");
        // The case without conditions counts as a case, so the support has one and not zero.
        EXPECT_EQ(supports[0]->Cases().size(), 1u);
    }
    {
        // valueConfiguration children directly under allowedValues make one set of its uniqueID;
        // a malformed math function in a bound leaves the whole set out.
        SLoad load(templates(
            "<allowedValues uniqueID=\"AV\"><valueConfiguration uniqueID=\"C1\"><valueConfiguration uniqueID=\"C2\">"
            "<valueConfiguration uniqueID=\"C3\"/></valueConfiguration></valueConfiguration></allowedValues>"
            "<allowedValues uniqueID=\"BadMath\"><range><minValue><mathFunction/></minValue></range></allowedValues>"));
        ASSERT_TRUE(load.read);
        auto& sets = load.process.GetTemplates().AllowedValues();
        // "BadMath" is missing, although only one of its bounds could not be read.
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_EQ(sets[0]->ConfigurationSets().size(), 1u);
        // The set has no element of its own in the document and takes the identifier of the
        // allowedValues around it.
        EXPECT_EQ(sets[0]->ConfigurationSets()[0]->GetUniqueID(), "AV");
        // The nesting is kept level by level: C1 is the only configuration of the set, C2 is
        // nested in C1 and C3 in C2.
        const auto& level1 = sets[0]->ConfigurationSets()[0]->Configurations();
        ASSERT_EQ(level1.size(), 1u);
        ASSERT_EQ(level1[0]->Nested().size(), 1u);
        EXPECT_EQ(level1[0]->Nested()[0]->Nested().size(), 1u);
    }
}

TEST(EddFileFrame, ProfileSectionsAndProgress)
{
    // Replaces the delivery of progress messages with a list, so that their numbers and order can
    // be compared.
    struct SRecorder : CDescriptionLoadProgress
    {
        std::vector<std::tuple<uint32_t, uint32_t, int32_t>> messages;
        void Post(uint32_t message, uint32_t wParam, int32_t lParam) override
        {
            // Stores the arguments untouched and in the order of arrival; messages from both
            // reading calls end up in the same list.
            messages.emplace_back(message, wParam, lParam);
        }
    };
    const std::string body = "<parameterList>" + Parameter("A", "0x2000", "<subIndex>0</subIndex>") +
                             Parameter("B", "0x2001", "<subIndex>0</subIndex>") + "</parameterList>";
    SRecorder progress;
    CEddFile reader;
    CDeviceIdentity identity;
    CDeviceManager manager;
    CDeviceHardware hardware;
    CApplicationProcess process;
    // Kept in a variable because the reader is given only a pointer and a size.
    const std::string document = Frame(body);
    ASSERT_TRUE(reader.ParseDocument(document.data(), document.size()));
    // The calls build on each other: the document must be parsed before the profile is read, and
    // the profile before the application process. Both reading calls get the same process object.
    ASSERT_TRUE(reader.ReadProfile("en", &progress, &identity, &manager, &hardware, &process));
    ASSERT_TRUE(reader.ReadApplicationProcess(&process));
    using M = std::tuple<uint32_t, uint32_t, int32_t>;
    // The whole sequence is compared, so a missing, additional or swapped message fails the test.
    // A change to the loading steps has to be matched here.
    const std::vector<M> expected = {M{1125, 0, 0}, M{1126, 0, 0}, M{1127, 0, 12}, M{1128, 0, 0},
                                     M{1126, 0, 0}, M{1128, 0, 0}, M{1128, 1, 0}};
    EXPECT_EQ(progress.messages, expected);
    EXPECT_EQ(progress.GetCaptionText(), "Loading Device Description ...");
    // The texts show the state after the last step; earlier detail texts have been overwritten by
    // then.
    EXPECT_EQ(progress.GetDetailText(), "Reading application process");

    struct SFrameCase
    {
        const char* name;
        std::string document;
        // The two answers are separate: a Profile may be found while the application process in it
        // is missing, as in the last two cases.
        bool profile;
        bool read;
    };
    // Written without Frame(), because these cases vary the very elements that Frame() would
    // supply.
    const std::string parameterList = "<ApplicationProcess>" + body + "</ApplicationProcess>";
    // In the case with two Profiles the first is empty and the second complete, so reading
    // succeeds only if the reader wrongly goes on to the second. The lower-case variants show that
    // element names must match exactly.
    const SFrameCase cases[] = {
        {"no Profile", "<Root><Other/></Root>", false, false},
        {"a lower-case profile element is not found", "<Root><profile><ProfileBody>" + parameterList +
                                                          "</ProfileBody></profile></Root>",
         false, false},
        {"without ProfileBody the sections are children of Profile", "<Root><Profile>" + parameterList +
                                                                         "</Profile></Root>",
         true, true},
        {"a second Profile is ignored", "<Root><Profile><ProfileBody/></Profile><Profile><ProfileBody>" +
                                            parameterList + "</ProfileBody></Profile></Root>",
         true, false},
        {"an applicationProcess element in other letter case is not found",
         "<Root><Profile><ProfileBody><applicationProcess>" + body + "</applicationProcess></ProfileBody></Profile>"
                                                                     "</Root>",
         true, false},
    };
    for (const SFrameCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SLoad load(item.document);
        EXPECT_EQ(load.profile, item.profile);
        EXPECT_EQ(load.read, item.read);
        // The parameter must be there exactly when reading succeeded, so a failed load leaves no
        // entry "A" behind.
        EXPECT_EQ(load.Entry("A") != nullptr, item.read);
        // The message belongs to a missing Profile only; a missing application process is not
        // checked against the log.
        if (!item.profile)
        {
            EXPECT_TRUE(load.Logged("Profile: missing under the root element"));
        }
    }
}

TEST(EddFileFrame, ReferencesAndMathFunctions)
{
    struct SReferenceCase
    {
        const char* xml;
        bool answer;
        const char* uniqueIDRef;
        const char* varDeclarationIDRef;
    };
    // An element that is present but has no uniqueIDRef is an error. If both elements are absent,
    // that is a valid empty reference and the answer is true.
    const SReferenceCase references[] = {
        {"<r><paramIDRef uniqueIDRef=\"P\"/><varDeclarationIDRef uniqueIDRef=\"V\"/></r>", true, "P", "V"},
        {"<r><paramIDRef/></r>", false, "", ""},
        {"<r><varDeclarationIDRef/></r>", false, "", ""},
        {"<r/>", true, "", ""},
    };
    for (const SReferenceCase& item : references)
    {
        SCOPED_TRACE(item.xml);
        SFragment fragment(item.xml);
        CParameterReference reference;
        // Filled in advance so that the test can see the old identifier disappear. All four cases
        // expect it gone, including the refused ones, so a caller must not count on its old
        // reference after a failure.
        reference.SetIds("keep", "");
        EXPECT_EQ(fragment.reader.ReadParameterReference("", reference), item.answer);
        EXPECT_EQ(reference.GetUniqueIDRef(), item.uniqueIDRef);
        EXPECT_EQ(reference.GetVarDeclarationIDRef(), item.varDeclarationIDRef);
    }

    struct SMathCase
    {
        const char* xml;
        bool answer;
        int32_t operation;
        int32_t rounding;
    };
    // Without a mode the rounding is 1. An unknown type such as "power" is accepted with operation
    // 0, whereas a missing type is refused. A missing mathFunction element is no error and leaves
    // operation and rounding at 0, so a true answer does not prove that a function was read.
    const SMathCase functions[] = {
        {"<m><mathFunction type=\"addition\"/></m>", true, 1, 1},
        {"<m><mathFunction type=\"division\" mode=\"Floor\"/></m>", true, 4, 0},
        {"<m><mathFunction type=\"log2\" mode=\"ceiling\"/></m>", true, 6, 3},
        {"<m><mathFunction type=\"power\"/></m>", true, 0, 1},
        {"<m><mathFunction mode=\"round\"/></m>", false, 0, 0},
        {"<m/>", true, 0, 0},
    };
    for (const SMathCase& item : functions)
    {
        SCOPED_TRACE(item.xml);
        SFragment fragment(item.xml);
        // A new function for each case; the zeros expected after a refusal would otherwise be
        // hidden by values from an earlier case.
        CParameterMathFunction function;
        EXPECT_EQ(fragment.reader.ReadMathFunction(function), item.answer);
        EXPECT_EQ(function.GetOperation(), item.operation);
        EXPECT_EQ(function.GetRounding(), item.rounding);
    }
}

TEST(EddFileFrame, VersionTextsShowNothing)
{
    // 0x0201 is 2 * 256 + 1 = 513, the same as the decimal text. 65536 is one more than a uint16_t
    // can hold and must be refused, not wrapped to 0. The prefix needs a small x, and an empty
    // text is accepted as 0.
    const std::tuple<const char*, bool, uint16_t> cases[] = {
        {"0x0201", true, 513}, {"513", true, 513}, {"0X0201", false, 0}, {"65536", false, 0}, {"", true, 0}};
    for (const auto& [text, answer, number] : cases)
    {
        SCOPED_TRACE(text);
        CEddFile reader;
        // A value that no case expects, so the check below proves that the output is written in
        // all cases, with 0 after a refusal.
        uint16_t value = 7;
        EXPECT_EQ(reader.ReadVersionText(text, &value), answer);
        EXPECT_EQ(value, number);
        // A new reader for each case starts with an empty log: a refusal adds exactly one line,
        // and the accepted empty text adds none.
        EXPECT_EQ(reader.GetLogLines().size(), answer ? 0u : 1u);
    }
}

TEST(EddFileText, Encodings)
{
    // The label "Temperature °C" in each encoding; the model holds it as UTF-8.
    const std::string utf8Label = "Temperature \xC2\xB0"
                                  "C";
    // The label is inserted as raw bytes, so declaration and contents can be made to disagree on
    // purpose.
    auto document = [](const std::string& declaration, const std::string& label) {
        return declaration + "<Root><Profile><ProfileBody><ApplicationProcess><parameterList>"
               "<parameter uniqueID=\"L\"><index>0x2001</index><subIndex>0</subIndex><label lang=\"en\">" + label +
               "</label><access>ro</access></parameter></parameterList></ApplicationProcess></ProfileBody>"
               "</Profile></Root>";
    };
    // A small converter for this test only. It handles ASCII and the two-byte sequences that begin
    // with 0xC2; other characters would come out wrong.
    auto utf16 = [](const std::string& utf8, bool bigEndian) {
        // The byte order mark comes first: FE FF for big endian, FF FE for little endian.
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (size_t i = 0; i < utf8.size(); ++i)
        {
            auto byte = static_cast<unsigned char>(utf8[i]);
            uint32_t unit = byte;
            // After the lead byte 0xC2 the second byte equals the code point: C2 B0 is U+00B0. The
            // increment inside the index skips that byte, so it is not written a second time.
            if (byte == 0xC2)
            {
                unit = static_cast<unsigned char>(utf8[++i]);
            }
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            // The braces build a string of exactly two characters. The high byte is 0 throughout
            // this document, and a C string would end there.
            out += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return out;
    };
    struct SCase
    {
        const char* name;
        std::string bytes;
        bool answer;
        // For a refused document, the text that must be found in the log; empty for an accepted
        // one, where it is not used.
        const char* logged;
    };
    const std::string plain = document("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", utf8Label);
    // The byte 0xB0 is the degree sign in both ISO-8859-1 and windows-1252, but on its own it is
    // not valid UTF-8, so the same bytes are accepted or refused by declaration alone. The
    // Shift_JIS document holds only ASCII, which shows that the declared name is enough for a
    // refusal; the log writes it in small letters.
    const SCase cases[] = {
        {"UTF-8", plain, true, ""},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + plain, true, ""},
        {"UTF-8 without declaration", document("", utf8Label), true, ""},
        {"UTF-16 little endian with a byte order mark",
         utf16(document("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", utf8Label), false), true, ""},
        {"UTF-16 big endian with a byte order mark",
         utf16(document("<?xml version=\"1.0\" encoding=\"UTF-16\"?>", utf8Label), true), true, ""},
        {"ISO-8859-1", document("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "Temperature \xB0"
                                                                                  "C"),
         true, ""},
        {"windows-1252", document("<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "Temperature \xB0"
                                                                                      "C"),
         true, ""},
        {"Shift_JIS is refused", document("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", "x"), false,
         "description encoding \"shift_jis\" is not supported"},
        {"UTF-8 declared, Latin-1 bytes given", document("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                                         "Temperature \xB0"
                                                         "C"),
         false, "not valid UTF-8"},
        {"windows-1252 byte 0x81 has no character", document("<?xml version=\"1.0\" encoding=\"windows-1252\"?>",
                                                             "\x81"),
         false, "has no character in windows-1252"},
    };
    for (const SCase& item : cases)
    {
        SCOPED_TRACE(item.name);
        SLoad load(item.bytes);
        // Ends the test on a wrong answer, because the two branches below look for different
        // results.
        ASSERT_EQ(load.read, item.answer);
        if (item.answer)
        {
            ASSERT_NE(load.Entry("L"), nullptr);
            // Compared with the UTF-8 form for all source encodings, so a label left in its
            // original bytes would fail.
            EXPECT_EQ(load.Entry("L")->GetLabels().FindLabel("en"), utf8Label);
        }
        else
        {
            EXPECT_TRUE(load.Logged(item.logged));
        }
    }
}

TEST(EddFileText, NumbersIgnoreTheProcessLocale)
{
    const char* locale = nullptr;
    // The names of installed locales differ between systems, so two spellings each of two
    // languages with a decimal comma are tried.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    {
        // setlocale() must come first, because localeconv() describes the locale that is active at
        // that moment. The comma is checked as well, since the name alone does not prove it.
        if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
        {
            locale = name;
            break;
        }
    }
    if (locale == nullptr)
    {
        // A probe may have switched to a locale that had no comma, so "C" is set again before the
        // test is skipped.
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "this machine has no locale with a decimal comma (see locale -a)";
    }
    // This load runs while the decimal comma is active. A conversion that follows the locale would
    // stop at the point and read 0.25 as 0 and 1.5 as 1.
    SLoad load(Frame("<unitsList><units uniqueID=\"G\" kindOfAccess=\"Axis\"><unitPhysicalQuantity uniqueID=\"Q\" "
                     "type=\"Velocity\"><unit uniqueID=\"U\"><multiplier>0.25</multiplier><offset>1.5</offset></unit>"
                     "</unitPhysicalQuantity></units></unitsList>"));
    // Set back right after the load and before the first ASSERT, which could leave the test early
    // and pass the comma on to later tests in the same process.
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(load.read);
    const CParameterUnit* unit = load.process.GetUnits().FindUnit("U");
    ASSERT_NE(unit, nullptr);
    EXPECT_DOUBLE_EQ(unit->GetMultiplier(), 0.25);
    EXPECT_DOUBLE_EQ(unit->GetOffset(), 1.5);
    EXPECT_EQ(unit->GetDecimalPlaces(), 2);
}
