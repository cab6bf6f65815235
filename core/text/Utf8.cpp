/*
 * Converts between code points and UTF-8 bytes and checks whether bytes are well-formed UTF-8.
 * DecodeUtf8 reads one sequence and holds the rules for what is well formed; FindInvalidUtf8 walks
 * a text with it, taking plain ASCII in larger steps, and IsWellFormedUtf8 asks whether that walk
 * reached the end. Nothing is kept between calls.
 */
#include "core/text/Utf8.h"

#include <cstring>

namespace
{
constexpr uint64_t kHighBits = 0x8080808080808080u;
}

// The position must lie before the end of the text, since the first byte is read unchecked.
// *codePoint is written only on success.
size_t DecodeUtf8(std::string_view text, size_t position, uint32_t* codePoint)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80)
    {
        *codePoint = lead;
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
    // Drops the length marker of the first byte: the mask is 0x1F for two bytes, 0x0F for three
    // and 0x07 for four.
    uint32_t value = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k)
    {
        const auto next = static_cast<unsigned char>(text[position + k]);
        if ((next & 0xC0) != 0x80)
        {
            return 0;
        }
        // Six more bits per byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = value << 6 | (next & 0x3Fu);
    }
    // The minimum catches overlong forms: C0 80 has the shape of two bytes but yields 0, below
    // 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    {
        return 0;
    }
    *codePoint = value;
    return length;
}

void AppendUtf8(uint32_t codePoint, std::string* out)
{
    if (codePoint < 0x80)
    {
        out->push_back(static_cast<char>(codePoint));
    }
    else if (codePoint < 0x800)
    {
        out->push_back(static_cast<char>(0xC0 | codePoint >> 6));
        out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        out->push_back(static_cast<char>(0xE0 | codePoint >> 12));
        out->push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        out->push_back(static_cast<char>(0xF0 | codePoint >> 18));
        out->push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

size_t FindInvalidUtf8(std::string_view text)
{
    size_t position = 0;
    while (position < text.size())
    {
        // Runs of ASCII, the bulk of most texts, pass eight bytes at a time.
        uint64_t word = 0;
        // The size is tested first, so that the copy stays inside the text.
        if (text.size() - position >= sizeof word &&
            (std::memcpy(&word, text.data() + position, sizeof word), (word & kHighBits) == 0))
        {
            position += sizeof word;
            continue;
        }
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, position, &codePoint);
        if (length == 0)
        {
            return position;
        }
        position += length;
    }
    return text.size();
}

bool IsWellFormedUtf8(std::string_view text)
{
    return FindInvalidUtf8(text) == text.size();
}
