/*
 * Builds element trees in a CXXMLFile and compares the text that WriteText makes of them, down to
 * line breaks and blanks. The root is a container named ?root? that is not written itself; its
 * children become the top-level elements. Further tests cover roots that WriteText refuses, and
 * then pass written text to xmllint and to XML_PARSER to see that other readers accept it. The
 * fixture supplies a new file object for each test.
 */
#include "core/xml/XXMLFile.h"
#include "core/xml/XmlParser.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "support/XmlLint.h"

namespace
{
using CElement = CXXMLFile::CElement;
using CElementPart = CXXMLFile::CElementPart;

class XXMLFileTest : public ::testing::Test
{
protected:
    // Creates the child inside the parent and returns it, so calls can be nested: Add(Add(m_root,
    // "a"), "b") puts b into a. The tree owns its parts, so the returned pointer is only borrowed.
    CElement* Add(CElementPart* parent, const char* name)
    {
        CElement* element = CElement::AddChildElement(parent);
        EXPECT_NE(element, nullptr);
        element->SetName(name);
        return element;
    }

    // Starts from a non-empty text, so a WriteText that appended, or left the output alone for an
    // empty tree, would be noticed.
    CStdStr Written()
    {
        CStdStr text = "previous";
        EXPECT_TRUE(m_file.WriteText(&text));
        EXPECT_TRUE(m_file.GetErrors().empty());
        return text;
    }

    CXXMLFile m_file;
    // Must be declared after m_file, because members are initialized in declaration order and this
    // one calls into it. Once SetRoot has replaced the tree it no longer points to the current
    // root.
    CElement* m_root = m_file.GetRootElement();
};
} // namespace

TEST_F(XXMLFileTest, CommandInfoExampleLayout)
{
    CElement* command = Add(Add(m_root, "CommandInfo"), "Command");
    command->SetAttribute("Name", "Read Object");
    command->SetAttribute("Layer", "DCS");
    // Layer comes before Name although it was set later, since attributes are sorted when written.
    EXPECT_EQ(Written(), "<CommandInfo>\n <Command Layer=\"DCS\" Name=\"Read Object\"/></CommandInfo>");
}

TEST_F(XXMLFileTest, EmptyTreeWritesEmptyText)
{
    EXPECT_EQ(m_root->GetName(), "?root?");
    EXPECT_EQ(Written(), "");
}

TEST_F(XXMLFileTest, LinesAndIndentation)
{
    Add(m_root, "first");
    CElement* group = Add(m_root, "CommandGroup");
    group->SetAttribute("Name", "Standard");
    CElement* set = Add(group, "CommandSet");
    Add(set, "Command");
    Add(set, "Command");
    Add(group, "Other");
    CElement* single = Add(m_root, "single");
    Add(Add(single, "inner"), "leaf");
    // The place of an end tag depends on the number of children. With two or more, as in
    // CommandSet, it gets its own indented line; with exactly one, as in single and inner, it
    // follows the child directly. Top-level elements are separated by line breaks, with none after
    // the last.
    EXPECT_EQ(Written(), "<first/>\n"
                         "<CommandGroup Name=\"Standard\">\n"
                         " <CommandSet>\n"
                         "  <Command/>\n"
                         "  <Command/>\n"
                         " </CommandSet>\n"
                         " <Other/>\n"
                         "</CommandGroup>\n"
                         "<single>\n"
                         " <inner>\n"
                         "  <leaf/></inner></single>");
}

TEST_F(XXMLFileTest, NamesWithoutEndTag)
{
    Add(m_root, "br");
    Add(m_root, "BR");
    Add(Add(m_root, "br"), "x");
    Add(m_root, "brr");
    // An empty br is written without a slash or end tag, in either case of letters. With a child
    // it gets a normal end tag, and brr shows that the whole name has to match.
    EXPECT_EQ(Written(), "<br>\n<BR>\n<br>\n <x/></br>\n<brr/>");
}

TEST_F(XXMLFileTest, AttributesOncePerNameInByteOrder)
{
    CElement* element = Add(m_root, "e");
    element->SetAttribute("b", "1");
    element->SetAttribute("B", "2");
    element->SetAttribute("a", "3");
    // Setting a name again replaces its value, so b ends as 4, while B is a different name. Blanks
    // and tabs in values are written unchanged, unlike those in text parts.
    element->SetAttribute("b", "4");
    element->SetAttribute("Name", "two  blanks\tand tab");
    EXPECT_EQ(Written(), "<e B=\"2\" Name=\"two  blanks\tand tab\" a=\"3\" b=\"4\"/>");
}

