#include "core/text/Windows1252.h"

#include "core/text/Utf8.h"

#include <array>
#include <cstdint>

namespace
{
// The characters of the bytes 0x80 to 0x9F; 0 marks the five bytes that have none.
constexpr std::array<uint16_t, 32> kHighCharacters = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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

uint32_t Windows1252CodePoint(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighCharacters[byte - 0x80] : byte;
}

CStdStr Windows1252ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
    {
        const auto value = static_cast<unsigned char>(byte);
        const uint32_t character = Windows1252CodePoint(value);
        AppendUtf8(character != 0 ? character : value, &text);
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
