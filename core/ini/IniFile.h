// CIniFile: answers single lookups (the value of a key in a section) straight from an INI text in
// a seekable stream, without building a model; used for the headers of firmware packages. Names
// are matched exactly and lines must end with CR LF.
#pragma once

#include "core/ini/IniStream.h"
#include "core/text/StdStr.h"

#include <cstdint>

class CIniFile
{
public:
    CIniFile() = default;
    virtual ~CIniFile() = default;

    // Attaches the caller's stream (null detaches); the reader moves its position.
    void Attach(CIniStream* stream);

    // Each lookup finds the first section with the name at or after the previous lookup's
    // section, wrapping around the stream once, and leaves the stream just before its header.
    bool GetValueText(CStdStr section, CStdStr key, CStdStr* value);
    // Optional "0x", at most four hexadecimal digits.
    bool GetValueHexUInt16(CStdStr section, CStdStr key, uint16_t* value);
    // Day, month, year, hour and minute at fixed positions ("24.12.2023 18:05").
    bool GetValueTime(CStdStr section, CStdStr key, int64_t* time);

    // The position of the next "[" after the current position that opens a header with the name.
    bool FindSectionStart(CStdStr name, uint64_t* position);
    // The last byte of the section whose "[" lies at start; the stream is left there.
    bool FindSectionEnd(uint64_t start, uint64_t* end);
    // Whether a header with the name begins at the position; the position is kept.
    bool IsSectionHeaderAt(CStdStr name);
    // Reads a line that holds both "[" and "]".
    bool ReadHeaderLine(CStdStr* line);
    // Reads a line without "[" and "]": the key before the first "=", the value after it.
    bool ReadKeyLine(CStdStr* line, CStdStr* key, CStdStr* value);

private:
    enum class ELineResult
    {
        Line,
        BadLineEnd,
        EndOfStream,
    };

    bool ReadByte(char* byte);
    bool SeekTo(uint64_t position);
    ELineResult ReadLine(CStdStr* line);
    // Reads forward from the current position, wrapping at the end, to the next "[" and answers
    // its position, the stream left after it; false when none lies within the stream's length.
    bool ScanToOpenBracket(uint64_t* position);

    bool m_open = false;
    CIniStream* m_stream = nullptr;
};
