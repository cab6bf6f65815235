/*
 * Drives CXmlHandle through a fixture in which the test owns an XML_PARSER and the handle works on
 * it by pointer. A case parses a small text, moves or edits through the handle, and then asks the
 * document itself where the cursor stands or what it saves as. Handle and document share one
 * cursor, so a check of position depends on the calls before it, and many checks exist only to
 * show that a failed call left the cursor where it was. Other cases swap the attached document,
 * attach none, or let the handle use a document of its own.
 */
#include "core/xml/XmlHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "support/XmlLint.h"

namespace
{
// A handle over a document of its own creator, so that the tests can look at the document too.
class XmlHandleTest : public ::testing::Test
{
protected:
    // The handle gets a bare pointer; ownership stays with m_document.
    void SetUp() override { m_handle.AttachParser(m_document.get()); }

    // Returns void because the ASSERT macros leave a function by a plain return. The reset is
    // needed since a parse ends on the first top-level node, which may be a declaration, while the
    // cases start from the first element.
    void Parse(const char* text)
    {
        ASSERT_TRUE(m_handle.ParseBuffer(text, std::strlen(text)));
        m_handle.ResetCursor();
    }

    // The tag is compared with its angle brackets, so callers pass "<r>" and not "r".
    bool At(const char* tag) { return m_document->IsCurrentElementTag(tag); }

    // Declared before m_handle so that it is destroyed after it: members go in reverse order, and
    // the handle points to this document.
    std::unique_ptr<XML_PARSER> m_document = std::make_unique<XML_PARSER>();
    CXmlHandle m_handle;
};

// The three Bitfield elements hold 2, 0 and 1 deviceError children. The deviceError under Other is
// there to be left out of a count by parent name.
const char* const kDescription = "<Description>"
                                 "<Bitfield><deviceError/><deviceError/></Bitfield>"
                                 "<Bitfield/>"
                                 "<Other><deviceError/></Other>"
                                 "<Bitfield><deviceError/><skip/></Bitfield>"
                                 "</Description>";
} // namespace

TEST_F(XmlHandleTest, GoToChildElementByIndexReturnsToTheStartOnFailure)
{
    Parse("<r><v>0</v><w/><v>1</v></r>");
    // The index counts only children of the given name: the w between them is passed over, so
    // index 1 is the second v.
    ASSERT_TRUE(m_handle.GoToChildElement("v", 1));
    EXPECT_EQ(m_document->GetCurrentElementText(), "1");
    EXPECT_TRUE(m_handle.GoToParentElement());

    // Three ways to miss: an index one past the last v, an index past the only w, and a name that
    // does not occur.
    EXPECT_FALSE(m_handle.GoToChildElement("v", 2));
    EXPECT_TRUE(At("<r>"));
    EXPECT_FALSE(m_handle.GoToChildElement("w", 1));
    EXPECT_TRUE(At("<r>"));
    EXPECT_FALSE(m_handle.GoToChildElement("x", 0));
    EXPECT_TRUE(At("<r>"));

    // Asking whether a child exists must not move the cursor, whether the answer is yes or no.
    EXPECT_TRUE(m_handle.HasChildElement("v", 1));
    EXPECT_FALSE(m_handle.HasChildElement("v", 2));
    EXPECT_TRUE(At("<r>"));

    ASSERT_TRUE(m_handle.GoToChildElement("v", 0));
    // The step from the first v passes over w to the second. The next step finds no further v and
    // leaves the cursor on the second, whose text is still "1".
    EXPECT_TRUE(m_handle.GoToNextSiblingElement("v"));
    EXPECT_FALSE(m_handle.GoToNextSiblingElement("v"));
    EXPECT_EQ(m_document->GetCurrentElementText(), "1");
}

