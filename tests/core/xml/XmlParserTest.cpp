/*
 * Exercises XML_PARSER from parsing through cursor moves and edits to printing, and pins the
 * limits at which it refuses a text. A typical case parses a literal, calls ResetCursor to get
 * from the first top-level node to the first element, moves on, and compares values or the whole
 * saved text, so the exact print layout is fixed here too. The fixture supplies an empty parser
 * and a temporary directory for the cases that use files. A small subclass records the nodes that
 * the parser's hook visits. Later cases test the markup check: nesting depth, character references
 * and processing instructions.
 */
#include "core/xml/XmlParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/XmlLint.h"
#include "tests/support/SanitizerAllocator.h"

#if TARVEX_SANITIZER_ALLOCATOR
// Declared by hand, as no sanitizer header is included. That allocator takes the place of malloc,
// so mallinfo2 would not see its blocks.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace
{
// The bytes the process holds allocated right now.
size_t AllocatedBytes()
{
#if TARVEX_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    // Counts the bytes in use and not the size of the heap, so freed memory shows even when the
    // heap keeps its pages.
    return mallinfo2().uordblks;
#endif
}

class XmlParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An unset and an empty TMPDIR both fall back to /tmp.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/xmlparser-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs the writable buffer,
        // and pattern holds the real path only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_directory = pattern;
    }

    void TearDown() override
    {
        // The files go first, because rmdir removes only an empty directory. A test that creates a
        // file other than through WriteFile would leave the directory behind.
        for (const std::string& path : m_files)
        {
            std::remove(path.c_str());
        }
        rmdir(m_directory.c_str());
    }

    std::string WriteFile(const std::string& name, const std::string& content)
    {
        const std::string path = m_directory + "/" + name;
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the path is handed out. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << content;
        m_files.push_back(path);
        return path;
    }

    CStdStr Saved()
    {
        CStdStr text;
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(m_parser->SaveToText(&text));
        return text;
    }

    std::unique_ptr<XML_PARSER> m_parser = std::make_unique<XML_PARSER>();
    std::string m_directory;
    std::vector<std::string> m_files;
};

// Records the value of every node the parse visits; optionally moves the cursor on the way.
class RecordingParser : public XML_PARSER
{
public:
    void OnNode() override
    {
        // During the hook the cursor stands on the visited node, so this is that node's text; a
        // declaration or comment yields an empty string.
        m_visited.push_back(GetCurrentElementText());
        if (m_moveCursor)
        {
            // Deliberately disturbs the walk, which must not rely on the cursor staying in place.
            ResetCursor();
        }
    }

    std::vector<std::string> m_visited;
    bool m_moveCursor = false;
};
} // namespace

TEST_F(XmlParserTest, ParsesNestedElementAndRejectsMismatchedClosingTag)
{
    ASSERT_TRUE(m_parser->ParseText("<a><b>x</b></a>"));
    m_parser->ResetCursor();
    ASSERT_TRUE(m_parser->GoToChild("b"));
    EXPECT_EQ(m_parser->GetCurrentElementText(), "x");

    EXPECT_FALSE(m_parser->ParseText("<a><b>x</c></a>"));
}

TEST_F(XmlParserTest, MalformedTextAnswersFalseAndLeavesNoCursor)
{
    const char* const cases[] = {
        "<a><b>x</b>",          // truncated: unexpected end of data
        "<a",                   // expected >
        "<a x=1/>",             // unquoted attribute value
        "<a x/>",               // expected =
        "<a>&#x110000;</a>",    // numeric reference beyond Unicode
        "",                     // empty text
        " \n\t ",               // blanks only
        "<?xml version=\"1.0\"?>", // a declaration but no element
        "<!-- only a comment -->",
    };
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        // Parsed anew for each case, so that the checks below show the failure cleared an existing
        // document.
        ASSERT_TRUE(m_parser->ParseText("<old attr=\"1\"/>"));
        EXPECT_FALSE(m_parser->ParseText(text));
        // The empty tag stands for no cursor at all; the document node would answer "<>".
        EXPECT_TRUE(m_parser->IsCurrentElementTag(""));
        EXPECT_EQ(m_parser->FindElementByPath("old"), nullptr);
    }
}

