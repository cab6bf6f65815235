// Fuzz target: the "Summary.txt" header of a firmware folder. Every text the record takes (the
// descriptive texts and the file list entries) stands in the input and holds no carriage return
// (lines end in CR LF; a line feed alone is part of a value).
#include "core/ini/IniStream.h"
#include "firmware/package/FirmwareFile.h"
#include "firmware/package/FirmwareInfo.h"
#include "tests/fuzz/FuzzCheck.h"

#include <string>
#include <vector>

namespace
{
void CheckText(const std::string& input, const CStdStr& text)
{
    FuzzCheck(text.empty() || input.find(text) != std::string::npos, "a header text comes from the input");
    FuzzCheck(text.find('\r') == std::string::npos, "a header text holds no carriage return");
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    CIniMemoryStream stream(input);
    CFirmwareInfo info;
    CStdStr reason;
    const bool read = CFirmwareFile::ReadHeaderText(stream, info, &reason);
    FuzzCheck(read == reason.empty(), "a refused header says why, a read one does not");
    for (const CStdStr* text : {&info.m_visum, &info.m_meaning, &info.m_sampleNumber})
    {
        CheckText(input, *text);
    }
    for (const std::vector<CStdStr>* list : {&info.m_binaryFiles, &info.m_parameterFiles, &info.m_docFiles, &info.m_variousFiles})
    {
        for (const CStdStr& entry : *list)
        {
            CheckText(input, entry);
        }
    }
    return 0;
}
