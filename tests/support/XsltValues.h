// Reads texts back out of a written XML text with xsltproc, a second, conformant XML reader: the
// string value of every node an XPath selects, as that reader gives it (attribute values
// normalised, line ends made line feeds, character references expanded).
#pragma once

#include "support/TemporaryFolder.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace xmltest
{
constexpr const char* kXsltProc = "/usr/bin/xsltproc";

inline bool HaveXsltProc()
{
    return access(kXsltProc, X_OK) == 0;
}

// The values of the nodes the path selects, in document order; empty, with a test failure, when
// xsltproc does not read the text.
inline std::vector<std::string> XsltValues(const std::string& text, const std::string& path)
{
    // U+E000 (private use) ends each value; the tests' texts do not hold it.
    const std::string end = "\xEE\x80\x80";
    CTemporaryFolder folder;
    const std::string source = folder.WriteFile("source.xml", text);
    const std::string stylesheet = folder.WriteFile(
        "values.xsl", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                      "<xsl:output method=\"text\" encoding=\"UTF-8\"/>"
                      "<xsl:template match=\"/\"><xsl:for-each select=\"" +
                          path + "\"><xsl:value-of select=\".\"/><xsl:text>" + end +
                          "</xsl:text></xsl:for-each></xsl:template></xsl:stylesheet>");
    if (RunTool({kXsltProc, "--nonet", stylesheet, source}, folder.PathOf("out"), folder.PathOf("err")) != 0)
    {
        ADD_FAILURE() << "xsltproc: " << folder.ReadFile("err");
        return {};
    }
    const std::string output = folder.ReadFile("out");
    std::vector<std::string> values;
    size_t start = 0;
    for (size_t stop = output.find(end); stop != std::string::npos; stop = output.find(end, start))
    {
        values.push_back(output.substr(start, stop - start));
        start = stop + end.size();
    }
    return values;
}
} // namespace xmltest