TEST_F(XmlParserTest, FailedParseKeepsOnlyTheCompleteTopLevelNodes)
{
    RecordingParser parser;
    EXPECT_FALSE(parser.ParseText("<a>1</a><b>2"));
    // The hook runs only once the whole text has parsed, so even the complete a was not visited.
    EXPECT_TRUE(parser.m_visited.empty());
    CStdStr text;
    ASSERT_TRUE(parser.SaveToText(&text));
    // The finished a stays in the document; the unclosed b and its text are dropped.
    EXPECT_EQ(text, "<a>1</a>\n\n");
}

TEST_F(XmlParserTest, ParseBufferChecksPointerAndSizeAndStaysInsideTheBuffer)
{
    ASSERT_TRUE(m_parser->ParseText("<keep/>"));
    m_parser->ResetCursor();
    const char text[] = "<a/>";
    // A size of 0 and a null pointer are refused before anything is touched, so document and
    // cursor survive, unlike after malformed text.
    EXPECT_FALSE(m_parser->ParseBuffer(text, 0));
    EXPECT_FALSE(m_parser->ParseBuffer(nullptr, 5));
    EXPECT_TRUE(m_parser->IsCurrentElementTag("<keep>"));
    EXPECT_EQ(Saved(), "<keep/>\n\n");

    // Exactly the bytes of the text, with no terminating NUL after them.
    const size_t size = std::strlen(text);
    // Allocated to the exact size, so that reading one byte too far leaves the block, which a
    // sanitizer build reports.
    std::unique_ptr<char[]> exact(new char[size]);
    std::memcpy(exact.get(), text, size);
    ASSERT_TRUE(m_parser->ParseBuffer(exact.get(), size));
    EXPECT_EQ(Saved(), "<a/>\n\n");

    // A NUL inside the size ends the text.
    const char withNul[] = "<b/>\0<c/>";
    // The size given covers both NUL bytes and the c element between them, yet only b is read.
    ASSERT_TRUE(m_parser->ParseBuffer(withNul, sizeof(withNul)));
    EXPECT_EQ(Saved(), "<b/>\n\n");
}

TEST_F(XmlParserTest, ParseRulesForTextEntitiesAndSpecialNodes)
{
    // Begins with a UTF-8 byte order mark, which must be skipped. An element's value is its first
    // text run, blanks kept: text after a child element is dropped, CDATA does not count as text,
    // and an unknown entity stays as written.
    ASSERT_TRUE(m_parser->ParseText("\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE r><!--note--><?pi data?>"
                                    "<r>"
                                    "<first> hi <skip/>dropped</first>"
                                    "<cdata><![CDATA[hidden]]>shown</cdata>"
                                    "<entities>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&unknown;</entities>"
                                    "<blanks>a  \t b</blanks>"
                                    "<attr v=\"&lt;&amp;&#x43;\"/>"
                                    "</r>"));
    m_parser->ResetCursor();
    const std::pair<const char*, const char*> expected[] = {
        {"first", " hi "},
        {"cdata", "shown"},
        {"entities", "<>&'\"AB&unknown;"},
        {"blanks", "a  \t b"},
        {"attr", ""},
    };
    for (const auto& [name, value] : expected)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_parser->GoToChild(name));
        EXPECT_EQ(m_parser->GetCurrentElementText(), value);
        // Back to r, because GoToChild searches only below the cursor.
        m_parser->GoToParent();
    }
    ASSERT_TRUE(m_parser->SelectElementByPath("r/attr"));
    ASSERT_TRUE(m_parser->FindAttribute("v"));
    EXPECT_EQ(m_parser->GetCurrentAttributeText(), "<&C");

    // The declaration, DOCTYPE, comment and processing instruction stay nodes of their own.
    const CStdStr prefix = "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<!--note-->\n<?pi data?>\n<r>\n";
    // Only the beginning is compared: one top-level node to a line, in the order of the text.
    EXPECT_EQ(Saved().substr(0, prefix.size()), prefix);
}

