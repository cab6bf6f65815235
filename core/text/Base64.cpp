/*
 * Turns bytes into Base64 text and back. Encoding maps three bytes at a time to four characters.
 * Decoding gathers four usable characters, lets Base64DecodeQuad turn them into up to three bytes,
 * and goes on until a group comes out short. The results go into the caller's buffers, whose sizes
 * are tested before each write that could pass the end.
 */
#include "core/text/Base64.h"

#include <string>

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kFill = '=';

int SixBitValue(char character)
{
    if (character >= 'A' && character <= 'Z')
    {
        return character - 'A';
    }
    if (character >= 'a' && character <= 'z')
    {
        return character - 'a' + 26;
    }
    if (character >= '0' && character <= '9')
    {
        return character - '0' + 52;
    }
    if (character == '+')
    {
        return 62;
    }
    if (character == '/')
    {
        return 63;
    }
    return -1;
}
}

bool Base64Encode(const uint8_t* bytes, size_t count, char* buffer, size_t bufferSize)
{
    // Rounded up to whole groups: 4 bytes make 2 groups, so the buffer needs 8 characters and the
    // NUL. With a count of 0 one byte is enough and the source may be null.
    const size_t groups = (count + 2) / 3;
    if (buffer == nullptr || (count > 0 && bytes == nullptr) || bufferSize < groups * 4 + 1)
    {
        return false;
    }
    char* out = buffer;
    for (size_t group = 0; group < groups; ++group)
    {
        const size_t first = group * 3;
        const size_t present = count - first < 3 ? count - first : 3;
        // Absent bytes stay zero, so the last real character is filled up with zero bits: the
        // single byte 0x4D becomes "TQ==".
        uint8_t b[3] = {0, 0, 0};
        for (size_t i = 0; i < present; ++i)
        {
            b[i] = bytes[first + i];
        }
        *out++ = kAlphabet[b[0] >> 2];
        *out++ = kAlphabet[((b[0] & 3) << 4) | (b[1] >> 4)];
        *out++ = present > 1 ? kAlphabet[((b[1] & 15) << 2) | (b[2] >> 6)] : kFill;
        *out++ = present > 2 ? kAlphabet[b[2] & 63] : kFill;
    }
    *out = '\0';
    return true;
}

int Base64DecodeQuad(const char quad[4], uint8_t bytes[3])
{
    uint32_t number = 0;
    int fills = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int value = SixBitValue(quad[i]);
        if (value < 0)
        {
            if (quad[i] != kFill)
            {
                return 0;
            }
            ++fills;
        }
        else if (fills > 0)
        {
            return 0;  // an '=' inside the group
        }
        // A fill shifts in six zero bits, so the real bytes keep their places at the top of the
        // 24-bit number and can be taken from there.
        number = (number << 6) | static_cast<uint32_t>(value < 0 ? 0 : value);
    }
    // Four fills would make the count -1, so it is held at 0.
    const int count = 3 - fills < 0 ? 0 : 3 - fills;
    for (int i = 0; i < count; ++i)
    {
        bytes[i] = static_cast<uint8_t>(number >> (16 - 8 * i));
    }
    return count;
}

int Base64Decode(const char* text, uint8_t* buffer, size_t bufferSize)
{
    if (text == nullptr)
    {
        return -1;
    }
    // The added fills complete an unfinished last group, so "TQ" decodes like "TQ==". After whole
    // groups they form a group of their own that gives 0 bytes and ends the loop.
    const std::string work = std::string(text) + "====";
    size_t total = 0;
    size_t position = 0;
    for (;;)
    {
        char quad[4];
        int collected = 0;
        while (collected < 4 && position < work.size())
        {
            const char character = work[position++];
            if (character == kFill || SixBitValue(character) >= 0)
            {
                quad[collected++] = character;
            }
        }
        if (collected < 4)
        {
            break;
        }
        uint8_t bytes[3];
        const int count = Base64DecodeQuad(quad, bytes);
        // Tested before the group is copied. On -1 the bytes of earlier groups are already in the
        // buffer. A null buffer passes as long as nothing is decoded.
        if (total + static_cast<size_t>(count) > bufferSize || (count > 0 && buffer == nullptr))
        {
            return -1;
        }
        for (int i = 0; i < count; ++i)
        {
            buffer[total++] = bytes[i];
        }
        if (count < 3)
        {
            break;
        }
    }
    return static_cast<int>(total);
}
