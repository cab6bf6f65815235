/*
 * Both outputs go through WriteTo, which puts the line and its line feed into one copy, sends it
 * with a single fwrite and flushes the stream.
 */
#include "core/log/LogOutput.h"

CLogOutput::~CLogOutput() = default;

bool CLogOutput::Write(const CStdStr& line)
{
    return WriteTo(stdout, line);
}

bool CLogOutput::WriteTo(std::FILE* stream, const CStdStr& line)
{
    CStdStr text = line;
    if (text.size() > 1)
    {
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    return true;
}

bool CLogOutputDebugStringOutput::Write(const CStdStr& line)
{
    return WriteTo(stderr, line);
}