TEST_F(XmlParserTest, VisitsEveryNodeInDocumentOrderEvenWhenTheHookMovesTheCursor)
{
    const char* text = "<?xml version=\"1.0\"?><!--c--><a>1<b>2<c>3</c></b><d>4</d></a><e>5</e>";
    // A parent comes before its children and these before its next sibling. The two empty entries
    // are the declaration and the comment.
    const std::vector<std::string> expected = {"", "", "1", "2", "3", "4", "5"};
    for (bool moveCursor : {false, true})
    {
        RecordingParser parser;
        parser.m_moveCursor = moveCursor;
        ASSERT_TRUE(parser.ParseText(text));
        EXPECT_EQ(parser.m_visited, expected);
        // The cursor ends on the first top-level node, the declaration.
        ASSERT_TRUE(parser.FindAttribute("version"));
        EXPECT_EQ(parser.GetCurrentAttributeText(), "1.0");
    }
}

TEST_F(XmlParserTest, CursorNavigation)
{
    ASSERT_TRUE(m_parser->ParseText("<?xml version=\"1.0\"?><!--c-->"
                                    "<root><x>1</x><y>2</y><x>3</x></root>"));
    // The reset passes over the declaration and the comment to the first element.
    ASSERT_NE(m_parser->ResetCursor(), nullptr);
    EXPECT_TRUE(m_parser->IsCurrentElementTag("<root>"));
    // Names are compared with regard to case.
    EXPECT_FALSE(m_parser->IsCurrentElementTag("<Root>"));

    EXPECT_FALSE(m_parser->GoToChild("z"));
    EXPECT_TRUE(m_parser->IsCurrentElementTag("<root>"));
    ASSERT_TRUE(m_parser->GoToChild("x"));
    EXPECT_EQ(m_parser->GetCurrentElementText(), "1");
    // Passes over y to the next x; when none follows, the cursor stays on the last one found.
    ASSERT_TRUE(m_parser->GoToNextSibling("x"));
    EXPECT_EQ(m_parser->GetCurrentElementText(), "3");
    EXPECT_FALSE(m_parser->GoToNextSibling("x"));
    EXPECT_EQ(m_parser->GetCurrentElementText(), "3");

    // Up from a top-level element to the document node, then to none; from none the cursor
    // starts again on the first element.
    EXPECT_TRUE(m_parser->GoToParent());
    EXPECT_TRUE(m_parser->GoToParent());
    // "<>" is the document node, which has no name and no siblings. One more step up gives the
    // empty tag, which means no cursor.
    EXPECT_TRUE(m_parser->IsCurrentElementTag("<>"));
    EXPECT_FALSE(m_parser->GoToNextSibling("root"));
    EXPECT_TRUE(m_parser->GoToParent());
    EXPECT_TRUE(m_parser->IsCurrentElementTag(""));
    EXPECT_TRUE(m_parser->GoToParent());
    EXPECT_TRUE(m_parser->IsCurrentElementTag("<root>"));
}

TEST_F(XmlParserTest, PathsIgnoreEmptyPiecesAndLeaveTheCursor)
{
    ASSERT_TRUE(m_parser->ParseText("<a><b><c>deep</c></b><b>second</b></a>"));
    m_parser->ResetCursor();
    // Of two elements with the same path the first in the document is taken.
    XML_PARSER::XmlNode* node = m_parser->FindElementByPath("a/b");
    ASSERT_NE(node, nullptr);
    for (const char* path : {"a//b/", "/a/b", "//a///b//"})
    {
        EXPECT_EQ(m_parser->FindElementByPath(path), node) << path;
    }
    // A path without a name finds nothing, and one with a name starts at the top level, so "b"
    // alone misses the b inside a.
    for (const char* path : {"", "/", "//", "b", "a/x", "a/b/c/d"})
    {
        EXPECT_EQ(m_parser->FindElementByPath(path), nullptr) << path;
    }
    EXPECT_TRUE(m_parser->IsCurrentElementTag("<a>"));

    // A path that matches only in part leaves the cursor unmoved.
    EXPECT_FALSE(m_parser->SelectElementByPath("a/x"));
    EXPECT_TRUE(m_parser->IsCurrentElementTag("<a>"));
    ASSERT_TRUE(m_parser->SelectElementByPath("a/b/c"));
    EXPECT_EQ(m_parser->GetCurrentElementText(), "deep");

    EXPECT_FALSE(m_parser->RemoveElementByPath("a/x"));
    // Removes only the first b, with the c inside it on which the cursor stood. That is why the
    // cursor is reset before the next steps.
    ASSERT_TRUE(m_parser->RemoveElementByPath("a/b"));
    EXPECT_EQ(Saved(), "<a>\n\t<b>second</b>\n</a>\n\n");

    m_parser->ResetCursor();
    EXPECT_FALSE(m_parser->RemoveChildElement("x"));
    ASSERT_TRUE(m_parser->RemoveChildElement("b"));
    EXPECT_TRUE(m_parser->IsCurrentElementTag("<a>"));
    // Having lost its last child, a prints as an empty-element tag.
    EXPECT_EQ(Saved(), "<a/>\n\n");
}

