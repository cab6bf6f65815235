/*
 * Runs small stylesheets over small sources, both passed as text, and checks the resulting string.
 * Stylesheet() assembles most of the stylesheets from an output declaration and a template body,
 * so that a case shows just what is special about it. Successful runs must give UTF-8; failing
 * ones must return false and leave the output string as it was. The last test uses real files to
 * show that a stylesheet or source cannot make the transformer read or write them.
 */
#include "core/xml/XslTransformer.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
const CStdStr kSource = "<?xml version=\"1.0\"?><list><item>a &amp; b</item><item>\xC3\xA9</item></list>";

// The body lands in a template that matches the document root, so its paths start there, as in
// "list/item". The extra namespaces are pasted straight into the start tag and must therefore
// begin with a space.
CStdStr Stylesheet(const std::string& output, const std::string& body,
                   const std::string& extraNamespaces = std::string())
{
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"" + extraNamespaces +
           ">" + output + "<xsl:template match=\"/\">" + body + "</xsl:template></xsl:stylesheet>";
}

const std::string kTextOutput = "<xsl:output method=\"text\" encoding=\"UTF-8\"/>";
// With text output nothing is escaped, so kSource gives "a & b;" for its first item and the two
// bytes C3 A9 with ";" for its second.
const std::string kItems = "<xsl:for-each select=\"list/item\"><xsl:value-of select=\".\"/>;</xsl:for-each>";

TEST(XslTransformer, TransformsTextsIntoUtf8WhateverTheOutputEncoding)
{
    CXslTransformer transformer;
    CStdStr output;
    ASSERT_TRUE(transformer.Transform(Stylesheet(kTextOutput, kItems), kSource, &output));
    EXPECT_EQ(output, "a & b;\xC3\xA9;");
    for (const char* encoding : {"UTF-16", "UTF-16LE", "UTF-16BE"})
    {
        // Cleared so that the result of the run before, which is the same text, cannot pass for
        // this one.
        output.clear();
        const std::string declared = std::string("<xsl:output method=\"text\" encoding=\"") + encoding + "\"/>";
        ASSERT_TRUE(transformer.Transform(Stylesheet(declared, kItems), kSource, &output)) << encoding;
        EXPECT_EQ(output, "a & b;\xC3\xA9;") << encoding;
    }
    // HTML output escapes the texts.
    ASSERT_TRUE(transformer.Transform(
        Stylesheet("<xsl:output method=\"html\"/>", "<p><xsl:value-of select=\"list/item\"/></p>"), kSource, &output));
    // In XSLT 1.0, value-of takes the first node of a set, so the second item does not appear. The
    // output still held the last text result, so this also shows that it is replaced and not
    // appended to.
    EXPECT_EQ(output, "<p>a &amp; b</p>\n");
}

TEST(XslTransformer, FailuresLeaveTheOutput)
{
    const CTemporaryFolder folder;
    // Both files exist and hold valid content. The cases that pass their paths can thus fail only
    // because the argument is taken as the XML itself and not as a file name.
    const std::string stylesheetPath = folder.WriteFile("list.xsl", Stylesheet(kTextOutput, kItems));
    const std::string sourcePath = folder.WriteFile("list.xml", kSource);
    const struct
    {
        const char* what;
        CStdStr stylesheet;
        CStdStr source;
    } cases[] = {
        {"stylesheet not XML", "<xsl:stylesheet", kSource},
        {"not a stylesheet", "<list/>", kSource},
        {"source not XML", Stylesheet(kTextOutput, kItems), "<list><item></list>"},
        {"a stylesheet's path is no stylesheet", stylesheetPath, kSource},
        {"a source's path is no source", Stylesheet(kTextOutput, kItems), sourcePath},
        {"an encoding without a UTF-8 reading", Stylesheet("<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>", kItems),
         kSource},
        {"a message that ends the transformation",
         Stylesheet(kTextOutput, "<xsl:message terminate=\"yes\">stop</xsl:message>"), kSource},
    };
    // One transformer serves all cases, so each one also runs after the failures before it.
    CXslTransformer transformer;
    for (const auto& failing : cases)
    {
        CStdStr output = "previous";
        EXPECT_FALSE(transformer.Transform(failing.stylesheet, failing.source, &output)) << failing.what;
        EXPECT_EQ(output, "previous") << failing.what;
    }
}

TEST(XslTransformer, ReadsAndWritesNoFiles)
{
    const CTemporaryFolder folder;
    const std::string secretPath = folder.WriteFile("secret.xml", "<secret>password</secret>");
    // A complete stylesheet that would work by itself, so bad content cannot be the reason why the
    // import and the include fail.
    const std::string importedPath =
        folder.WriteFile("imported.xsl", Stylesheet(kTextOutput, "<xsl:value-of select=\"'imported'\"/>"));
    const std::string writtenPath = folder.PathOf("written.txt");
    // Without extension-element-prefixes the saxon:output element would be copied to the result as
    // an ordinary element instead of being treated as an instruction.
    const std::string saxon = " xmlns:saxon=\"http://icl.com/saxon\" extension-element-prefixes=\"saxon\"";
    const struct
    {
        const char* what;
        CStdStr stylesheet;
    } cases[] = {
        {"document() of a file", Stylesheet(kTextOutput, "<xsl:value-of select=\"document('" + secretPath + "')\"/>")},
        {"document() of a file URL",
         Stylesheet(kTextOutput, "<xsl:value-of select=\"document('file://" + secretPath + "')\"/>")},
        {"document() of the network", Stylesheet(kTextOutput, "<xsl:value-of select=\"document('http://127.0.0.1:9/x')\"/>")},
        {"an import", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                      "<xsl:import href=\"" + importedPath + "\"/></xsl:stylesheet>"},
        {"an include", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                       "<xsl:include href=\"" + importedPath + "\"/></xsl:stylesheet>"},
        {"a written document",
         "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">" + kTextOutput +
             "<xsl:template match=\"/\"><xsl:document href=\"" + writtenPath +
             "\" method=\"text\">x</xsl:document></xsl:template></xsl:stylesheet>"},
        {"an output element of an extension",
         Stylesheet(kTextOutput, "<saxon:output href=\"" + writtenPath + "\" method=\"text\">x</saxon:output>", saxon)},
    };
    CXslTransformer transformer;
    for (const auto& reaching : cases)
    {
        CStdStr output = "previous";
        // The whole transformation must fail; an empty string in place of the unreachable document
        // would not be enough.
        EXPECT_FALSE(transformer.Transform(reaching.stylesheet, kSource, &output)) << reaching.what;
        EXPECT_EQ(output, "previous") << reaching.what;
    }
    // Checked apart from the return value, since a file could have been written before the
    // transformation failed.
    EXPECT_FALSE(std::filesystem::exists(writtenPath));
    // An external entity of the source is not read either.
    CStdStr output;
    ASSERT_TRUE(transformer.Transform(Stylesheet(kTextOutput, "<xsl:value-of select=\"secret\"/>"),
                                      "<?xml version=\"1.0\"?><!DOCTYPE secret [<!ENTITY e SYSTEM \"file://" +
                                          secretPath + "\">]><secret>&e;</secret>",
                                      &output));
    // Here the transformation succeeds, and what stands in place of the entity is left open. The
    // check is just that the file's content did not get into the result.
    EXPECT_EQ(output.find("password"), std::string::npos);
}
}
