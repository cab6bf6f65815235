// CReportStylesheetResource: the library's XSLT 1.0 stylesheet (resource type 256, id 9227) that
// turns the parameter export and import report's XML document into an HTML page. Every text of the
// document is written as text, never as markup.
#pragma once

#include <string_view>

class CReportStylesheetResource
{
public:
    static constexpr int kType = 256;
    static constexpr int kId = 9227;

    static std::string_view GetText();
};