TEST_F(XmlParserTest, AttributesFoundReplacedAndAppended)
{
    ASSERT_TRUE(m_parser->ParseText("<a one=\"1\" two=\"2\"/>"));
    m_parser->ResetCursor();
    ASSERT_TRUE(m_parser->FindAttribute("two"));
    EXPECT_EQ(m_parser->GetCurrentAttributeText(), "2");
    // A failed search also drops the attribute found before, so the text is empty and not the
    // earlier "2".
    EXPECT_FALSE(m_parser->FindAttribute("Two"));
    EXPECT_EQ(m_parser->GetCurrentAttributeText(), "");

    // A known name is replaced in its place, a new one goes to the end: the order one, two, three
    // in the saved text shows both.
    EXPECT_TRUE(m_parser->SetAttribute("one", "first"));
    EXPECT_TRUE(m_parser->SetAttribute("three", "3"));
    EXPECT_EQ(Saved(), "<a one=\"first\" two=\"2\" three=\"3\"/>\n\n");
}

TEST_F(XmlParserTest, BuildsDocumentThatPrintsByTheRulesAndPassesXmlLint)
{
    // In an empty document the first element hangs under the document node.
    EXPECT_TRUE(m_parser->SetDeclarationAttribute("xml", "version", "1.0"));
    EXPECT_TRUE(m_parser->SetDeclarationAttribute("xml", "encoding", "utf-8"));
    EXPECT_TRUE(m_parser->AddChildElement("root"));
    // A value holding double quotes is printed between single quotes, any other between double
    // quotes, so neither kind of quote is escaped in these two attributes. In element text both
    // are.
    EXPECT_TRUE(m_parser->SetAttribute("quote", "say \"hi\" & <go>"));
    EXPECT_TRUE(m_parser->SetAttribute("apostrophe", "it's <b> & c"));
    EXPECT_TRUE(m_parser->AddChildElement("text"));
    EXPECT_TRUE(m_parser->SetElementText("<>&\"' and tab\tkept"));
    // AddChildElement moves into the new element, so a sibling needs a step up first.
    EXPECT_TRUE(m_parser->GoToParent());
    EXPECT_TRUE(m_parser->AddChildElement("empty"));
    EXPECT_TRUE(m_parser->GoToParent());
    EXPECT_TRUE(m_parser->AddChildElement("parent"));
    // The text is accepted and stored, but an element with children prints only the children.
    EXPECT_TRUE(m_parser->SetElementText("not printed beside children"));
    EXPECT_TRUE(m_parser->AddChildElement("child"));

    const CStdStr expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<root quote='say \"hi\" &amp; &lt;go&gt;' apostrophe=\"it's &lt;b&gt; &amp; c\">\n"
                             "\t<text>&lt;&gt;&amp;&quot;&apos; and tab\tkept</text>\n"
                             "\t<empty/>\n"
                             "\t<parent>\n"
                             "\t\t<child/>\n"
                             "\t</parent>\n"
                             "</root>\n"
                             "\n";
    const CStdStr text = Saved();
    EXPECT_EQ(text, expected);
    // Skipping ends the test, so the read-back below runs only where xmllint is installed.
    if (!xmltest::HaveXmlLint())
    {
        GTEST_SKIP() << "xmllint is not installed";
    }
    EXPECT_EQ(xmltest::RunXmlLint(text), 0);

    // The printed text reads back to the same values.
    XML_PARSER again;
    // Compares the stored values rather than the printed form: the escapes must turn back into the
    // original characters.
    ASSERT_TRUE(again.ParseText(text));
    ASSERT_TRUE(again.SelectElementByPath("root/text"));
    EXPECT_EQ(again.GetCurrentElementText(), "<>&\"' and tab\tkept");
    ASSERT_TRUE(again.SelectElementByPath("root"));
    ASSERT_TRUE(again.FindAttribute("quote"));
    EXPECT_EQ(again.GetCurrentAttributeText(), "say \"hi\" & <go>");
}