TEST_F(XmlHandleTest, CountsChildrenAndGrandChildren)
{
    Parse(kDescription);
    EXPECT_EQ(m_handle.CountChildElements("Bitfield"), 3);
    EXPECT_EQ(m_handle.CountChildElements("Missing"), 0);
    // Summed over all Bitfield parents: 2 + 0 + 1 = 3. A result of 4 would mean that the one under
    // Other was counted too.
    EXPECT_EQ(m_handle.CountGrandChildElements("Bitfield", "deviceError"), 3);
    EXPECT_EQ(m_handle.CountGrandChildElements("Missing", "deviceError"), 0);
    EXPECT_EQ(m_handle.CountGrandChildElements("Bitfield", "none"), 0);
    EXPECT_TRUE(At("<Description>"));
}

TEST_F(XmlHandleTest, GoToChildByPosition)
{
    Parse("<r><a/><!--c--><b/></r>");
    CStdStr name = "unchanged";
    // A success only reports the name and leaves the cursor on r; had it moved to the childless a,
    // the calls after it would fail.
    EXPECT_TRUE(m_handle.GoToChildByPosition(0, &name));
    EXPECT_EQ(name, "a");
    // A negative position is taken as 0.
    EXPECT_TRUE(m_handle.GoToChildByPosition(-3, &name));
    EXPECT_EQ(name, "a");
    // Positions count every child node, comments included: a is 0, the comment 1, b 2.
    EXPECT_TRUE(m_handle.GoToChildByPosition(2, &name));
    EXPECT_EQ(name, "b");
    name = "unchanged";
    // Position 3 is one past the end, and the output must keep its old value.
    EXPECT_FALSE(m_handle.GoToChildByPosition(3, &name));
    EXPECT_EQ(name, "unchanged");
    EXPECT_TRUE(At("<r>"));

    ASSERT_TRUE(m_handle.GoToChildElement("a", 0));
    // An element without children has not even a position 0.
    EXPECT_FALSE(m_handle.GoToChildByPosition(0, &name));
    EXPECT_TRUE(At("<a>"));
}

