// Malformed descriptions: each fails the read with a log line naming the element, does not crash
// or recurse without bound, and leaves nothing in the caller's application process.
#include "parameters/description/DeviceDiagnosis.h"
#include "parameters/model/ParameterDataTypes.h"
#include "parameters/model/ParameterEntry.h"
#include "parameters/model/ParameterTemplates.h"
#include "parameters/model/PropagationDepth.h"
#include "tests/parameters/description/XddLoad.h"

#include <gtest/gtest.h>

using XddTest::Frame;
using XddTest::Parameter;
using XddTest::SLoad;

namespace
{
// Wraps inner in depth copies of open and close. Every level repeats the same opening text,
// attributes included, and depth 0 gives inner alone. For example, "<a>", "</a>", "x" and depth 2
// give "<a><a>x</a></a>".
std::string Nested(const std::string& open, const std::string& close, const std::string& inner, int depth)
{
    std::string text;
    // The reserved size is the exact final length, so the 100,000-level cases append without
    // reallocating on the way.
    text.reserve((open.size() + close.size()) * depth + inner.size());
    for (int k = 0; k < depth; ++k)
    {
        text += open;
    }
    text += inner;
    for (int k = 0; k < depth; ++k)
    {
        text += close;
    }
    return text;
}

// The depth counts valueConfiguration elements inside one set, and all of them carry the uniqueID
// "C". The sound parameter "Kept" follows, so a refused read has something it could wrongly leave
// behind in the dictionary.
std::string NestedConfigurations(int depth)
{
    return Frame("<templateList><valueConfigurationSet uniqueID=\"Set\">" +
                 Nested("<valueConfiguration uniqueID=\"C\">", "</valueConfiguration>", "", depth) +
                 "</valueConfigurationSet></templateList>" + "<parameterList>" +
                 Parameter("Kept", "0x2000", "<subIndex>0</subIndex>") + "</parameterList>");
}

// One unit of depth adds two XML elements, a mathFunction and its argument. Depth 65 is thus 130
// nested elements plus the frame: well within the document limit of 1000 levels, so the refusal
// has to come from the reader's own limit of 64.
std::string NestedArguments(int depth)
{
    return Frame("<parameterList>" +
                 Parameter("Deep", "0x2000", "<subIndex>0</subIndex>",
                           "<dataType><type>UINT</type></dataType><access>rw</access><defaultValue>" +
                               Nested("<mathFunction type=\"addition\"><argument>", "</argument></mathFunction>",
                                      "<value>1</value>", depth) +
                               "</defaultValue>") +
                 "</parameterList>");
}

// Puts a valid flags template and the valid parameter "Kept" ahead of the parameters under test.
// Both can be read, so finding them gone afterwards shows that a failure clears what came before
// it too. Index 0x2FFF stays clear of the indexes from 0x2001 up that the cases use.
std::string WithParameters(const std::string& parameters)
{
    return Frame("<templateList><flags uniqueID=\"F\"><Access>ro</Access></flags></templateList><parameterList>" +
                 Parameter("Kept", "0x2FFF", "<subIndex>0</subIndex>") + parameters + "</parameterList>");
}

// The size goes into the document as plain text, so a case can pass a number that no sane type
// would have. The unit is bits.
std::string WithSize(const std::string& size)
{
    return WithParameters(Parameter("Sized", "0x2001", "<subIndex>0</subIndex>",
                                    "<dataType><type>STRING</type><size unit=\"bit\">" + size +
                                        "</size></dataType><access>rw</access>"));
}

// Builds a parameter whose actualValue is taken from the parameter named by target. Passing its
// own uniqueID makes the shortest loop; two calls that name each other make a loop of two.
std::string ActualValue(const char* uniqueID, const char* index, const char* target)
{
    return Parameter(uniqueID, index, "<subIndex>0</subIndex>",
                     std::string("<dataType><type>UINT</type></dataType><access>rw</access><actualValue>"
                                 "<paramIDRef uniqueIDRef=\"") +
                         target + "\"/></actualValue>");
}

// Looks at every container that the malformed documents could have filled: dictionary entries,
// flags, configuration sets and arrays. It uses EXPECT, so one failure still reports the state of
// the others.
void ExpectNothingKept(SLoad& load)
{
    EXPECT_FALSE(load.read);
    EXPECT_TRUE(load.Dictionary().GetEntries().empty());
    EXPECT_TRUE(load.process.GetTemplates().Flags().empty());
    EXPECT_TRUE(load.process.GetTemplates().ConfigurationSets().empty());
    EXPECT_TRUE(load.process.GetDataTypes().GetArrays().empty());
}
} // namespace

