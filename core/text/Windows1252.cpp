#include "core/text/Windows1252.h"

#include <array>
#include <cstdint>

namespace
{
// The characters of the bytes 0x80 to 0x9F; 0 marks the five bytes that have none.
constexpr std::array<uint16_t, 32> kHighCharacters = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The length of the well-formed sequence at the position and its character, or 0 when the bytes
// there are not one.
size_t DecodeUtf8(std::string_view text, size_t position, uint32_t* character)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80)
    {
        *character = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
    {
        length = 2;
        minimum = 0x80;
    }
    else if ((lead & 0xF0) == 0xE0)
    {
        length = 3;
        minimum = 0x800;
    }
    else if ((lead & 0xF8) == 0xF0)
    {
        length = 4;
        minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    if (text.size() - position < length)
    {
        return 0;
    }
    uint32_t value = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k)
    {
        const auto next = static_cast<unsigned char>(text[position + k]);
        if ((next & 0xC0) != 0x80)
        {
            return 0;
        }
        value = value << 6 | (next & 0x3Fu);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    {
        return 0;
    }
    *character = value;
    return length;
}

void AppendUtf8(uint32_t character, std::string* out)
{
    if (character < 0x80)
    {
        out->push_back(static_cast<char>(character));
    }
    else if (character < 0x800)
    {
        out->push_back(static_cast<char>(0xC0 | character >> 6));
        out->push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
    else
    {
        // The code page's characters all lie below U+10000.
        out->push_back(static_cast<char>(0xE0 | character >> 12));
        out->push_back(static_cast<char>(0x80 | (character >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
}

// The byte of the character, or 0 when the code page lacks it (the zero character itself is
// handled by the caller).
unsigned char ToWindows1252(uint32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
    {
        return static_cast<unsigned char>(character);
    }
    for (size_t i = 0; i < kHighCharacters.size(); ++i)
    {
        if (kHighCharacters[i] != 0 && kHighCharacters[i] == character)
        {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return 0;
}
} // namespace

bool IsWellFormedUtf8(std::string_view bytes)
{
    uint32_t character = 0;
    for (size_t position = 0; position < bytes.size();)
    {
        const size_t length = DecodeUtf8(bytes, position, &character);
        if (length == 0)
        {
            return false;
        }
        position += length;
    }
    return true;
}

CStdStr Windows1252ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
    {
        const auto value = static_cast<unsigned char>(byte);
        uint32_t character = value;
        if (value >= 0x80 && value <= 0x9F && kHighCharacters[value - 0x80] != 0)
        {
            character = kHighCharacters[value - 0x80];
        }
        AppendUtf8(character, &text);
    }
    return CStdStr(std::move(text));
}

std::string Utf8ToWindows1252(std::string_view text, size_t* replaced)
{
    std::string bytes;
    bytes.reserve(text.size());
    size_t count = 0;
    for (size_t position = 0; position < text.size();)
    {
        uint32_t character = 0;
        const size_t length = DecodeUtf8(text, position, &character);
        // A byte that starts no well-formed sequence is replaced on its own.
        const unsigned char byte = length != 0 ? ToWindows1252(character) : 0;
        if (length == 0 || (byte == 0 && character != 0))
        {
            bytes.push_back('?');
            ++count;
        }
        else
        {
            bytes.push_back(static_cast<char>(byte));
        }
        position += length != 0 ? length : 1;
    }
    if (replaced != nullptr)
    {
        *replaced = count;
    }
    return bytes;
}
