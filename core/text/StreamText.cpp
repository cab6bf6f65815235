/*
 * Turns the raw bytes of a stream into UTF-8 text. The byte-order mark, or the caller's encoding
 * without one, selects the path: UTF-8 bytes are copied as they stand, while UTF-16 bytes are
 * first joined into code units and then converted. Both paths stop at the first zero, and both
 * replace the previous output.
 */
#include "core/text/StreamText.h"

#include "core/text/Utf8.h"

#include <cstring>
#include <string>

namespace
{
constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code units of the bytes up to the first zero unit; an odd last byte is no unit.
std::u16string Utf16Units(const uint8_t* bytes, size_t size, bool bigEndian)
{
    std::u16string units;
    units.reserve(size / 2);
    for (size_t position = 0; position + 1 < size; position += 2)
    {
        const uint8_t first = bytes[position];
        const uint8_t second = bytes[position + 1];
        // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
        const auto unit = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
        if (unit == 0)
        {
            break;
        }
        units.push_back(unit);
    }
    return units;
}
}

CStdStr Utf16ToUtf8(std::u16string_view text)
{
    CStdStr output;
    // Only a starting size: units outside ASCII take more than one byte each.
    output.reserve(text.size());
    for (size_t position = 0; position < text.size(); ++position)
    {
        const char16_t unit = text[position];
        // The bounds test keeps a high surrogate at the very end from reading past the text; it
        // falls to the replacement branch.
        if (IsHighSurrogate(unit) && position + 1 < text.size() && IsLowSurrogate(text[position + 1]))
        {
            const char16_t low = text[++position];
            // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The low unit was already consumed by the increment above.
            AppendUtf8(0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) + (low - 0xDC00), &output);
        }
        else if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
        {
            AppendUtf8(kReplacementCharacter, &output);
        }
        else
        {
            AppendUtf8(unit, &output);
        }
    }
    return output;
}

void ReadStreamText(const uint8_t* bytes, size_t size, CStdStr* output, EStreamEncoding unmarked)
{
    if (size == 0 || output == nullptr)
    {
        return;
    }
    // A mark found below overrides the caller's choice. A stream holding nothing but a mark gives
    // an empty output, unlike an empty stream.
    EStreamEncoding encoding = unmarked;
    size_t markSize = 0;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
    {
        encoding = EStreamEncoding::Utf16LittleEndian;
        markSize = 2;
    }
    else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
    {
        encoding = EStreamEncoding::Utf16BigEndian;
        markSize = 2;
    }
    else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        encoding = EStreamEncoding::Utf8;
        markSize = 3;
    }
    const uint8_t* text = bytes + markSize;
    const size_t textSize = size - markSize;
    if (encoding == EStreamEncoding::Utf8)
    {
        const void* zero = std::memchr(text, 0, textSize);
        // memchr gives null when no zero occurs, and then all remaining bytes are text.
        const size_t length = zero == nullptr ? textSize : static_cast<size_t>(static_cast<const uint8_t*>(zero) - text);
        output->assign(reinterpret_cast<const char*>(text), length);
        return;
    }
    *output = Utf16ToUtf8(Utf16Units(text, textSize, encoding == EStreamEncoding::Utf16BigEndian));
}
