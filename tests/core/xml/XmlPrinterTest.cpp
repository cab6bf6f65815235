/*
 * Checks that texts put into an XML document survive printing and reading. Awkward texts are set
 * both as an attribute and as element text, printed with SaveToText, then read back by the
 * project's own reader and, where installed, by xmllint and xsltproc. Further tests pin the exact
 * escapes, the refusal of characters XML has no form for, and how raw line ends are read. The
 * document works through a cursor, so the order of selecting, adding and setting matters.
 */
#include "core/xml/XmlParser.h"
#include "core/xml/XmlPrinter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/XmlLint.h"
#include "support/XsltValues.h"

namespace
{
struct STextCase
{
    const char* name;
    std::string text;
};

// Texts that must come back as they are, from this reader and from any conformant one.
const std::vector<STextCase>& CarriedTexts()
{
    // Some literals are split in two because a hex escape takes in every hex digit that follows:
    // "\x85b" would be a single escape, while "\x85" "b" is the byte 0x85 and then the letter b.
    static const std::vector<STextCase> cases = {
        {"tab", "a\tb"},
        {"carriage return", "a\rb"},
        {"line feed", "a\nb"},
        {"CR LF", "a\r\nb"},
        {"ampersand", "a&b"},
        {"angle brackets", "a<b>c"},
        {"double quote", "say \"hi\""},
        {"apostrophe", "it's"},
        {"both quotes", "\"'"},
        {"non-ASCII", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"C1 control U+0085", "a\xC2\x85" "b"},
        {"all at once", "\t<&>\"'\r\n\r\xC3\xA9"},
    };
    return cases;
}

// A document with one element c per text, the text both as attribute a and as the element's text.
XML_PARSER* Build(XML_PARSER& document, const std::vector<std::string>& texts)
{
    document.SetDeclarationAttribute("xml", "version", "1.0");
    document.SetDeclarationAttribute("xml", "encoding", "utf-8");
    document.AddChildElement("r");
    for (const std::string& text : texts)
    {
        // Adding c moves the cursor onto it, as the two setters below rely on. Going back to r
        // makes the next c a sibling instead of a child of the last one.
        document.SelectElementByPath("r");
        document.AddChildElement("c");
        document.SetAttribute("a", text);
        document.SetElementText(text);
    }
    return &document;
}
} // namespace

TEST(XmlPrinter, EveryTextComesBackFromThisReaderAndFromXmllintAndXsltproc)
{
    std::vector<std::string> texts;
    for (const STextCase& item : CarriedTexts())
    {
        texts.push_back(item.text);
    }
    XML_PARSER document;
    Build(document, texts);
    CStdStr printed;
    ASSERT_TRUE(document.SaveToText(&printed)) << document.GetSaveError();
    EXPECT_EQ(document.GetSaveError(), "");

    XML_PARSER again;
    ASSERT_TRUE(again.ParseText(printed));
    ASSERT_TRUE(again.SelectElementByPath("r/c"));
    // The c elements stand in the order of the table, so one step to the next sibling per case
    // keeps both in line. No c follows the last one, which is why the result of the step is not
    // asserted.
    for (const STextCase& item : CarriedTexts())
    {
        SCOPED_TRACE(item.name);
        ASSERT_TRUE(again.FindAttribute("a"));
        EXPECT_EQ(again.GetCurrentAttributeText(), item.text);
        EXPECT_EQ(again.GetCurrentElementText(), item.text);
        again.GoToNextSibling("c");
    }

    // The skip stands after the checks with this reader, so those still count on a machine without
    // the tools.
    if (!xmltest::HaveXmlLint() || !xmltest::HaveXsltProc())
    {
        GTEST_SKIP() << "xmllint or xsltproc is not installed";
    }
    EXPECT_EQ(xmltest::RunXmlLint(printed), 0);
    EXPECT_EQ(xmltest::XsltValues(printed, "r/c/@a"), texts);
    EXPECT_EQ(xmltest::XsltValues(printed, "r/c"), texts);
}

TEST(XmlPrinter, AttributesCarryTabAndLineEndsAsReferencesTextsTheCarriageReturn)
{
    XML_PARSER document;
    Build(document, {"a\tb\nc\rd", "'\""});
    CStdStr printed;
    ASSERT_TRUE(document.SaveToText(&printed));
    // A conformant parser turns a raw tab or line feed in an attribute into a space, and a raw
    // carriage return in a text into a line feed, so these are written as references. In the text,
    // tab and line feed survive raw. A value with both kinds of quotes is delimited by
    // apostrophes, so only its apostrophe needs escaping.
    EXPECT_EQ(printed, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<r>\n"
                       "\t<c a=\"a&#9;b&#10;c&#13;d\">a\tb\nc&#13;d</c>\n"
                       "\t<c a='&apos;\"'>&apos;&quot;</c>\n"
                       "</r>\n\n");
}

