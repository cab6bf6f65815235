// Runs xmllint --noout over a text written to a temporary file, to have a second parser judge
// whether a written text is well-formed XML.
#pragma once

#include "support/ToolRun.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace xmltest
{
constexpr const char* kXmlLint = "/usr/bin/xmllint";

inline bool HaveXmlLint()
{
    return access(kXmlLint, X_OK) == 0;
}

// The exit status of xmllint over the text, or -1 when it could not be run.
inline int RunXmlLint(const std::string& text)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/xmllint-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
    {
        return -1;
    }
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    const int status = written ? RunTool({kXmlLint, "--noout", "--nonet", path}) : -1;
    unlink(path.c_str());
    return status;
}
} // namespace xmltest