TEST_F(XmlParserTest, AddChildElementWithoutCursorUsesTheFirstTopLevelElement)
{
    ASSERT_TRUE(m_parser->ParseText("<?xml version=\"1.0\"?><top/><other/>"));
    EXPECT_TRUE(m_parser->GoToParent()); // from the declaration to the document node
    EXPECT_TRUE(m_parser->GoToParent()); // to none
    // With no cursor the new element goes under top, the first top-level element, and not under
    // the declaration or other.
    EXPECT_TRUE(m_parser->AddChildElement("added"));
    EXPECT_NE(m_parser->FindElementByPath("top/added"), nullptr);

    // An existing first node takes further declaration attributes.
    EXPECT_TRUE(m_parser->SetDeclarationAttribute("xml", "version", "1.1"));
    // The version is changed within the existing declaration; no second one is added in front of
    // it.
    EXPECT_EQ(Saved(), "<?xml version=\"1.1\"?>\n<top>\n\t<added/>\n</top>\n<other/>\n\n");
}

TEST_F(XmlParserTest, LoadEditSaveAndReload)
{
    const std::string path = WriteFile("device.xml",
                                       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<Device Name=\"Drive\">\n"
                                       "  <Objects>\n"
                                       "    <Object Index=\"#x1000\">DeviceType</Object>\n"
                                       "    <Object Index=\"#x1001\">ErrorRegister</Object>\n"
                                       "  </Objects>\n"
                                       "  <Obsolete/>\n"
                                       "</Device>\n");
    ASSERT_TRUE(m_parser->LoadFile(path));
    ASSERT_TRUE(m_parser->SelectElementByPath("Device/Objects/Object"));
    // The path selects the first Object, #x1000; this step reaches #x1001, the one that is edited.
    ASSERT_TRUE(m_parser->GoToNextSibling("Object"));
    EXPECT_EQ(m_parser->GetCurrentElementText(), "ErrorRegister");
    EXPECT_TRUE(m_parser->SetElementText("Errors & Faults"));
    EXPECT_TRUE(m_parser->SetAttribute("Index", "#x1002"));
    // Up to Objects, so that the new Object is appended as the last sibling and not nested in the
    // edited one.
    EXPECT_TRUE(m_parser->GoToParent());
    EXPECT_TRUE(m_parser->AddChildElement("Object"));
    EXPECT_TRUE(m_parser->SetAttribute("Index", "#x1018"));
    EXPECT_TRUE(m_parser->SetElementText("Identity"));
    // The path counts from the top level, so the cursor deep inside Objects does not matter.
    EXPECT_TRUE(m_parser->RemoveElementByPath("Device/Obsolete"));

    const CStdStr text = Saved();
    const std::string savedPath = WriteFile("saved.xml", text);
    XML_PARSER reloaded;
    ASSERT_TRUE(reloaded.LoadFile(savedPath));
    EXPECT_EQ(reloaded.FindElementByPath("Device/Obsolete"), nullptr);
    ASSERT_TRUE(reloaded.SelectElementByPath("Device/Objects/Object"));
    std::vector<std::pair<std::string, std::string>> objects;
    // The cursor already stands on the first Object, so the body runs before the first step.
    // GoToNextSibling ends the loop after the last one.
    do
    {
        ASSERT_TRUE(reloaded.FindAttribute("Index"));
        objects.emplace_back(reloaded.GetCurrentAttributeText(), reloaded.GetCurrentElementText());
    } while (reloaded.GoToNextSibling("Object"));
    // The edited entry keeps its second place, the added one comes last, and the ampersand has
    // survived escaping and reading.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"#x1000", "DeviceType"}, {"#x1002", "Errors & Faults"}, {"#x1018", "Identity"}};
    EXPECT_EQ(objects, expected);

    if (!xmltest::HaveXmlLint())
    {
        GTEST_SKIP() << "xmllint is not installed";
    }
    EXPECT_EQ(xmltest::RunXmlLint(text), 0);
}