TEST(XmlPrinter, TextsThatXmlCannotCarryAreRefusedWithThePlaceAndTheCharacter)
{
    const struct
    {
        const char* name;
        // A std::string, not a pointer, so that the NUL case keeps its three bytes; a plain
        // literal would end after "a".
        std::string text;
        const char* character;
    } cases[] = {
        {"SOH", "ab\x01", "the control character 0x01 at byte 2"},
        {"unit separator", "\x1F", "the control character 0x1F at byte 0"},
        {"NUL", std::string("a\0b", 3), "the control character 0x00 at byte 1"},
        {"Latin-1 byte", "caf\xE9", "the byte 0xE9 at byte 3, which is not UTF-8"},
        {"cut sequence", "x\xE2\x82", "the byte 0xE2 at byte 1, which is not UTF-8"},
        {"overlong form", "\xC0\xAF", "the byte 0xC0 at byte 0, which is not UTF-8"},
        {"surrogate", "\xED\xA0\x80", "the byte 0xED at byte 0, which is not UTF-8"},
        {"U+FFFE", "\xEF\xBF\xBE", "the non-character U+FFFE at byte 0"},
    };
    // Offsets count bytes from 0, and a broken sequence is reported at its first byte: "x\xE2\x82"
    // gives byte 1. U+FFFE is well-formed UTF-8 but no XML character, so it is named by its code
    // point.
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        for (const bool attribute : {true, false})
        {
            XML_PARSER document;
            ASSERT_TRUE(document.ParseText("<r><c a=\"fine\">fine</c></r>"));
            ASSERT_TRUE(document.SelectElementByPath("r/c"));
            if (attribute)
            {
                document.SetAttribute("a", item.text);
            }
            else
            {
                document.SetElementText(item.text);
            }
            // The preset value shows that a refused save leaves the caller's string alone.
            CStdStr printed = "kept";
            EXPECT_FALSE(document.SaveToText(&printed));
            EXPECT_EQ(printed, "kept");
            EXPECT_EQ(document.GetSaveError(), std::string(attribute ? "the value of attribute \"a\"" : "the text") +
                                                   " of element \"c\" holds " + item.character +
                                                   ", which XML cannot carry");
        }
    }
    // The element's name and the declaration are checked alike; a later success clears the reason.
    XML_PARSER document;
    document.SetDeclarationAttribute("xml", "version", "1.\x02");
    CStdStr printed;
    EXPECT_FALSE(document.SaveToText(&printed));
    EXPECT_EQ(document.GetSaveError(), "the value of attribute \"version\" of the declaration holds the control "
                                       "character 0x02 at byte 2, which XML cannot carry");
    // The declaration is repaired first, so that the element's name is the only thing left to
    // refuse.
    document.SetDeclarationAttribute("xml", "version", "1.0");
    document.AddChildElement("bad\x03");
    EXPECT_FALSE(document.SaveToText(&printed));
    EXPECT_EQ(document.GetSaveError(), "the name of element \"bad\x03\" holds the control character 0x03 at byte 3, "
                                       "which XML cannot carry");
    ASSERT_TRUE(document.RemoveElementByPath("bad\x03"));
    document.ResetCursor();
    document.AddChildElement("good");
    EXPECT_TRUE(document.SaveToText(&printed));
    EXPECT_EQ(document.GetSaveError(), "");
}

TEST(XmlPrinter, RawTabLineFeedAndCarriageReturnOfEarlierFilesReadAsTheyStand)
{
    // The form earlier versions wrote: attribute values and texts with their characters raw.
    XML_PARSER document;
    // A conformant parser would give spaces for the three characters in the attribute and turn
    // "\r" and "\r\n" in the text into "\n". This reader keeps each of them, so values stored raw
    // do not change when loaded.
    ASSERT_TRUE(document.ParseText("<r a=\"x\ty\nz\rw\"><t>p\rq\r\ns\tt</t></r>"));
    ASSERT_TRUE(document.SelectElementByPath("r"));
    ASSERT_TRUE(document.FindAttribute("a"));
    EXPECT_EQ(document.GetCurrentAttributeText(), "x\ty\nz\rw");
    ASSERT_TRUE(document.SelectElementByPath("r/t"));
    EXPECT_EQ(document.GetCurrentElementText(), "p\rq\r\ns\tt");
}

TEST(XmlPrinter, BytesThatAreNoXmlCharacterAreShownAsHexadecimalEscapes)
{
    const struct
    {
        std::string text;
        const char* shown;
    } cases[] = {
        {"ok\tline\r\n", "ok\tline\r\n"},
        {"a\x01" "b\x7F", "a\\x01b\x7F"},
        {std::string("\0", 1), "\\x00"},
        {"caf\xE9!", "caf\\xE9!"},
        {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
        {"\xE2\x82", "\\xE2\\x82"},
        {"\xEF\xBF\xBE", "\\xEF\\xBF\\xBE"},
    };
    // Escaping goes byte by byte: the cut sequence E2 82 gives two escapes and U+FFFE gives three,
    // while complete UTF-8 characters, tab, line ends and 0x7F stay as they are.
    for (const auto& item : cases)
    {
        EXPECT_EQ(WithVisibleNonXmlBytes(item.text), item.shown) << item.shown;
    }
}