TEST(EddFileMalformed, EachFailsWithALogLineAndKeepsNothing)
{
    // The logged text is matched as part of a log line, which lets a case name just the telling
    // piece, such as "; it holds c:Profile".
    struct SCase
    {
        const char* name;
        std::string document;
        const char* logged;
    };
    // Two limits apply to nesting. At 100,000 levels the document itself is refused at 1000; at 65
    // it parses, and the reader refuses one level beyond its 64. The size of 4294967295 bits is
    // about 512 MB against a bound of 65536 bytes. It also catches rounding up to bytes in 32
    // bits, where adding 7 wraps to 6 and the division by 8 gives 0.
    const SCase cases[] = {
        {"not XML", "this is no description", "document: not well-formed XML"},
        {"an empty text", "", "document: not well-formed XML"},
        {"a profile element in other letter case",
         "<Root><PROFILE><ProfileBody><ApplicationProcess/></ProfileBody></PROFILE></Root>",
         "Profile: missing under the root element"},
        // Descriptions of another dialect: profiles in ISO15745Profile elements or under a
        // namespace prefix, and parameters without index and sub-index elements.
        {"a profile container of ISO15745Profile elements",
         "<ISO15745ProfileContainer><ISO15745Profile><ProfileHeader/><ProfileBody><ApplicationProcess/>"
         "</ProfileBody></ISO15745Profile></ISO15745ProfileContainer>",
         "Profile: missing under the root element; it holds ISO15745Profile, a profile of another description "
         "dialect"},
        {"a profile under a namespace prefix",
         "<c:Root xmlns:c=\"urn:other\"><c:Profile><c:ProfileBody/></c:Profile></c:Root>",
         "; it holds c:Profile, a profile of another description dialect"},
        {"parameters without index and sub-index",
         Frame("<templateList><flags uniqueID=\"F\"><Access>ro</Access></flags></templateList><parameterList>"
               "<parameter uniqueID=\"UID_1000\" access=\"read\"><label lang=\"en\">Device Type</label><UDINT/>"
               "<defaultValue value=\"0x00020192\"/></parameter><parameter uniqueID=\"UID_1001\" access=\"read\">"
               "<label lang=\"en\">Error Register</label><USINT/></parameter></parameterList>"),
         "parameterList: none of its 2 parameters could be read (each needs an index and a sub-index)"},
        {"a dataType size of 0 bits", WithSize("0"), "dataType in parameter \"Sized\": size of 0 bits"},
        {"a dataType size of 2^32-1 bits", WithSize("4294967295"),
         "dataType in parameter \"Sized\": size of 4294967295 bit is beyond 65536 bytes"},
        {"an array with upperLimit below lowerLimit",
         Frame("<dataTypeList><array uniqueID=\"Inverted\"><subrange><lowerLimit>5</lowerLimit><upperLimit>1"
               "</upperLimit></subrange><dataType><type>USINT</type></dataType></array></dataTypeList>"),
         "array \"Inverted\": upperLimit below lowerLimit"},
        {"valueConfiguration nested 100,000 deep", NestedConfigurations(100000),
         "document: not well-formed XML: elements nested deeper than 1000 levels"},
        {"valueConfiguration nested 65 deep", NestedConfigurations(65), "nested deeper than 64 levels"},
        {"math arguments nested 100,000 deep", NestedArguments(100000),
         "document: not well-formed XML: elements nested deeper than 1000 levels"},
        {"math arguments nested 65 deep", NestedArguments(65),
         "mathFunction in defaultValue of parameter \"Deep\": arguments nested deeper than 64 levels"},
        {"an actualValue that references its own parameter", WithParameters(ActualValue("Self", "0x2002", "Self")),
         "actualValue: value references run in a loop: Self -> Self"},
        {"a loop of two actualValue references",
         WithParameters(ActualValue("Ping", "0x2003", "Pong") + ActualValue("Pong", "0x2004", "Ping")),
         "value references run in a loop: Ping -> Pong -> Ping"},
    };
    for (const SCase& item : cases)
    {
        // The checks sit in a shared helper, so without this trace a failure would not tell which
        // document caused it.
        SCOPED_TRACE(item.name);
        // A new load for each case, so neither log lines nor kept entries carry over from the case
        // before.
        SLoad load(item.document);
        ExpectNothingKept(load);
        // The first log line is added to the failure message. The test for an empty list comes
        // first because indexing it would be out of bounds, and the CStdStr conversion gives both
        // branches one type.
        EXPECT_TRUE(load.Logged(item.logged)) << (load.reader.GetLogLines().empty() ? CStdStr("no log line")
                                                                                     : load.reader.GetLogLines()[0]);
    }
}