TEST_F(XmlParserTest, LoadFileFailsOnMissingEmptyAndTruncatedFiles)
{
    ASSERT_TRUE(m_parser->ParseText("<previous/>"));
    EXPECT_FALSE(m_parser->LoadFile(m_directory + "/missing.xml"));
    // Loading removes the previous document even when the file cannot be read.
    EXPECT_EQ(m_parser->FindElementByPath("previous"), nullptr);
    // An empty file, a file cut off inside a tag, and a path that names a directory all fail in
    // the same way.
    EXPECT_FALSE(m_parser->LoadFile(WriteFile("empty.xml", "")));
    EXPECT_FALSE(m_parser->LoadFile(WriteFile("truncated.xml", "<?xml version=\"1.0\"?>\n<a>\n  <b>text</b>\n  <c")));
    EXPECT_FALSE(m_parser->LoadFile(m_directory));
}

TEST_F(XmlParserTest, SaveToTextNeedsAnOutput)
{
    EXPECT_FALSE(m_parser->SaveToText(nullptr));
    // An empty document still prints the newline that also closes the other saved texts, hence the
    // blank line at their end.
    EXPECT_EQ(Saved(), "\n");
}

TEST_F(XmlParserTest, RefusesNestingTooDeepForTheParserWithoutCrashing)
{
    // Elements nested n deep, each start tag followed by the filler, which may hold markup that
    // must not be counted as nesting.
    auto nested = [](int depth, const std::string& open, const std::string& filler) {
        std::string text;
        for (int level = 0; level < depth; ++level)
        {
            // The filler stands inside each level, so a miscount in it adds up over the whole
            // depth.
            text += open + filler;
        }
        for (int level = 0; level < depth; ++level)
        {
            text += "</a>";
        }
        return text;
    };
    EXPECT_FALSE(m_parser->ParseText(nested(200000, "<a>", "")));
    // The limit is exact: 1000 elements inside one another are read, 1001 are refused. The depth
    // of 200000 shows that a text far beyond it is turned away as well.
    EXPECT_TRUE(m_parser->ParseText(nested(1000, "<a>", "")));
    EXPECT_FALSE(m_parser->ParseText(nested(1001, "<a>", "")));
    EXPECT_EQ(m_parser->FindElementByPath("a"), nullptr);

    // Markup inside comments, CDATA, processing instructions, DOCTYPE subsets and quoted values
    // neither hides nesting nor adds to it.
    const char* const fillers[] = {
        "<!--</a><b>-->",
        "<!--<b><b>-->",
        "<![CDATA[</a><b>]]>",
        "<?pi </a><b>?>",
        "<?xml v=\"?></a>\"?>",
        "<b x=\"</a>\" y='/>'/>",
        "<b x=\"<b>\"/>",
        "<b/>text/>",
    };
    for (const char* filler : fillers)
    {
        SCOPED_TRACE(filler);
        for (const char* open : {"<a>", "<a q=\"x\">"})
        {
            // Counting the two b of the second filler would reach 3000 levels and refuse this
            // text. The fillers with an empty-element b stand inside the thousandth level too and
            // still pass, since such tags do not nest.
            EXPECT_TRUE(m_parser->ParseText(nested(1000, open, filler)));
            EXPECT_FALSE(m_parser->ParseText(nested(1001, open, filler)));
        }
    }
    // The a inside the entity's value is not counted, so a depth of 1000 below it still fits.
    EXPECT_TRUE(m_parser->ParseText("<!DOCTYPE a [<!ENTITY e \"<a>\">]>" + nested(1000, "<a>", "")));
}