TEST_F(XmlHandleTest, TypedReaders)
{
    Parse("<r i8=\"#x1FF\" i16=\"0X7fff\" i32=\"-12abc\" big=\"5000000000\" huge=\"99999999999999999999\" "
          "word=\"none\" h8=\"1AB\" h16=\"0x12345\" hneg=\"-1\">"
          "<t>first</t><t>second</t><n>#x10</n><b1>TRUE</b1><b2>False</b2><b3>1</b3></r>");
    int8_t i8 = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    uint8_t h8 = 0;
    uint16_t h16 = 0;
    // 0x1FF is 511; cut to its low 8 bits it is 0xFF, which reads as -1 in a signed byte.
    EXPECT_TRUE(m_handle.GetAttributeInt8("i8", &i8));
    EXPECT_EQ(i8, -1);
    EXPECT_TRUE(m_handle.GetAttributeInt16("i16", &i16));
    EXPECT_EQ(i16, 0x7FFF);
    // Reading stops at the first character that is no digit, so "-12abc" gives -12.
    EXPECT_TRUE(m_handle.GetAttributeInt32("i32", &i32));
    EXPECT_EQ(i32, -12);
    EXPECT_TRUE(m_handle.GetAttributeInt64("big", &i64));
    EXPECT_EQ(i64, 5000000000LL);
    // A value beyond 64 bits is refused and the output keeps the number read before, unlike the
    // narrower forms, which cut.
    EXPECT_FALSE(m_handle.GetAttributeInt64("huge", &i64));
    EXPECT_EQ(i64, 5000000000LL);
    // A text without digits is a success with the value 0; false is kept for a missing attribute
    // or an overflow.
    EXPECT_TRUE(m_handle.GetAttributeInt64("word", &i64));
    EXPECT_EQ(i64, 0);
    EXPECT_FALSE(m_handle.GetAttributeInt32("missing", &i32));
    EXPECT_EQ(i32, -12);
    // The hex readers need no prefix and keep the low bits: 0x1AB becomes 0xAB, and below 0x12345
    // becomes 0x2345.
    EXPECT_TRUE(m_handle.GetAttributeHexUInt8("h8", &h8));
    EXPECT_EQ(h8, 0xAB);
    EXPECT_TRUE(m_handle.GetAttributeHexUInt16("h16", &h16));
    EXPECT_EQ(h16, 0x2345);
    // The minus sign is honoured in hex too: -1 has all bits set, cut to 16 of them.
    EXPECT_TRUE(m_handle.GetAttributeHexUInt16("hneg", &h16));
    EXPECT_EQ(h16, 0xFFFF);
    EXPECT_FALSE(m_handle.GetAttributeHexUInt8("missing", &h8));

    CStdStr text;
    EXPECT_TRUE(m_handle.GetAttributeText("word", &text));
    EXPECT_EQ(text, "none");
    EXPECT_TRUE(m_handle.GetChildElementText("t", 1, &text));
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(m_handle.GetChildElementText("t", 2, &text));
    EXPECT_TRUE(m_handle.GetChildElementInt16("n", &i16));
    EXPECT_EQ(i16, 16);
    // Takes the first t, whose text "first" has no digits and so reads as 0.
    EXPECT_TRUE(m_handle.GetChildElementInt8("t", &i8));
    EXPECT_EQ(i8, 0);
    EXPECT_TRUE(m_handle.GetChildElementInt32("n", &i32));
    EXPECT_EQ(i32, 16);
    EXPECT_FALSE(m_handle.GetChildElementInt32("missing", &i32));

    bool flag = false;
    EXPECT_TRUE(m_handle.GetChildElementBool("b1", &flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(m_handle.GetChildElementBool("b2", &flag));
    EXPECT_FALSE(flag);
    // Set to true beforehand, so that a refused reader writing false would show.
    flag = true;
    // Only the words true and false count, in upper or lower case; "1" is refused.
    EXPECT_FALSE(m_handle.GetChildElementBool("b3", &flag));
    EXPECT_FALSE(m_handle.GetChildElementBool("missing", &flag));
    EXPECT_TRUE(flag);

    // The child readers above went into children and came back to r, the failed ones as well.
    EXPECT_TRUE(At("<r>"));
    EXPECT_TRUE(m_handle.GetElementText(&text));
    EXPECT_EQ(text, "");
}

TEST_F(XmlHandleTest, WriteDeclarationThenRootElementWithText)
{
    Parse("<old/>");
    XML_PARSER fresh;
    // From here on the handle writes to fresh; the output must hold nothing of the old element.
    m_handle.AttachParser(&fresh);
    EXPECT_TRUE(m_handle.WriteDeclaration());
    EXPECT_TRUE(m_handle.AddTextElement("r", "t"));
    CStdStr text;
    ASSERT_TRUE(fresh.SaveToText(&text));
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>t</r>\n\n");
}

TEST_F(XmlHandleTest, WritesReportThatXmlLintAccepts)
{
    XML_PARSER report;
    m_handle.AttachParser(&report);
    ASSERT_TRUE(m_handle.WriteDeclaration());
    ASSERT_TRUE(m_handle.AddChildElement("Report"));
    // The largest 8-bit and 16-bit values, then one above INT32_MAX, which would print as negative
    // if it passed through a signed type.
    ASSERT_TRUE(m_handle.SetAttributeUInt8("Version", 255));
    ASSERT_TRUE(m_handle.SetAttributeUInt16("Count", 65535));
    ASSERT_TRUE(m_handle.SetAttributeUInt32("Serial", 4000000000U));
    // Adds a finished child and leaves the cursor on Report, so Entry becomes a sibling of Title.
    // AddChildElement, in contrast, moves into the new element and needs a CloseElement.
    ASSERT_TRUE(m_handle.AddTextElement("Title", "Upload <1> & \"2\""));
    ASSERT_TRUE(m_handle.AddChildElement("Entry"));
    ASSERT_TRUE(m_handle.SetAttributeText("Name", "it's"));
    ASSERT_TRUE(m_handle.AddTextElement("Value", "12"));
    ASSERT_TRUE(m_handle.CloseElement());
    ASSERT_TRUE(m_handle.AddTextElement("Removed", "x"));
    // The cursor stays on the top-level element when closing it.
    ASSERT_TRUE(m_handle.CloseElement());
    EXPECT_TRUE(report.IsCurrentElementTag("<Report>"));
    // The path starts at the top level and includes the root's name. The second call finds nothing
    // left to remove.
    ASSERT_TRUE(m_handle.RemoveElement("Report/Removed"));
    EXPECT_FALSE(m_handle.RemoveElement("Report/Removed"));

    CStdStr text;
    ASSERT_TRUE(report.SaveToText(&text));
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<Report Version=\"255\" Count=\"65535\" Serial=\"4000000000\">\n"
                    "\t<Title>Upload &lt;1&gt; &amp; &quot;2&quot;</Title>\n"
                    "\t<Entry Name=\"it's\">\n"
                    "\t\t<Value>12</Value>\n"
                    "\t</Entry>\n"
                    "</Report>\n"
                    "\n");
    // Without xmllint the test ends here as skipped, so the reading back below does not run
    // either.
    if (!xmltest::HaveXmlLint())
    {
        GTEST_SKIP() << "xmllint is not installed";
    }
    EXPECT_EQ(xmltest::RunXmlLint(text), 0);

    // Parsing through a handle replaces the document and reads the values back.
    CXmlHandle reader;
    // No AttachParser before this: a handle starts with a document of its own.
    ASSERT_TRUE(reader.ParseBuffer(text.c_str(), text.size()));
    reader.ResetCursor();
    ASSERT_TRUE(reader.GoToChildElement("Entry", 0));
    CStdStr name;
    EXPECT_TRUE(reader.GetAttributeText("Name", &name));
    EXPECT_EQ(name, "it's");
    int32_t value = 0;
    EXPECT_TRUE(reader.GetChildElementInt32("Value", &value));
    EXPECT_EQ(value, 12);
    // A failed parse also discards the document read before, so Entry is no longer found.
    EXPECT_FALSE(reader.ParseBuffer("<Entry>", 7));
    EXPECT_FALSE(reader.GoToChildElement("Entry", 0));
}

TEST_F(XmlHandleTest, HandleWithoutDocument)
{
    CXmlHandle handle;
    // Attaching null leaves the handle without even its own document. Building and cursor calls
    // then answer true and do nothing, while attribute writes, parsing, searches and typed reads
    // answer false and counts are 0.
    handle.AttachParser(nullptr);
    CStdStr text = "x";
    int32_t number = 0;
    bool flag = false;
    EXPECT_TRUE(handle.AddChildElement("a"));
    EXPECT_TRUE(handle.SetElementText("t"));
    EXPECT_TRUE(handle.CloseElement());
    EXPECT_TRUE(handle.AddTextElement("a", "t"));
    EXPECT_TRUE(handle.ResetCursor());
    EXPECT_TRUE(handle.GoToParentElement());
    // Answers true but empties the output, which held "x" before.
    EXPECT_TRUE(handle.GetElementText(&text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(handle.SetAttributeText("a", "1"));
    EXPECT_FALSE(handle.SetAttributeUInt32("a", 1));
    EXPECT_FALSE(handle.ParseBuffer("<a/>", 4));
    EXPECT_FALSE(handle.GoToChildElement("a", 0));
    EXPECT_FALSE(handle.HasChildElement("a", 0));
    EXPECT_FALSE(handle.GoToNextSiblingElement("a"));
    EXPECT_FALSE(handle.GoToChildByPosition(0, &text));
    EXPECT_FALSE(handle.GetAttributeText("a", &text));
    EXPECT_FALSE(handle.GetAttributeInt32("a", &number));
    EXPECT_FALSE(handle.GetChildElementText("a", 0, &text));
    EXPECT_FALSE(handle.GetChildElementBool("a", &flag));
    EXPECT_EQ(handle.CountChildElements("a"), 0);
    EXPECT_EQ(handle.CountGrandChildElements("a", "b"), 0);
    EXPECT_FALSE(handle.RemoveElement("a"));
    EXPECT_FALSE(handle.WriteDeclaration());
}

TEST_F(XmlHandleTest, AttachingResetsTheCursorAndKeepsTheLendersDocument)
{
    Parse("<?xml version=\"1.0\"?><first><child/></first>");
    ASSERT_TRUE(m_handle.GoToChildElement("child", 0));
    {
        CXmlHandle borrower;
        borrower.AttachParser(m_document.get());
        // The cursor stood on child; attaching moved it to the first element, past the
        // declaration, for both handles.
        EXPECT_TRUE(At("<first>"));
        EXPECT_EQ(borrower.CountChildElements("child"), 1);
    }
    // The borrower is gone; the document lives on.
    EXPECT_EQ(m_handle.CountChildElements("child"), 1);
}

TEST_F(XmlHandleTest, RemovingTheCurrentElementMovesOnToTheNextElement)
{
    Parse("<r><a/><!-- note --><b><c/><c/><d/></b><e/></r>");
    ASSERT_TRUE(m_handle.GoToChildElement("a", 0));
    EXPECT_TRUE(m_handle.GoToNextElement()) << "a comment is no element";
    EXPECT_TRUE(At("<b>"));
    // Both c children one after the other, then the first d; a missing child is false.
    EXPECT_TRUE(m_handle.RemoveChildElement("c"));
    EXPECT_TRUE(m_handle.RemoveChildElement("c"));
    // Both c are gone; the d beside them is not taken in their place, and the cursor has stayed on
    // b.
    EXPECT_FALSE(m_handle.RemoveChildElement("c"));
    EXPECT_TRUE(At("<b>"));
    ASSERT_TRUE(m_handle.GoToChildElement("d", 0));
    EXPECT_FALSE(m_handle.GoToNextElement());
    EXPECT_TRUE(At("<d>"));
    EXPECT_FALSE(m_handle.RemoveCurrentElement()) << "the last child leaves the cursor on its parent";
    EXPECT_TRUE(At("<b>"));
    // True means that a following element took over the cursor, here e after b.
    EXPECT_TRUE(m_handle.RemoveCurrentElement());
    EXPECT_TRUE(At("<e>"));
    m_handle.ResetCursor();
    EXPECT_FALSE(m_handle.RemoveCurrentElement()) << "the root stays";
    CStdStr text;
    ASSERT_TRUE(m_document->SaveToText(&text));
    EXPECT_EQ(text, "<r>\n\t<a/>\n\t<!-- note -->\n\t<e/>\n</r>\n\n");
}

TEST_F(XmlHandleTest, ADeclaredEncodingIsReplacedOnlyWhereOneIsDeclared)
{
    Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>");
    EXPECT_TRUE(m_document->ReplaceDeclaredEncoding("UTF-8"));
    CStdStr text;
    m_document->SaveToText(&text);
    // With a start position of 0, rfind can match only at the very beginning, so this checks the
    // prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    // A declaration without an encoding, and an encoding attribute on an ordinary element: neither
    // may be changed.
    for (const char* other : {"<?xml version=\"1.0\"?><r/>", "<r encoding=\"x\"/>"})
    {
        Parse(other);
        EXPECT_FALSE(m_document->ReplaceDeclaredEncoding("UTF-8")) << other;
        m_document->SaveToText(&text);
        EXPECT_EQ(text.find("UTF-8"), CStdStr::npos) << other;
    }
}
