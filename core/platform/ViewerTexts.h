// The texts the two file viewers share.
#pragma once

#include "core/text/StdStr.h"

inline constexpr const char* kUnknownFileName = "Unknown File";
inline constexpr const char* kViewerButtonText = "&Exit";
inline constexpr const char* kViewerFontName = "MS Shell Dlg 2";
inline constexpr int kViewerPointSize = 8;

// The title when it is not empty, else "Content of <name>", of "Unknown File" without a name.
inline CStdStr MakeViewerTitle(const CStdStr& title, const CStdStr& name)
{
    if (!title.empty())
    {
        return title;
    }
    return CStdStr("Content of " + (!name.empty() ? static_cast<const std::string&>(name) : std::string(kUnknownFileName)));
}