TEST_F(XmlParserTest, NestingBeyondTheLimitFailsWithItsReasonWhateverTheNamesHold)
{
    // None of these elements is closed, so the text is malformed in any case. The checks on the
    // error text below make sure that it is the depth which is reported.
    const std::string deep = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i)
        {
            text += "<a>";
        }
        return text;
    }();
    // Quotes, apostrophes and equals signs belong to element names for the parser: a guard that
    // took them as the start of a quoted value would let the nesting through to the stack.
    for (const std::string prefix : {"", "<a'>", "<a\">", "<a=>", "<a x='1'>"})
    {
        EXPECT_FALSE(m_parser->ParseText(prefix + deep)) << prefix;
        EXPECT_NE(m_parser->GetParseError().find("nested deeper"), std::string::npos) << prefix;
    }
    std::string atLimit;
    for (int i = 0; i < 1000; ++i)
    {
        atLimit += "<a'>";
    }
    for (int i = 0; i < 1000; ++i)
    {
        atLimit += "</a'>";
    }
    // The same odd names at exactly the limit, and properly closed, must be read.
    EXPECT_TRUE(m_parser->ParseText(atLimit)) << m_parser->GetParseError();
    // A successful parse clears the reason left by the failures before it.
    EXPECT_TRUE(m_parser->GetParseError().empty());
    // Comments, CDATA and attribute values are no elements, and empty-element tags do not nest.
    EXPECT_TRUE(m_parser->ParseText("<r><!--" + deep + "--><![CDATA[" + deep + "]]><b v='" + "&lt;a>" + "'/>" +
                                    std::string(2000, ' ') + "<c/><c/></r>"))
        << m_parser->GetParseError();
}

TEST_F(XmlParserTest, CharacterReferencesToZeroOrWithoutDigitsAreRefused)
{
    struct SCase
    {
        const char* text;
        bool accepted;
        const char* value;  // of r, or of its attribute v
    };
    // 1114112 is 0x110000, the first number beyond Unicode, and 18446744073709551616 is 2 to the
    // power of 64, which becomes 0 in 64 bits. The highest valid one, U+10FFFF, comes out as four
    // UTF-8 bytes.
    const SCase cases[] = {
        {"<r>a&#65;b</r>", true, "aAb"},
        {"<r>&#x41;&#x10FFFF;</r>", true, "A\xF4\x8F\xBF\xBF"},
        {"<r v='&#66;'/>", true, "B"},
        {"<r>&#;</r>", false, nullptr},
        {"<r>&#0;</r>", false, nullptr},
        {"<r>&#x;</r>", false, nullptr},
        {"<r>&#x0000;</r>", false, nullptr},
        {"<r v='a&#0;'/>", false, nullptr},
        {"<r v=\"&#;\"/>", false, nullptr},
        // Decimal references with hexadecimal letters, beyond Unicode, or wrapping to 0.
        {"<r>&#1a;</r>", false, nullptr},
        {"<r>&#1114112;</r>", false, nullptr},
        {"<r>&#18446744073709551616;</r>", false, nullptr},
        // A dropped second text run is refused all the same.
        {"<r>x<b/>&#0;</r>", false, nullptr},
        // Comments, CDATA and processing instructions expand nothing.
        {"<r><!--&#0;--><![CDATA[&#;]]><?p &#0;?>t</r>", true, "t"},
    };
    for (const SCase& c : cases)
    {
        ASSERT_EQ(m_parser->ParseText(c.text), c.accepted) << c.text;
        if (!c.accepted)
        {
            // The reason must name the character reference, so that a refusal for some other fault
            // in the text does not pass.
            EXPECT_NE(m_parser->GetParseError().find("character reference"), std::string::npos) << c.text;
            continue;
        }
        ASSERT_NE(m_parser->ResetCursor(), nullptr);
        // Reads v where the element has it and the element's own text otherwise, so one table
        // serves both places.
        const CStdStr value =
            m_parser->FindAttribute("v") ? m_parser->GetCurrentAttributeText() : m_parser->GetCurrentElementText();
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(value.find('\0'), std::string::npos) << c.text;
    }
}