// The accepting side of the nesting limits: 64 configurations and 63 math functions read, where 65
// of either is refused. Tightening a limit by mistake fails here, loosening it fails in the table
// of cases.
TEST(EddFileMalformed, NestingWithinTheLimitReads)
{
    SLoad configurations(NestedConfigurations(64));
    EXPECT_TRUE(configurations.read);
    // The nesting lies within a single valueConfigurationSet, so the count is 1 whatever the
    // depth.
    EXPECT_EQ(configurations.process.GetTemplates().ConfigurationSets().size(), 1u);
    SLoad arguments(NestedArguments(63));
    EXPECT_TRUE(arguments.read);
    EXPECT_NE(arguments.Entry("Deep"), nullptr);
}

// Cuts a good description after every possible number of bytes, so the break falls in tags,
// attributes, text and multi-level structure alike. The answer has to be the same each time: not
// read, nothing kept and a log line about the XML.
TEST(EddFileMalformed, CutAtAnyByte)
{
    const std::string whole = XddTest::ReadFile(XddTest::DataPath("road.xdd"));
    // Guards the loop as well as the file: in an empty text rfind gives npos, and the loop would
    // run up to that huge value.
    ASSERT_FALSE(whole.empty());
    SLoad full(whole);
    // The whole text must read first. If it did not, the failing cuts would prove nothing about
    // cutting.
    ASSERT_TRUE(full.read);
    // Position of the bracket that closes the root element. A cut behind it would lose only
    // trailing white space and leave a well-formed document, so the loop ends before it. In
    // "<a></a>" with a newline after it, end is 6 and the longest text tried has 5 bytes.
    const size_t end = whole.rfind('>');
    for (size_t length = 0; length < end; ++length)
    {
        SLoad load(whole.substr(0, length));
        // ASSERT ends the test at the first bad length, since a general failure would otherwise be
        // reported once per byte of the file.
        ASSERT_FALSE(load.read) << "cut after " << length << " bytes";
        ASSERT_TRUE(load.Dictionary().GetEntries().empty()) << "cut after " << length << " bytes";
        ASSERT_TRUE(load.Logged("document: not well-formed XML")) << "cut after " << length << " bytes";
    }
}

// A second reader works on the process that a successful load has already filled. The failure must
// empty the process as a whole, not just take back what the second reader added.
TEST(EddFileMalformed, ARefusedReadClearsWhatTheProcessHeldBefore)
{
    SLoad load(XddTest::ReadFile(XddTest::DataPath("minimal.xdd")));
    ASSERT_TRUE(load.read);
    ASSERT_FALSE(load.Dictionary().GetEntries().empty());
    const std::string bad = WithSize("0");
    CEddFile again;
    ASSERT_TRUE(again.ParseDocument(bad.data(), bad.size()));
    // The profile still reads, because the damage lies in a parameter's dataType. Only the
    // application process step that follows may fail, which is the step under test.
    ASSERT_TRUE(again.ReadProfile("en", nullptr, &load.identity, &load.manager, &load.hardware, &load.process));
    EXPECT_FALSE(again.ReadApplicationProcess(&load.process));
    // Neither the entries of the first description nor "Kept" of the second may remain.
    EXPECT_TRUE(load.Dictionary().GetEntries().empty());
}

