// Text from outside (file names, pipe names, lines of a configuration file) made safe to print:
// bytes outside printable ASCII are written as \xHH.
#pragma once

#include "core/text/StdStr.h"

#include <cstdio>
#include <string>

inline CStdStr MakeSimPrintable(const std::string& text)
{
    CStdStr printable;
    for (unsigned char character : text)
    {
        if (character >= 0x20 && character < 0x7F && character != '\\')
        {
            printable += static_cast<char>(character);
        }
        else
        {
            char escape[5];
            std::snprintf(escape, sizeof(escape), "\\x%02X", character);
            printable += escape;
        }
    }
    return printable;
}
