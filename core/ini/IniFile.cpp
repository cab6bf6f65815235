/*
 * Looks up one value at a time by moving through the attached stream, so the stream's position is
 * the state that the methods share. GetValueText finds the section header, returns to it, and
 * reads key lines until the key matches or a line cannot be taken as one. The typed lookups
 * convert the text it gives. Attach must come first, and a failed lookup leaves the caller's value
 * alone.
 */
#include "core/ini/IniFile.h"

#include "core/text/DataConversionHelper.h"

#include <optional>

void CIniFile::Attach(CIniStream* stream)
{
    m_stream = stream;
    m_open = stream != nullptr;
}

bool CIniFile::GetValueText(CStdStr section, CStdStr key, CStdStr* value)
{
    if (!m_open || m_stream == nullptr || value == nullptr)
    {
        return false;
    }
    uint64_t start = 0;
    uint64_t end = 0;
    CStdStr line;
    // FindSectionEnd leaves the stream at the section's end, so the position goes back to the
    // header before the lines are read.
    if (!FindSectionStart(section, &start) || !FindSectionEnd(start, &end) || !SeekTo(start) ||
        !ReadHeaderLine(&line))
    {
        return false;
    }
    CStdStr lineKey;
    CStdStr lineValue;
    bool found = false;
    // The first matching key wins; a line with a bracket, such as the next header, ends the
    // search.
    while (!found && ReadKeyLine(&line, &lineKey, &lineValue))
    {
        found = lineKey == key;
    }
    // The next lookup starts its scan at this section's header.
    SeekTo(start > 0 ? start - 1 : 0);
    if (found)
    {
        *value = lineValue;
    }
    return found;
}

bool CIniFile::GetValueHexUInt16(CStdStr section, CStdStr key, uint16_t* value)
{
    CStdStr text;
    return GetValueText(section, key, &text) && CDataConversionHelper().HexTextToUInt16(text, value);
}

bool CIniFile::GetValueTime(CStdStr section, CStdStr key, int64_t* time)
{
    CStdStr text;
    return GetValueText(section, key, &text) && CDataConversionHelper().DateTimeTextToTime(text, time);
}

bool CIniFile::FindSectionStart(CStdStr name, uint64_t* position)
{
    if (m_stream == nullptr || position == nullptr)
    {
        return false;
    }
    std::optional<uint64_t> first;
    for (;;)
    {
        uint64_t candidate = 0;
        // The step of one byte moves past a "[" that was just rejected, and from the byte before a
        // header, where the last lookup stopped, onto that header.
        if (!m_stream->Seek(1, CIniStream::ESeekOrigin::Current) || !ScanToOpenBracket(&candidate) ||
            !SeekTo(candidate))
        {
            return false;
        }
        if (first == candidate)
        {
            // Back where the search began: the whole stream has been scanned.
            return false;
        }
        if (!first)
        {
            // Remembering the first bracket met lets the search begin anywhere and still end after
            // one round.
            first = candidate;
        }
        if (IsSectionHeaderAt(name))
        {
            *position = candidate;
            return true;
        }
    }
}

bool CIniFile::FindSectionEnd(uint64_t start, uint64_t* end)
{
    if (m_stream == nullptr || end == nullptr)
    {
        return false;
    }
    const uint64_t length = m_stream->GetLength();
    uint64_t next = 0;
    // Scanning from start + 1 passes over the section's own "[". With a length of 100, a next "["
    // at 40 gives the end 39; with no later one the end is 99.
    if (length == 0 || !SeekTo(start + 1) || !ScanToOpenBracket(&next))
    {
        return false;
    }
    // A following "[" at or before the start means the section is the last one.
    const uint64_t result = next <= start ? length - 1 : next - 1;
    if (!SeekTo(result))
    {
        return false;
    }
    *end = result;
    return true;
}

bool CIniFile::IsSectionHeaderAt(CStdStr name)
{
    if (m_stream == nullptr)
    {
        return false;
    }
    const uint64_t start = m_stream->GetPosition();
    bool match = false;
    char byte = '\0';
    if (ReadByte(&byte) && byte == '[')
    {
        CStdStr text;
        // A name longer than the one wanted cannot match; reading stops there.
        while (text.size() <= name.size() && ReadByte(&byte) && byte != '\r')
        {
            if (byte == ']')
            {
                match = text == name;
                break;
            }
            text += byte;
        }
    }
    // FindSectionStart steps on from this position, so it is put back whether or not the name
    // matched.
    SeekTo(start);
    return match;
}

bool CIniFile::ReadHeaderLine(CStdStr* line)
{
    return line != nullptr && ReadLine(line) == ELineResult::Line && line->Find('[') >= 0 && line->Find(']') >= 0;
}

bool CIniFile::ReadKeyLine(CStdStr* line, CStdStr* key, CStdStr* value)
{
    if (line == nullptr || key == nullptr || value == nullptr || ReadLine(line) != ELineResult::Line ||
        line->Find('[') >= 0 || line->Find(']') >= 0)
    {
        return false;
    }
    // A line without "=" counts as a key with an empty value; further "=" signs stay in the value.
    const int equals = line->Find('=');
    if (equals < 0)
    {
        *key = *line;
        value->clear();
    }
    else
    {
        *key = line->Left(equals);
        *value = line->Mid(equals + 1, static_cast<int>(line->size()));
    }
    return true;
}

bool CIniFile::ReadByte(char* byte)
{
    return m_stream->Read(byte, 1) == 1;
}

bool CIniFile::SeekTo(uint64_t position)
{
    return m_stream->Seek(static_cast<int64_t>(position), CIniStream::ESeekOrigin::Begin);
}

CIniFile::ELineResult CIniFile::ReadLine(CStdStr* line)
{
    line->clear();
    bool any = false;
    char byte = '\0';
    while (ReadByte(&byte))
    {
        // Set for a line end too, so an empty line differs from the end of the stream.
        any = true;
        if (byte == '\r')
        {
            char next = '\0';
            return (ReadByte(&next) && next == '\n') ? ELineResult::Line : ELineResult::BadLineEnd;
        }
        *line += byte;
    }
    // At the end of the stream the characters read so far form the last line.
    return any ? ELineResult::Line : ELineResult::EndOfStream;
}

bool CIniFile::ScanToOpenBracket(uint64_t* position)
{
    const uint64_t length = m_stream->GetLength();
    char byte = '\0';
    // Counting up to the length visits each byte once: with length 10 and position 7 the order is
    // 7, 8, 9, then 0 to 6.
    for (uint64_t count = 0; count < length; ++count)
    {
        // A failed read is taken as the end of the stream, and the scan goes on at byte 0.
        if (!ReadByte(&byte) && !(SeekTo(0) && ReadByte(&byte)))
        {
            return false;
        }
        if (byte == '[')
        {
            *position = m_stream->GetPosition() - 1;
            return true;
        }
    }
    return false;
}