TEST(EddFileMalformed, AConditionOnTheParameterItGatesStopsAtThePropagationDepth)
{
    // The allowed values of P hold while P lies in its own allowed values: asking for them
    // asks again. Found by the Xdd fuzz target; it overflowed the stack.
    SLoad load(Frame(
        "<templateList><conditionalSupport uniqueID=\"CS\"><supportCase><condition><paramIDRef uniqueIDRef=\"P\"/>"
        "<operator type=\"inRange\"><valueEntry><value>3</value></valueEntry></operator></condition></supportCase>"
        "</conditionalSupport></templateList><parameterList>" +
        Parameter("P", "0x2000", "<subIndex>0</subIndex>",
                  "<dataType><type>UINT</type></dataType><access>rw</access><defaultValue>3</defaultValue>"
                  "<allowedValues><valueEntry><value>3</value></valueEntry><conditionalSupportIDRef uniqueIDRef=\"CS\"/>"
                  "</allowedValues>") +
        "</parameterList>"));
    // Reading succeeds, unlike with the actualValue loops: this cycle runs through a condition and
    // shows only when the allowed values are asked for.
    ASSERT_TRUE(load.read);
    ASSERT_NE(load.Entry("P"), nullptr);
    // The stop count is static and may already have been raised by other tests in the same run, so
    // the test compares it with its value from just before the call.
    const int stopsBefore = CPropagationDepth::GetStopCount();
    std::vector<double> allowed;
    // The values returned are not checked. What counts is that the call comes back and that the
    // depth guard was what ended it.
    load.Entry("P")->GetAllowedValues(&allowed);
    EXPECT_GT(CPropagationDepth::GetStopCount(), stopsBefore);
}

namespace
{
// Works on its own copy of text and changes the first match only. Without a match the text comes
// back unchanged, so a caller that depends on the edit has to check for it beforehand.
std::string ReplaceFirst(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
    {
        text.replace(at, from.size(), to);
    }
    return text;
}
} // namespace