TEST_F(XXMLFileTest, TextAndCommentParts)
{
    auto text = [](const char* content) { return std::make_unique<CElementPart>(CElementPart::kText, content); };
    Add(m_root, "t")->AppendChild(text("a\tb"));
    // Each run of blanks, tabs and line breaks shrinks to one &#32;, at both ends of the text as
    // well.
    Add(m_root, "spaces")->AppendChild(text("\n x \r\n\t y "));
    // A text of blanks alone writes nothing, but the element still has a child and so gets a start
    // and an end tag instead of the short form.
    Add(m_root, "blank")->AppendChild(text(" \t\r\n"));
    Add(m_root, "entities")->AppendChild(text("<&>\"'"));
    CElement* mixed = Add(m_root, "mixed");
    mixed->AppendChild(text("one"));
    // Comment content is written as it is, so the & is not turned into an entity.
    mixed->AppendChild(std::make_unique<CElementPart>(CElementPart::kComment, " a & b "));
    Add(mixed, "x");
    EXPECT_EQ(Written(), "<t>a&#32;b</t>\n"
                         "<spaces>&#32;x&#32;y&#32;</spaces>\n"
                         "<blank></blank>\n"
                         "<entities>&lt;&amp;&gt;&quot;&apos;</entities>\n"
                         "<mixed>\n"
                         " one\n"
                         " <!-- a & b -->\n"
                         " <x/>\n"
                         "</mixed>");
    // The first child of mixed is the text "one". Only elements can take children, so a text part
    // gives null, as a null parent does.
    EXPECT_EQ(CElement::AddChildElement(mixed->GetChildren().front().get()), nullptr);
    EXPECT_EQ(CElement::AddChildElement(nullptr), nullptr);
}

TEST_F(XXMLFileTest, TreesThatCannotBeWritten)
{
    struct Case
    {
        std::unique_ptr<CElementPart> root;
        const char* error;
    };
    // The array is not const because each root is moved out into the file. The last case shows
    // that the root's name is compared with regard to case.
    Case cases[3] = {
        {nullptr, "Error: NULL tree."},
        {std::make_unique<CElementPart>(CElementPart::kText, "?root?"), "Error: tree root is not an Element."},
        {std::make_unique<CElement>("?ROOT?"), "Error: tree root is not named ?root?"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        m_file.SetRoot(std::move(c.root));
        CStdStr text = "kept";
        EXPECT_FALSE(m_file.WriteText(&text));
        EXPECT_EQ(text, "kept");
        // The same file object fails three times, yet the list holds one entry each time, so every
        // WriteText starts with an empty error list.
        EXPECT_EQ(m_file.GetErrors(), std::list<CStdStr>{c.error});
    }
    // The root is still the refused ?ROOT? element. A null output is therefore turned down before
    // the root is looked at, with no error recorded and the earlier one gone.
    EXPECT_FALSE(m_file.WriteText(nullptr));
    EXPECT_TRUE(m_file.GetErrors().empty());

    // Without a root, asking for it makes a fresh one.
    m_file.SetRoot(nullptr);
    CElement* root = m_file.GetRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "?root?");
    Add(root, "ok");
    EXPECT_EQ(Written(), "<ok/>");
}

TEST_F(XXMLFileTest, ElementTreeIsWellFormedXml)
{
    // All else hangs below this one element, because an XML document may have only a single
    // top-level element.
    CElement* info = Add(m_root, "CommandInfo");
    CElement* group = Add(info, "CommandGroup");
    group->SetAttribute("Name", "Standard & <Extended> \"Set\"");
    for (const char* name : {"ReadObject", "WriteObject"})
    {
        CElement* command = Add(group, "Command");
        command->SetAttribute("Name", name);
        command->SetAttribute("Id", "0x1001");
        CElement* parameter = Add(command, "Parameter");
        parameter->SetAttribute("Name", "Node Id");
        parameter->SetAttribute("Type", "UInt8");
    }
    const CStdStr text = Written();
    // In attribute values > stays as it is, whereas text parts write it as &gt;. This check comes
    // before the skip, so it counts even where xmllint is absent.
    EXPECT_NE(text.find("Name=\"Standard &amp; &lt;Extended> &quot;Set&quot;\""), CStdStr::npos);
    if (!xmltest::HaveXmlLint())
    {
        GTEST_SKIP() << "xmllint is not installed";
    }
    EXPECT_EQ(xmltest::RunXmlLint(text), 0);
}

// What the writer writes, an XML reader reads back: blanks of a text and the characters that
// would end a text or an attribute value.
TEST_F(XXMLFileTest, AReaderGetsTheTextsAndValuesBack)
{
    CElement* info = Add(m_root, "Info");
    info->SetAttribute("Name", "a \"b\" & <c>");
    info->AppendChild(std::make_unique<CElementPart>(CElementPart::kText, "x  y\t<&>'\" z"));
    XML_PARSER parser;
    // The parser is used in steps: parse, set the cursor to the top element, then read its text.
    // FindAttribute has to succeed before GetCurrentAttributeText, which returns the attribute it
    // found.
    ASSERT_TRUE(parser.ParseText(Written()));
    ASSERT_NE(parser.ResetCursor(), nullptr);
    // The entities come back as characters, but the two blanks and the tab come back as single
    // blanks, since the writer had already reduced them.
    EXPECT_EQ(parser.GetCurrentElementText(), "x y <&>'\" z");
    ASSERT_TRUE(parser.FindAttribute("Name"));
    EXPECT_EQ(parser.GetCurrentAttributeText(), "a \"b\" & <c>");
}
