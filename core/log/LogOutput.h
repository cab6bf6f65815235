// The outputs of log lines: CLogOutput writes to the standard output, and
// CLogOutputDebugStringOutput, the debugger output of the log, to the standard error.
#pragma once

#include "core/text/StdStr.h"

#include <cstdio>

class CLogOutput
{
public:
    virtual ~CLogOutput();
    // Writes the line, with a line feed appended when it is longer than one character.
    virtual bool Write(const CStdStr& line);

protected:
    bool WriteTo(std::FILE* stream, const CStdStr& line);
};

class CLogOutputDebugStringOutput : public CLogOutput
{
public:
    bool Write(const CStdStr& line) override;
};