TEST_F(XmlParserTest, TheMarkupCheckFindsWhatFollowsARunOfAnyLength)
{
    // Runs of blanks, of name letters and of text are passed several bytes at a time: what follows
    // a run of any length, and ends the text soon or late, is still seen where it stands.
    for (size_t run = 0; run <= 20; ++run)
    {
        SCOPED_TRACE(run);
        const std::string letters(run, 'n');
        const std::string blanks(run, ' ');
        // The leading e keeps the name valid when the run is 0.
        const std::string name = "e" + letters;
        // The text before and after a character reference.
        const std::pair<std::string, std::string> places[] = {
            {"<r>" + letters, "</r>"},
            {"<r v='" + letters, "'/>"},
            {"<r v=\"" + letters, "\"/>"},
            {"<r>" + blanks + "<" + name + blanks + ">", "</" + name + "></r>"},
            {"<" + name + blanks + " a" + letters + "='", "'/>"},
        };
        // Each place is tried with a good and a bad reference, so a refusal is due to the
        // reference and not to the text around it.
        for (const auto& [before, after] : places)
        {
            EXPECT_TRUE(m_parser->ParseText(before + "&#65;" + after)) << before << m_parser->GetParseError();
            EXPECT_FALSE(m_parser->ParseText(before + "&#0;" + after)) << before;
            // The reference begins right after the text before it, so its offset is that text's
            // length: with a run of 0 the first place is "<r>" and the error must name byte 3.
            EXPECT_NE(m_parser->GetParseError().find("character reference to 0 or without proper digits (at byte " +
                                                     std::to_string(before.size()) + ")"),
                      std::string::npos)
                << before << ": " << m_parser->GetParseError();
        }
        EXPECT_TRUE(m_parser->ParseText("<r/>" + blanks)) << m_parser->GetParseError();
        // Long names nest like short ones.
        std::string nested;
        for (int level = 0; level < 1000; ++level)
        {
            nested += "<" + name + " v='" + letters + "'>" + letters;
        }
        for (int level = 0; level < 1000; ++level)
        {
            // Blanks before the closing bracket are allowed in an end tag and must not upset the
            // count.
            nested += "</" + name + blanks + ">";
        }
        EXPECT_TRUE(m_parser->ParseText(nested)) << m_parser->GetParseError();
        // One more element around the 1000 makes 1001, one too many.
        EXPECT_FALSE(m_parser->ParseText("<" + name + ">" + nested + "</" + name + ">"));
        EXPECT_NE(m_parser->GetParseError().find("nested deeper"), std::string::npos);
    }
}

TEST_F(XmlParserTest, ProcessingInstructionsKeepTheirContentOrAreRefused)
{
    // Refused are a target that is not followed by a blank or the end mark, and a bare xml in any
    // letter case without attributes. The backslash in one literal only keeps the compiler from
    // reading two question marks and a bracket as a trigraph.
    for (const char* text :
         {"<?a>b?><r/>", "<r><?a/b?></r>", "<r><?a?\?></r>", "<r><?xml?></r>", "<r><?XmL?></r>",
          "<r><?xmL ?></r>", "<?xml ?><r/>"})
    {
        EXPECT_FALSE(m_parser->ParseText(text)) << text;
        EXPECT_NE(m_parser->GetParseError().find("processing instruction"), std::string::npos) << text;
    }
    ASSERT_TRUE(m_parser->ParseText("<?a b?><?c?><r/>"));
    // An instruction without content prints with a blank after its target, which is accepted when
    // read again.
    EXPECT_EQ(Saved(), "<?a b?>\n<?c ?>\n<r/>\n\n");
}

TEST_F(XmlParserTest, AReparseGivesBackThePreviousDocumentsMemory)
{
    // Each e element is 24 bytes, so the text comes to about 480000 bytes.
    std::string big = "<r>";
    for (int i = 0; i < 20000; ++i)
    {
        big += "<e a='12345678'>text</e>";
    }
    big += "</r>";
    ASSERT_TRUE(m_parser->ParseText(big));
    // Measured with one document already held, so the later figures compare like with like. The
    // slack of three text sizes, about 1.4 megabytes, allows for heap noise but not for twenty
    // kept documents.
    const size_t afterFirst = AllocatedBytes();
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(m_parser->ParseText(big));
    }
    // Twenty documents of half a megabyte each kept would be ten megabytes more.
    EXPECT_LT(AllocatedBytes(), afterFirst + big.size() * 3);
    ASSERT_TRUE(m_parser->ParseText("<small/>"));
    // Replacing the big document by a tiny one must bring the figure below the first measurement,
    // which shows that the big one was released.
    EXPECT_LT(AllocatedBytes(), afterFirst);
}