// Damages one good description in one place per case. Some damage fails the whole read, while
// other damage costs only the value or item concerned; both must leave a log line.
TEST(XddMalformed, EverySectionGivesItsFalseAnswerAndALogLine)
{
    const std::string whole = XddTest::ReadFile(XddTest::DataPath("sections.xdd"));
    // The out-of-range numbers lie just beyond their width: 0x1FFFFFFFF and 0x105030000 need 33
    // bits, 300 exceeds 255, 0x10201 is 66049 against a limit of 65535, and the boot strap has 18
    // hex digits, which is 9 bytes.
    const struct
    {
        const char* name;
        // Pairs of old and new text, applied in order. Renaming an element takes two, one for each
        // tag; otherwise the document would fail as XML before any section is read.
        std::vector<std::pair<std::string, std::string>> edits;
        std::string logged;
        // Expected answer of the whole load, which can be true although the damaged value was
        // refused.
        bool read;
    } cases[] = {
        {"misspelt section", {{"<DeviceManager>", "<deviceManager>"}, {"</DeviceManager>", "</deviceManager>"}},
         "DeviceManager: missing", false},
        {"misspelt hardware", {{"<DeviceHardware>", "<Devicehardware>"}, {"</DeviceHardware>", "</Devicehardware>"}},
         "DeviceHardware: missing", false},
        {"bit that is no number", {{"bit=\"3\"", "bit=\"three\""}}, "\"three\" is no 32-bit number", true},
        {"bit beyond 32 bits", {{"bit=\"3\"", "bit=\"0x1FFFFFFFF\""}}, "is no 32-bit number", true},
        {"granularity beyond 8 bits", {{"<granularity>8<", "<granularity>300<"}}, "\"300\" is no 8-bit number", true},
        {"connector index of letters", {{"index=\"#x01\"", "index=\"#xZZ\""}}, "\"#xZZ\" is no 32-bit number", false},
        {"selection value with a fraction", {{"selectionValue=\"2\"", "selectionValue=\"2.5\""}}, "\"2.5\" is no",
         true},
        {"product code of letters", {{"ProductCode=\"#x00030924\"", "ProductCode=\"#xG\""}}, "Type", true},
        {"error code beyond 32 bits", {{"0x05030000", "0x105030000"}}, "is no 32-bit number", true},
        {"rate neither true nor false", {{"<baudRate_10>true", "<baudRate_10>yes"}}, "baudRate_10", true},
        {"kind of access in lower case",
         {{"<connectors uniqueID=\"X\" kindOfAccess=\"Axis\"", "<connectors uniqueID=\"X\" kindOfAccess=\"axis\""}},
         "kindOfAccess \"axis\"", false},
        {"recorder configuration without mode", {{"<acquisitionMode>singleTrigger</acquisitionMode>", ""}},
         "dataRecorder", true},
        {"trigger attribute of type list", {{"type=\"edit\"", "type=\"list\""}}, "type \"list\" is not edit", true},
        {"user level without uniqueID", {{"<userLevel uniqueID=\"Operator\">", "<userLevel>"}}, "no uniqueID", false},
        {"boot strap beyond 8 bytes", {{"#x0010800010108000", "#x001080001010800011"}}, "BootStrap", true},
        {"version beyond 16 bits", {{">0x0201<", ">0x10201<"}}, "is no version number", true},
    };
    for (const auto& test : cases)
    {
        std::string document = whole;
        for (const auto& [from, to] : test.edits)
        {
            // Makes sure the text to damage is there. If the data file changed, the edit would do
            // nothing and the case would test a good document.
            ASSERT_NE(document.find(from), std::string::npos) << test.name;
            document = ReplaceFirst(document, from, to);
        }
        XddTest::SWholeLoad load(document);
        EXPECT_EQ(load.read, test.read) << test.name;
        EXPECT_TRUE(load.Logged(test.logged)) << test.name;
        // The parameters stay even where the load answers false: a bad section outside the
        // application process does not clear the dictionary.
        EXPECT_FALSE(load.process.GetDictionary().GetEntries().empty()) << test.name;
    }
    // Cut anywhere: never read, never a crash.
    for (size_t cut = 1; cut < whole.size(); cut += whole.size() / 13)
    {
        XddTest::SWholeLoad load(whole.substr(0, cut));
        EXPECT_FALSE(load.read) << cut;
        EXPECT_TRUE(load.Logged("document")) << cut;
    }
}

TEST(XddMalformed, CopiesOfRepeatedItemsAreBounded)
{
    // 400 solutions beside 300 histories would make 120,000 copies: the histories beyond the
    // bound are refused with a log line.
    std::string diagnosis = "<deviceDiagnosis>";
    for (int k = 0; k < 400; ++k)
    {
        // The solutions are complete and alike, so their number is the only thing that can cause a
        // refusal.
        diagnosis += "<deviceErrorSolution><wizard type=\"tuning\"/><enumEntryIDRef uniqueIDRef=\"E\"/>"
                     "</deviceErrorSolution>";
    }
    for (int k = 0; k < 300; ++k)
    {
        // Each history has its own uniqueID, which rules out duplicates as a reason for dropping
        // some.
        diagnosis += "<deviceDiagnosisHistory uniqueID=\"H" + std::to_string(k) +
                     "\"><paramMaximumMessages/><paramNewestMessage/><paramLastMessage/>"
                     "<paramFirstMessageBuffer/></deviceDiagnosisHistory>";
    }
    XddTest::SWholeLoad load(
        XddTest::Sections("", XddTest::Manager(diagnosis + "</deviceDiagnosis>"), "<DeviceHardware/>", ""));
    const auto& histories = load.manager.GetDiagnosis().Histories();
    // Each history takes 400 copies, one per solution, and is kept whole or not at all. The count
    // is therefore the bound divided by 400, rounded down.
    EXPECT_EQ(histories.size(), CEddFile::kMaxRepeatedCopies / 400);
    EXPECT_TRUE(load.Logged("copies of repeated items"));
}
